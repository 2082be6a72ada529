// Plays the EMF+ records that ride in EMF comments onto the EMF player's
// context: the drawing state (object table, transforms, clip, saved
// states), a rule per record kind, and the helpers the drawing records
// share. Nothing outside gfx includes it.
#pragma once

#include "core/byte_cursor.h"
#include "gfx/clip_region.h"
#include "gfx/emf_play_state.h"
#include "gfx/emf_plus_objects.h"
#include "gfx/emf_plus_records.h"

#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace quelix::emf::plus {

// One EMF+ record: its type, flags and data (bounded by its data size).
struct Record {
    uint16_t type = 0;
    uint16_t flags = 0;
    ByteCursor data;

    uint32_t u32(uint64_t offset) const { return data.u32_at(offset); }
    float f32(uint64_t offset) const { return read_float(data, offset); }
    uint8_t object_id() const { return static_cast<uint8_t>(flags & kObjectIdMask); }
    bool has(uint16_t flag) const { return (flags & flag) != 0; }
};

// Calls `visit` for each EMF+ record of a comment whose framing check_emf
// has accepted.
template <typename Visit>
void for_each_record(const RecordView& comment, Visit&& visit) {
    const uint64_t end = kCommentData + uint64_t{comment.u32(kCommentSize)};
    for (uint64_t at = kCommentData + 4; at + kRecordHeaderSize <= end;) {
        const uint32_t size = comment.u32(at + kRecordSize);
        if (size < kRecordHeaderSize || size > end - at) return;
        const uint32_t data_size = std::min(comment.u32(at + kRecordDataSize), size - kRecordHeaderSize);
        visit(Record{comment.u16(at + kRecordType), comment.u16(at + kRecordFlags),
                     ByteCursor(comment.bytes.bytes_at(at + kRecordHeaderSize, data_size))});
        at += size;
    }
}

// What Save and BeginContainer keep.
struct State {
    QTransform world;
    Unit page_unit = Unit::display;
    double page_scale = 1;
    ClipRegion clip;
};

class PlusPlayer {
public:
    explicit PlusPlayer(Player& gdi);

    // Plays the EMF+ records of a comment.
    void play(const RecordView& comment);
    // Whether the GDI records that follow are drawn: they stand in for the
    // EMF+ records before them, so only after GetDC or when one of those
    // records could not be drawn.
    bool gdi_on() const { return gdi_on_; }

    // World units to the target.
    QTransform to_target() const;
    // Device pixels per unit, along x or y.
    double pixels_per(Unit unit, bool vertical) const;

    // The object in a slot when it is of the kind asked for.
    template <typename T>
    const T* object(uint32_t id) const {
        return id < objects_.size() ? std::get_if<T>(&objects_[id]) : nullptr;
    }
    // The object a drawing record needs: without it the record is not
    // drawn, and the GDI records after its comment stand in for it.
    template <typename T>
    const T* need(uint32_t id) {
        const T* found = object<T>(id);
        if (found == nullptr) undrawn_ = true;
        return found;
    }
    // The brush of a drawing record: a colour (flag S) or a brush object.
    std::optional<Brush> brush_of(const Record& r, uint64_t offset);

    // Fills and outlines shapes in world units; `fill` and `pen` may be null.
    void draw(const QPainterPath& world, const Brush* fill, const Pen* pen);
    // Fills a shape already in target units.
    void fill_target(const QPainterPath& target, const Brush& brush);
    // Makes the EMF+ clip the one the context draws with.
    void use_clip();
    // Takes the bytes of an image about to be drawn from what the file may
    // draw in all: images are objects, drawn by reference as often as a
    // file says, so their work is bounded by the file's size this way.
    // False when it is spent.
    bool spend_image_bytes(uint64_t bytes);

    // Combines a shape in world units (nothing: everything) with the clip.
    void combine_clip(const std::optional<QPainterPath>& world, uint32_t mode);

    Player& gdi_;
    State state_;
    std::vector<std::pair<uint32_t, State>> saved_;
    std::array<Object, kObjectSlots> objects_;
    double dpi_x_ = 96, dpi_y_ = 96;

private:
    void play_record(const Record& record);
    void play_object(const Record& record);
    ObjectId make_brush(const Brush& brush);

    // An object arriving in parts: its slot, type, declared size and the
    // bytes so far.
    struct Pending {
        uint16_t flags = 0;
        uint32_t total = 0;
        std::vector<uint8_t> bytes;
    };
    std::optional<Pending> pending_;
    bool gdi_on_ = true;
    bool undrawn_ = false;  // a record of the comment could not be drawn
    uint64_t image_budget_;
};

// One row per record kind drawn: its smallest data size and how it is played.
using PlayFn = void (*)(PlusPlayer&, const Record&);
struct Rule {
    uint16_t type;
    uint32_t min_data;
    PlayFn play;
};

std::span<const Rule> state_rules();
std::span<const Rule> shape_rules();
std::span<const Rule> text_rules();
std::span<const Rule> image_rules();

// Whether records of the type put ink on the page (the drawing records we
// play): a file drawn only in other kinds stays blank.
bool draws_ink(uint16_t type);

}  // namespace quelix::emf::plus
