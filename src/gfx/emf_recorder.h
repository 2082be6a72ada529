// Records DrawContext calls as a standard enhanced metafile in memory
// ([MS-EMF]): header, records, EOF. One logical unit is one pixel of our
// fixed 96-dpi reference device until the caller changes the mapping.
#pragma once

#include "gfx/draw_context.h"
#include "gfx/free_slots.h"
#include "gfx/mapping.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace quelix {

class EmfRecorder final : public DrawContext {
public:
    // The picture frame: width x height pixels of the reference device.
    EmfRecorder(int32_t width, int32_t height);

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
    void set_map_mode(MapMode mode) override;
    void set_window_org(Point origin) override;
    void set_window_ext(Size extent) override;
    void set_viewport_org(Point origin) override;
    void set_viewport_ext(Size extent) override;
    void polyline(std::span<const Point> points) override;
    void poly_polygon(std::span<const Point> points, std::span<const uint32_t> counts) override;
    void set_poly_fill_mode(PolyFillMode mode) override;
    void set_rop2(uint32_t mode) override;
    void label_text(const Rect& box, std::string_view text, bool vertical) override;
    ObjectId create_hatch_brush(HatchStyle style, Colour colour) override;
    ObjectId create_pattern_brush(std::span<const uint8_t> info, std::span<const uint8_t> bits) override;
    ObjectId create_font(const FontSpec& font) override;
    void set_bk_colour(Colour colour) override;
    void text_out(const TextRun& run) override;
    void pat_blt(const Rect& rect, uint32_t rop) override;
    void save_dc() override;
    void restore_dc(int32_t relative) override;
    void set_clip(std::span<const Point> points, std::span<const uint32_t> counts) override;

    // Appends EOF, completes the header and hands the bytes over; the
    // recorder then starts a new, empty metafile of the same frame.
    std::vector<uint8_t> finish();

private:
    enum class Kind : uint8_t { free, pen, brush, font };

    // What SaveDC keeps of ours.
    struct SavedState {
        Mapping mapping;
        ObjectId pen, brush, font;
        PolyFillMode fill_mode;
    };

    void start();
    void add_record(uint32_t type, std::initializer_list<uint32_t> words);
    // A record of fixed words followed by variable data, padded to 4 bytes.
    void add_record(uint32_t type, std::initializer_list<uint32_t> words, std::span<const uint8_t> data);
    void add_poly_polygon(std::span<const Point> points, std::span<const uint32_t> counts, bool draws);
    Kind kind_of(ObjectId id) const;
    ObjectId allocate(Kind kind);
    void add_bounds(Point logical);
    Rect device_rect(const Rect& logical) const;

    int32_t width_, height_;
    std::vector<uint8_t> bytes_;
    uint32_t records_ = 0;
    std::vector<Kind> handles_{Kind::free};  // index 0 is reserved
    FreeSlots free_handles_{1, 1};            // set by start()
    uint32_t handle_count_ = 1;
    ObjectId pen_ = stock_object(StockObject::black_pen);
    ObjectId brush_ = stock_object(StockObject::white_brush);
    ObjectId font_ = 0;
    PolyFillMode fill_mode_ = PolyFillMode::alternate;
    Mapping mapping_;
    std::vector<SavedState> saved_;
    Point position_{};
    bool has_bounds_ = false;
    Rect bounds_{0, 0, -1, -1};  // inclusive, device units
};

}  // namespace quelix
