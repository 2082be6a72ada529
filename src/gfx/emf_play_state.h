// The EMF player's state and record table, shared by the files that hold its
// record handlers (ours in emf_player.cpp, those of other programs' files in
// emf_foreign_*.cpp). Nothing outside gfx includes it.
#pragma once

#include "core/byte_cursor.h"
#include "gfx/clip_region.h"
#include "gfx/deferred_clip_context.h"
#include "gfx/draw_context.h"
#include "gfx/emf_player.h"
#include "gfx/emf_records.h"
#include "gfx/mapping.h"

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace quelix::emf {

namespace plus {
class PlusPlayer;
}

// One record: its type and its bytes, read by field offset through a
// bounded cursor (fields past its end read as 0; the size rules make sure
// the fields a handler uses are inside).
struct RecordView {
    uint32_t type = 0;
    ByteCursor bytes;

    std::size_t size() const { return bytes.size(); }
    uint32_t u32(uint64_t offset) const { return bytes.u32_at(offset); }
    int32_t i32(uint64_t offset) const { return bytes.i32_at(offset); }
    uint16_t u16(uint64_t offset) const { return bytes.u16_at(offset); }
    int16_t i16(uint64_t offset) const { return bytes.i16_at(offset); }
    uint8_t u8(uint64_t offset) const { return bytes.u8_at(offset); }
    float f32(uint64_t offset) const;
    Point point(uint64_t offset) const { return {i32(offset), i32(offset + 4)}; }
    Rect rect(uint64_t offset) const { return {i32(offset), i32(offset + 4), i32(offset + 8), i32(offset + 12)}; }
    bool holds(uint64_t offset, uint64_t size) const { return bytes.holds(offset, size); }
    // The bytes at the offset and of the size that two fields give.
    std::span<const uint8_t> part(uint64_t offset_field, uint64_t size_field) const {
        return bytes.bytes_at(u32(offset_field), u32(size_field));
    }
    // The bitmap whose four fields (kBitmapInfoOffset ...) start at `fields`:
    // whether the record names one, whether its header and rows lie inside
    // the record with at least an info header's bytes, and the two parts.
    bool has_bitmap(uint64_t fields) const { return u32(fields + kBitmapInfoSize) != 0; }
    bool holds_bitmap(uint64_t fields) const;
    std::span<const uint8_t> bitmap_info(uint64_t fields) const {
        return part(fields + kBitmapInfoOffset, fields + kBitmapInfoSize);
    }
    std::span<const uint8_t> bitmap_bits(uint64_t fields) const {
        return part(fields + kBitmapBitsOffset, fields + kBitmapBitsSize);
    }
    // Everything from `offset` on.
    std::span<const uint8_t> from(uint64_t offset) const { return bytes.bytes_from(offset); }
};

// The world transform (XFORM): x' = x m11 + y m21 + dx, y' = x m12 + y m22 + dy.
struct Xform {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
    PointF apply(PointF p) const { return {p.x * m11 + p.y * m21 + dx, p.x * m12 + p.y * m22 + dy}; }
    // this applied after `first`.
    Xform after(const Xform& first) const;
};

enum class ObjectKind : uint8_t { none, pen, brush, font };

// What SaveDC keeps.
struct PlayState {
    Mapping mapping;
    Xform world;
    PointF position;  // current position, logical
    ObjectId pen = 0, brush = 0, font = 0;  // selected objects of the context (0: the caller's)
    // The file's object the brush came from, and that slot's generation,
    // while it is one: a monochrome brush follows the colours (0: none).
    uint32_t brush_slot = 0;
    uint32_t brush_generation = 0;
    Colour text_colour = kBlack;
    Colour bk_colour = kWhite;
    BkMode bk_mode = BkMode::opaque;
    uint32_t text_align = 0;
    PolyFillMode fill_mode = PolyFillMode::alternate;
    uint32_t rop2 = kRop2CopyPen;
    StretchMode stretch_mode = StretchMode::black_on_white;
    bool clockwise = false;  // arc direction
    ClipRegion clip;  // in target units
};

class Player {
public:
    Player(const EmfHeader& header, DrawContext& dc, const Rect& target);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Plays the EMF+ records of a comment.
    void play_emf_plus(const RecordView& comment);
    // Whether GDI records are drawn: EMF+ records, once drawn, stand for
    // the GDI records after them except those after GetDC.
    bool gdi_on() const;

    // Logical point of the metafile to the target (world, page and frame).
    PointF map_f(PointF logical) const {
        const PointF w = state_.world.apply(logical);
        return page_.apply(w.x, w.y);
    }
    // Call after the mapping of the state changed.
    void update_mapping();
    Point map(Point p) const;
    Rect map(const Rect& r) const;
    // Metafile device units (regions, bounds) to the target.
    PointF device_to_target(PointF device) const;
    // Target units per logical unit along x and y, and whether the whole
    // transform keeps axes parallel (no rotation or shear).
    double scale_x() const;
    double scale_y() const;
    bool axis_aligned() const;
    // Direction of the logical x axis on the target, degrees counter-clockwise.
    double rotation_degrees() const;
    // Logical length (pen widths, font heights) in target units.
    int32_t map_length(double logical, bool vertical) const;

    // Selects an object of dc_ and remembers what the caller had selected.
    void select(ObjectId id, ObjectKind kind);
    void replace_object(uint32_t index, ObjectId id, ObjectKind kind);
    // Selects the object of a slot (a brush of a slot remembered as such).
    void select_slot(uint32_t index);
    // A monochrome brush selected is made again in the colours now in
    // effect; call after the colours or the brush changed.
    void refresh_mono_brush();
    // The clip of the state for what dc_ draws next.
    void apply_clip();
    // Re-applies everything of the state to dc_ after RestoreDC.
    void apply_state();
    // Gives dc_ back its own objects and clip and releases what the file made.
    void finish();

    // A monochrome pattern brush paints its 0 bits in the text colour and
    // its 1 bits in the background colour in effect when it draws, so it is
    // made again whenever those change while it is selected.
    struct MonoPattern {
        std::vector<uint8_t> info;  // the one-bit header, without colours
        std::vector<uint8_t> bits;
        Colour text, bk;            // the colours of the brush made last
    };

    struct Slot {
        ObjectId id = 0;  // object of dc_, 0 when empty
        ObjectKind kind = ObjectKind::none;
        std::optional<MonoPattern> mono;
        uint32_t generation = 0;  // counts the objects the slot has held
    };

    // A figure of a path being built, in target units.
    struct Figure {
        std::vector<PointF> points;
        bool closed = false;
    };

    // dc_ is the caller's context behind it: clips reach the caller only
    // when something is drawn.
    DeferredClipContext deferred_;
    DrawContext& dc_;
    std::vector<Slot> objects_;  // by EMF object index
    PlayState state_;
    std::vector<PlayState> saved_;
    bool in_path_ = false;
    std::vector<Figure> path_;
    Rect target_;
    uint64_t file_bytes_ = 0;  // the metafile's size, which bounds the work it may ask for

private:
    std::unique_ptr<plus::PlusPlayer> plus_;  // made at the first EMF+ record
    std::optional<ObjectId> caller_pen_, caller_brush_, caller_font_;
    double frame_left_ = 0, frame_top_ = 0, scale_x_ = 1, scale_y_ = 1;
    double target_left_ = 0, target_top_ = 0;
    // The page mapping and the frame-to-target one as one map: this runs
    // for every point drawn.
    Affine page_;
};

// One row per record type the player draws: its smallest valid size, a check
// of the fields that count, index or point somewhere, and how it is played.
using CheckFn = bool (*)(const RecordView&, const EmfHeader&);
using PlayFn = void (*)(Player&, const RecordView&);
struct RecordRule {
    uint32_t type;
    uint32_t min_size;
    CheckFn check;
    PlayFn play;
};

// The handler tables, one per file.
std::span<const RecordRule> own_record_rules();
std::span<const RecordRule> shape_record_rules();
std::span<const RecordRule> state_record_rules();
std::span<const RecordRule> text_record_rules();
std::span<const RecordRule> bitmap_record_rules();

bool valid_index(uint32_t index, const EmfHeader& h);
bool check_new_object(const RecordView& r, const EmfHeader& h);

// Shapes made of figures in target units: closed ones filled with the brush
// (and outlined unless `outline` is false), open ones stroked.
void draw_figures(Player& p, const std::vector<Player::Figure>& figures, bool fill, bool outline);

// A monochrome brush's bitmap with the colour table of the text and
// background colours, as the context makes brushes from.
std::vector<uint8_t> mono_brush_info(std::span<const uint8_t> header, Colour text, Colour bk);

// Target points rounded for the context.
Point to_point(PointF p);

}  // namespace quelix::emf
