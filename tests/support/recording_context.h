// A DrawContext that writes each call as one line of text, so tests can
// compare drawings call by call. Objects get the lowest free id, as an
// enhanced metafile's object table does.
#pragma once

#include "gfx/draw_context.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace quelix::test {

// Records every DrawContext call as one formatted line in `calls` and keeps just enough object
// state to answer like a real context: allocate hands out ids, and select_object swaps the current
// pen or brush and returns the one it replaced.
class RecordingContext : public DrawContext {
public:
    // One entry per call, oldest first; tests read it directly or through calls_starting and
    // count.
    std::vector<std::string> calls;

    // The calls whose text starts with `prefix`.
    std::vector<std::string> calls_starting(const std::string& prefix) const {
        std::vector<std::string> out;
        // rfind starting at position 0 can only match at index 0, so this is a prefix test; an
        // empty prefix matches every call.
        for (const std::string& c : calls)
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }
    std::size_t count(const std::string& prefix) const { return calls_starting(prefix).size(); }

    ObjectId create_pen(PenStyle style, int32_t width, Colour c) override {
        // The pen flag stored with the id tells select_object which slot this id replaces.
        const ObjectId id = allocate(true);
        add("create_pen %u style=%u width=%d colour=%d,%d,%d", id, static_cast<unsigned>(style), width, c.r, c.g, c.b);
        return id;
    }
    ObjectId create_brush(Colour c) override {
        const ObjectId id = allocate(false);
        add("create_brush %u colour=%d,%d,%d", id, c.r, c.g, c.b);
        return id;
    }
    ObjectId select_object(ObjectId id) override {
        add("select %s", name(id).c_str());
        // Stock ids count as pens when their index with the flag cleared is 6 or more; other ids
        // use the flag allocate stored, and an id never allocated here counts as a brush.
        const bool pen = is_stock_object(id) ? (id & ~kStockObjectFlag) >= 6 : id < is_pen_.size() && is_pen_[id];
        return std::exchange(pen ? pen_ : brush_, id);
    }
    void delete_object(ObjectId id) override {
        add("delete %s", name(id).c_str());
        // Freeing the slot lets the next create reuse the id; stock and unknown ids are only
        // logged, and the selected pen and brush stay as they are.
        if (!is_stock_object(id) && id < used_.size()) used_[id] = false;
    }
    void move_to(Point p) override { add("move_to %d,%d", p.x, p.y); }
    void line_to(Point p) override { add("line_to %d,%d", p.x, p.y); }
    void arc(const Rect& b, Point s, Point e) override {
        add("arc %d,%d,%d,%d from %d,%d to %d,%d", b.left, b.top, b.right, b.bottom, s.x, s.y, e.x, e.y);
    }
    void ellipse(const Rect& b) override { add("ellipse %d,%d,%d,%d", b.left, b.top, b.right, b.bottom); }
    void set_pixel(Point p, Colour c) override { add("set_pixel %d,%d colour=%d,%d,%d", p.x, p.y, c.r, c.g, c.b); }
    void fill_rect(const Rect& r) override { add("fill_rect %d,%d,%d,%d", r.left, r.top, r.right, r.bottom); }
    void set_text_colour(Colour c) override { add("text_colour %d,%d,%d", c.r, c.g, c.b); }
    void set_bk_mode(BkMode m) override { add("bk_mode %u", static_cast<unsigned>(m)); }
    void set_text_align(uint32_t a) override { add("text_align %u", a); }
    void set_stretch_mode(StretchMode m) override { add("stretch_mode %u", static_cast<unsigned>(m)); }
    void stretch_dib(const Box& d, const Box& s, std::span<const uint8_t> info, std::span<const uint8_t> bits,
                     uint32_t rop) override {
        add("stretch_dib %d,%d %dx%d from %d,%d %dx%d info=%zu bits=%zu rop=%x", d.x, d.y, d.width, d.height, s.x, s.y,
            s.width, s.height, info.size(), bits.size(), rop);
        // Each entry is the info bytes followed directly by the bits, info.size() + bits.size()
        // long.
        images.emplace_back(info.begin(), info.end());
        images.back().insert(images.back().end(), bits.begin(), bits.end());
    }
    void set_map_mode(MapMode m) override { add("map_mode %u", static_cast<unsigned>(m)); }
    void set_window_org(Point p) override { add("window_org %d,%d", p.x, p.y); }
    void set_window_ext(Size s) override { add("window_ext %d,%d", s.width, s.height); }
    void set_viewport_org(Point p) override { add("viewport_org %d,%d", p.x, p.y); }
    void set_viewport_ext(Size s) override { add("viewport_ext %d,%d", s.width, s.height); }

    // Header and colour table followed by the rows, one entry per stretch_dib.
    std::vector<std::vector<uint8_t>> images;

private:
    template <typename... Args>
    void add(const char* format, Args... args) {
        char line[256];
        // snprintf cuts a line that needs more than 255 characters, so an over-long call is
        // recorded truncated.
        std::snprintf(line, sizeof line, format, args...);
        calls.emplace_back(line);
    }
    static std::string name(ObjectId id) {
        return is_stock_object(id) ? "stock" + std::to_string(id & ~kStockObjectFlag) : std::to_string(id);
    }
    ObjectId allocate(bool pen) {
        // Slot 0 is never searched, so ids start at 1. Example: after creating 1 and 2 and
        // deleting 1, the next create gets 1 again; with no free slot, the id is the old table
        // size and both tables grow by one.
        auto it = std::find(used_.begin() + 1, used_.end(), false);
        const auto id = static_cast<std::size_t>(it - used_.begin());
        if (it == used_.end()) {
            used_.push_back(false);
            is_pen_.push_back(false);
        }
        used_[id] = true;
        is_pen_[id] = pen;
        return static_cast<ObjectId>(id);
    }

    std::vector<bool> used_{true};
    std::vector<bool> is_pen_{false};
    ObjectId pen_ = stock_object(StockObject::black_pen);
    ObjectId brush_ = stock_object(StockObject::white_brush);
};

}  // namespace quelix::test
