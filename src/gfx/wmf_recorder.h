// Records DrawContext calls as a Windows metafile ([MS-WMF]): 16-bit
// coordinates, objects in the table slots GDI would give them. Saving the
// display metafile as WMF plays it onto one (emf_to_wmf).
#pragma once

#include "gfx/draw_context.h"
#include "gfx/free_slots.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

namespace quelix {

class WmfRecorder final : public DrawContext {
public:
    // The window is width x height logical units from 0, 0; a placeable
    // header's bounding box of the same size maps it onto the picture.
    WmfRecorder(int32_t width, int32_t height);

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
    void set_text_colour(Colour colour) override;
    void set_bk_mode(BkMode mode) override;
    void set_text_align(uint32_t align) override;
    void set_stretch_mode(StretchMode mode) override;
    void stretch_dib(const Box& dest, const Box& source, std::span<const uint8_t> info,
                     std::span<const uint8_t> bits, uint32_t rop) override;
    // The window stays the picture's; a played metafile arrives mapped.
    void set_map_mode(MapMode) override {}
    void set_window_org(Point) override {}
    void set_window_ext(Size) override {}
    void set_viewport_org(Point) override {}
    void set_viewport_ext(Size) override {}
    void polyline(std::span<const Point> points) override;
    void poly_polygon(std::span<const Point> points, std::span<const uint32_t> counts) override;
    void set_poly_fill_mode(PolyFillMode mode) override;
    ObjectId create_hatch_brush(HatchStyle style, Colour colour) override;
    ObjectId create_pattern_brush(std::span<const uint8_t> info, std::span<const uint8_t> bits) override;
    ObjectId create_font(const FontSpec& font) override;
    void set_bk_colour(Colour colour) override;
    void text_out(const TextRun& run) override;
    void pat_blt(const Rect& rect, uint32_t rop) override;
    void save_dc() override;
    void restore_dc(int32_t relative) override;
    // Clip regions are kept as their bounding rectangle.
    void set_clip(std::span<const Point> points, std::span<const uint32_t> counts) override;

    // The records with their META_HEADER and META_EOF.
    std::vector<uint8_t> finish();

private:
    void add_record(uint16_t function, std::initializer_list<uint16_t> words,
                    std::span<const uint8_t> data = {});
    // The lowest free table slot for a new object; its id is slot + 1.
    // WMF has no stock objects: each is created once, when first selected.
    ObjectId stock(ObjectId id);

    enum class Kind : uint8_t { free, pen, brush, font, region };
    ObjectId add_object(Kind kind, uint16_t function, std::initializer_list<uint16_t> words,
                        std::span<const uint8_t> data = {});

    std::vector<uint8_t> bytes_;
    std::vector<Kind> slots_;
    FreeSlots free_slots_{0, 0xFFFF};  // ids are slot + 1, 16-bit
    // What the caller selected last, by kind (pen, brush, font).
    ObjectId selected_[3] = {stock_object(StockObject::black_pen), stock_object(StockObject::white_brush), 0};
    std::vector<std::optional<ObjectId>> stock_;
    std::optional<ObjectId> everything_;  // a region covering every coordinate
    uint32_t max_record_words_ = 0;
};

// The WMF records (header included, placeable header not) of an enhanced
// metafile played onto a window of width x height units; nothing when the
// metafile is refused.
std::optional<std::vector<uint8_t>> emf_to_wmf(std::span<const uint8_t> emf, int32_t width, int32_t height);

}  // namespace quelix
