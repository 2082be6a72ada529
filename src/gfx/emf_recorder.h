// Records DrawContext calls as a standard enhanced metafile in memory
// ([MS-EMF]): header, records, EOF. One logical unit is one pixel of our
// fixed 96-dpi reference device until the caller changes the mapping.
#pragma once

#include "gfx/draw_context.h"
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

    // Appends EOF, completes the header and hands the bytes over; the
    // recorder then starts a new, empty metafile of the same frame.
    std::vector<uint8_t> finish();

private:
    enum class Kind : uint8_t { free, pen, brush };

    void start();
    void add_record(uint32_t type, std::initializer_list<uint32_t> words);
    ObjectId allocate(Kind kind);
    void add_bounds(Point logical);
    Rect device_rect(const Rect& logical) const;

    int32_t width_, height_;
    std::vector<uint8_t> bytes_;
    uint32_t records_ = 0;
    std::vector<Kind> handles_{Kind::free};  // index 0 is reserved
    uint32_t handle_count_ = 1;
    ObjectId pen_ = stock_object(StockObject::black_pen);
    ObjectId brush_ = stock_object(StockObject::white_brush);
    Mapping mapping_;
    Point position_{};
    bool has_bounds_ = false;
    Rect bounds_{0, 0, -1, -1};  // inclusive, device units
};

}  // namespace quelix
