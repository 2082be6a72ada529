// Paints DrawContext calls with a QPainter: on a QImage, a widget, a printer,
// an SVG or a PDF. Aliased, with one-pixel cosmetic pens, like GDI.
#pragma once

#include "gfx/draw_context.h"
#include "gfx/free_slots.h"
#include "gfx/mapping.h"
#include "gfx/segment_set.h"

#include <QBrush>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPoint>

#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quelix {

class SvgLabels;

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
    void lines_to(std::span<const Point> points) override;
    void arc(const Rect& box, Point start, Point end) override;
    void ellipse(const Rect& box) override;
    void set_pixel(Point p, Colour colour) override;
    void fill_rect(const Rect& rect) override;
    void set_text_colour(Colour colour) override { text_colour_ = colour; }
    void set_bk_mode(BkMode mode) override { bk_mode_ = mode; }
    void set_text_align(uint32_t align) override { text_align_ = align; }
    void set_stretch_mode(StretchMode mode) override { stretch_mode_ = mode; }
    void stretch_dib(const Box& dest, const Box& source, std::span<const uint8_t> info,
                     std::span<const uint8_t> bits, uint32_t rop) override;
    void set_map_mode(MapMode mode) override;
    void set_window_org(Point origin) override;
    void set_window_ext(Size extent) override;
    void set_viewport_org(Point origin) override;
    void set_viewport_ext(Size extent) override;

    void polyline(std::span<const Point> points) override;
    void poly_polygon(std::span<const Point> points, std::span<const uint32_t> counts) override;
    void set_poly_fill_mode(PolyFillMode mode) override { fill_mode_ = mode; }
    void set_rop2(uint32_t mode) override;
    ObjectId create_alpha_brush(Colour colour, uint8_t alpha) override;
    ObjectId create_styled_pen(const PenSpec& pen) override;
    ObjectId create_hatch_brush(HatchStyle style, Colour colour) override;
    ObjectId create_pattern_brush(std::span<const uint8_t> info, std::span<const uint8_t> bits) override;
    ObjectId create_font(const FontSpec& font) override;
    void set_bk_colour(Colour colour) override { bk_colour_ = colour; }
    void text_out(const TextRun& run) override;
    // In SVG and PDF files only: the text without ink over its picture
    // (in an SVG, through the labels given to set_svg_labels).
    void label_text(const Rect& box, std::string_view text, bool vertical) override;
    void pat_blt(const Rect& rect, uint32_t rop) override;
    void alpha_dib(const Box& dest, const Box& source, std::span<const uint8_t> info, std::span<const uint8_t> bits,
                   uint8_t constant_alpha, bool source_alpha) override;
    void transparent_dib(const Box& dest, const Box& source, std::span<const uint8_t> info,
                         std::span<const uint8_t> bits, Colour transparent) override;
    void save_dc() override;
    void restore_dc(int32_t relative) override;
    void set_clip(std::span<const Point> points, std::span<const uint32_t> counts) override;

    // Draws the lines collected so far (the destructor does it too).
    void flush();

    // For the screen alone: a segment of a solid one-pixel line that was
    // drawn lately in the same pen, with nothing else drawn since, is left
    // out. A thick pen's passes, shrunk into a window, fall mostly on the
    // same pixels. Files, printing and exported images draw every segment.
    void set_screen_lines(bool on) {
        flush();
        screen_lines_ = on;
    }

    // Lines of one-pixel pens are drawn `width` device units wide instead
    // of one device pixel: for vector files, whose device units are much
    // finer than the pixels of the picture they stand for.
    void set_thinnest_line(double width) {
        flush();
        thinnest_line_ = width;
    }

    // Bitmaps drawn smaller than they are average the pixels that fall
    // together instead of following the stretch mode: for the screen,
    // where grid lines and small text must survive a large bitmap shrunk
    // to fit. Files, printing and the clipboard keep the stretch mode.
    void set_shrink_smoothly(bool smoothly) { shrink_smoothly_ = smoothly; }

    // For an SVG file: the bitmap font's labels and their words go to
    // `labels`, which writes them into the file once the painter is done;
    // the painter gets a mark in their place.
    void set_svg_labels(SvgLabels* labels) { svg_labels_ = labels; }

