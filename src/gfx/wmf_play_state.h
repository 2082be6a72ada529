// The WMF player's state and record table, shared by the files that hold
// its record handlers (wmf_reader.cpp for the state records,
// wmf_draw_records.cpp for what draws). Nothing outside gfx includes it.
#pragma once

#include "core/byte_cursor.h"
#include "gfx/clip_region.h"
#include "gfx/deferred_clip_context.h"
#include "gfx/draw_context.h"
#include "gfx/free_slots.h"
#include "gfx/wmf_reader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quelix::wmf {

// One record's parameters as 16-bit words, read through a bounded cursor;
// words past the end read as 0 (the size rules make sure the words a
// handler uses are there).
struct Record {
    uint16_t function = 0;
    ByteCursor params;

    std::size_t words() const { return params.size() / 2; }
    uint16_t w(std::size_t i) const { return params.u16_at(2 * uint64_t{i}); }
    int16_t s(std::size_t i) const { return params.i16_at(2 * uint64_t{i}); }
    uint32_t u32(std::size_t i) const { return w(i) | (uint32_t{w(i + 1)} << 16); }
    // The bytes from word i on.
    std::span<const uint8_t> from(std::size_t i) const { return params.bytes_from(2 * uint64_t{i}); }
    Colour colour(std::size_t i) const { return colour_from_ref(u32(i)); }
    // Rectangles are stored bottom, right, top, left.
    Rect rect(std::size_t i) const { return {s(i + 3), s(i + 2), s(i + 1), s(i)}; }
    Point point(std::size_t i) const { return {s(i + 1), s(i)}; }  // y, x
};

class Player {
public:
    Player(DrawContext& dc, const Rect& window, std::size_t objects);

    enum class Kind : uint8_t { free, pen, brush, font, region, other };
    struct Slot {
        Kind kind = Kind::free;
        ObjectId id = 0;
        Rect box;  // regions: the bounding rectangle
    };
    struct Saved {
        ClipRegion clip;
        Point window_org;
        Size window_ext;
    };

    // Puts a new object in the lowest free slot.
    void add_object(Kind kind, ObjectId id, Rect box = {});
    void select(uint16_t index);
    void remove(uint16_t index);
    // The object in slot `index` when it is of `kind`.
    const Slot* object(uint16_t index, Kind kind) const;
    void combine_clip(const Rect& rect, ClipMode mode);
    void set_clip_rect(std::optional<Rect> rect);
    // Gives back every object the file made.
    void finish();

    // dc_ is the caller's context behind it: clips reach the caller only
    // when something is drawn.
    DeferredClipContext deferred_;
    DrawContext& dc_;
    Point window_org_;
    Size window_ext_;
    std::vector<Slot> slots_;
    FreeSlots free_slots_{0, kMaxWmfObjects};
    // Logical units are 16-bit: that is everything there is to clip.
    ClipRegion clip_{QRect(-32768, -32768, 65536, 65536)};
    std::vector<Saved> saved_;
};

// One row per record function the player draws: its smallest parameter
// count, a check of the counts and bitmaps beyond that, and how it is played.
using CheckFn = bool (*)(const Record&);
using PlayFn = void (*)(Player&, const Record&);
struct RecordRule {
    uint16_t function;
    uint16_t min_words;
    CheckFn check;
    PlayFn play;
};

// The handler tables, one per file.
std::span<const RecordRule> state_record_rules();
std::span<const RecordRule> drawing_record_rules();

// Colour usage of a bitmap whose table holds palette indexes (DIB_PAL_COLORS).
inline constexpr uint16_t kDibPalColours = 1;

// Text of the file's single-byte records (Windows-1252) as UTF-16.
std::u16string ansi_text(std::span<const uint8_t> bytes);

}  // namespace quelix::wmf
