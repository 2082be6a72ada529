// Paints DrawContext calls with a QPainter: on a QImage, a widget, a printer,
// an SVG or a PDF. Aliased, with one-pixel cosmetic pens, like GDI.
#pragma once

#include "gfx/draw_context.h"
#include "gfx/mapping.h"

#include <QBrush>
#include <QPainter>
#include <QPen>
#include <QPoint>

#include <vector>

namespace quelix {

class PainterContext final : public DrawContext {
public:
    explicit PainterContext(QPainter& painter);
    ~PainterContext() override;
    PainterContext(const PainterContext&) = delete;
    PainterContext& operator=(const PainterContext&) = delete;

    ObjectId create_pen(PenStyle style, int32_t width, Colour colour) override;
    ObjectId create_brush(Colour colour) override;
    ObjectId select_object(ObjectId id) override;
    void delete_object(ObjectId id) override;
    void move_to(Point p) override;
    void line_to(Point p) override;
    void arc(const Rect& box, Point start, Point end) override;
    void ellipse(const Rect& box) override;
    void set_pixel(Point p, Colour colour) override;
    void fill_rect(const Rect& rect) override;
    void set_text_colour(Colour) override {}
    void set_bk_mode(BkMode) override {}
    void set_text_align(uint32_t) override {}
    void set_stretch_mode(StretchMode mode) override { stretch_mode_ = mode; }
    void stretch_dib(const Box& dest, const Box& source, std::span<const uint8_t> info,
                     std::span<const uint8_t> bits, uint32_t rop) override;
    void set_map_mode(MapMode mode) override;
    void set_window_org(Point origin) override;
    void set_window_ext(Size extent) override;
    void set_viewport_org(Point origin) override;
    void set_viewport_ext(Size extent) override;

    // Draws the lines collected so far (the destructor does it too).
    void flush();

private:
    struct Object {
        enum class Kind : uint8_t { free, pen, brush } kind = Kind::free;
        QPen pen;
        QBrush brush;
    };

    QPointF device_f(Point p) const;
    QPoint device(Point p) const;
    QRect device_rect(const Rect& r) const;

    void update_mapping();

    QPainter& painter_;
    Mapping mapping_;
    Affine to_device_;
    std::vector<Object> objects_{Object{}};  // index 0 unused
    QPen pen_;
    QBrush brush_;
    ObjectId pen_id_, brush_id_;
    Point position_{};
    StretchMode stretch_mode_ = StretchMode::black_on_white;
    // Consecutive line_to calls become one polyline in device pixels.
    std::vector<QPoint> polyline_;
    std::vector<QPoint> last_polyline_;
    QPen last_pen_;
};

}  // namespace quelix