private:
    // Draws the lines collected so far before something else is drawn or
    // the clip changes: lines drawn after it are new again.
    void flush_before_other_drawing();
    // Draws the polyline's segments not drawn yet (for the screen).
    void draw_new_segments(const QPen& pen);

    struct Object {
        enum class Kind : uint8_t { free, pen, brush, font } kind = Kind::free;
        QPen pen;
        int32_t pen_width = 0;  // logical units; 0 and 1 are one pixel
        bool pen_shaped = false;  // keeps its own ends and corners
        QBrush brush;
        FontSpec font;
    };

    // What SaveDC keeps.
    struct Saved {
        Mapping mapping;
        QPen pen;
        int32_t pen_width;
        bool pen_shaped;
        QBrush brush;
        ObjectId pen_id, brush_id, font_id;
        std::optional<FontSpec> font;
        Colour text_colour, bk_colour;
        BkMode bk_mode;
        uint32_t text_align;
        PolyFillMode fill_mode;
        uint32_t rop2;
        StretchMode stretch_mode;
        Point position;
    };

    QPointF device_f(Point p) const;
    // Inline: every point of every line passes through it.
    QPoint device(Point p) const {
        const PointF d = to_device_.apply(p.x, p.y);
        return {round_coordinate(d.x), round_coordinate(d.y)};
    }
    QRect device_rect(const Rect& r) const;
    ObjectId add_object(Object object);
    // The device points of a destination box's first and opposite corners.
    std::pair<QPointF, QPointF> device_corners(const Box& dest) const;
    // The pen with its width on the device.
    QPen device_pen() const;
    // A hatched brush on an opaque background fills the background colour
    // under its lines first.
    void fill_hatch_background(const QPainterPath& device_path);
    // Draws an image into the destination box with GDI's shrinking rules
    // and the composition mode of the raster operation.
    void draw_dib_image(const Box& dest, const Box& source, QImage image, bool bottom_up, uint32_t rop);
    // The part of the image the source box (clipped to the image) covers;
    // false when it covers none.
    static bool crop_to_source(QImage& image, const Box& source, bool bottom_up);
    // A two-colour image as its background (colour 1) filling the
    // destination and its ink (colour 0) as rectangles over it.
    void draw_two_colour_shapes(const Box& dest, const Box& source, QImage image, bool bottom_up, QRgb ink,
                                QRgb background);
    bool raster_device() const;
    bool pdf_device() const;
    void update_mapping();
    // The raster operation as a composition mode, where the device has them.
    QPainter::CompositionMode composition_for(uint32_t rop) const;
    // Runs `draw` (lines and shapes of the pen and brush) through the binary
    // raster operation; R2_NOP draws nothing.
    template <typename Draw>
    void draw_with_rop2(Draw&& draw) {
        if (rop2_ == kRop2Nop) return;
        const QPainter::CompositionMode mode = rop2_composition();
        if (mode != QPainter::CompositionMode_SourceOver) painter_.setCompositionMode(mode);
        draw();
        if (mode != QPainter::CompositionMode_SourceOver) painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    QPainter::CompositionMode rop2_composition() const;

    QPainter& painter_;
    Mapping mapping_;
    Affine to_device_;
    std::vector<Object> objects_{Object{}};  // index 0 unused
    FreeSlots free_objects_{1, kStockObjectFlag};  // ids below the stock objects
    QPen pen_;
    int32_t pen_width_ = 0;
    bool pen_shaped_ = false;
    QBrush brush_;
    ObjectId pen_id_, brush_id_, font_id_ = 0;
    std::optional<FontSpec> font_;
    Point position_{};
    StretchMode stretch_mode_ = StretchMode::black_on_white;
    Colour text_colour_ = kBlack;
    Colour bk_colour_ = kWhite;
    BkMode bk_mode_ = BkMode::opaque;
    uint32_t text_align_ = kTextAlignLeftTop;
    PolyFillMode fill_mode_ = PolyFillMode::alternate;
    uint32_t rop2_ = kRop2CopyPen;
    double thinnest_line_ = 0;  // 0: one device pixel, cosmetic
    bool shrink_smoothly_ = false;
    bool screen_lines_ = false;
    SvgLabels* svg_labels_ = nullptr;
    // The painter's clip when we got it: a metafile's clip lies inside it.
    std::optional<QPainterPath> base_clip_;
    std::vector<Saved> saved_;
    // Consecutive line_to calls become one polyline in device pixels.
    std::vector<QPoint> polyline_;
    // The polylines drawn in `drawn_pen_` since anything else was drawn or
    // the clip changed: drawing one of them again changes no pixel.
    struct PolylineHash {
        std::size_t operator()(const std::vector<QPoint>& points) const;
    };
    std::unordered_set<std::vector<QPoint>, PolylineHash> drawn_polylines_;
    SegmentSet drawn_segments_;  // the same, segment by segment, on the screen
    QPen drawn_pen_;
};

}  // namespace quelix
