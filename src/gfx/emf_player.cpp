/*
 * Checks and replays enhanced metafiles. read_emf_header vets the header. walk_records steps
 * through the framed records that follow it, up to EOF. A RuleTable maps each record type below
 * 128 to its row in the five handler tables. check_emf runs every record through a Checker before
 * anything is drawn. play_emf plays only a file that passed: it walks the same records again,
 * hands each known one to its handler on one Player, and ends with finish. emf_plus_undrawn walks
 * the records a third way, to tell whether the EMF+ records it finds leave nothing drawn.
 */
#include "gfx/emf_player.h"

#include "gfx/emf_play_state.h"
#include "gfx/emf_plus_player.h"
#include "gfx/emf_records.h"

#include <array>

namespace quelix {
namespace emf {
namespace {

// The records of one value or point: it is their first field.
constexpr uint32_t kValue = kFirstField;
// EMR_CREATEPEN: index, then a LogPen ([MS-EMF] 2.2.19): style, width (x of
// a point), colour.
constexpr uint32_t kPenStyle = 12, kPenWidth = 16, kPenColour = 24;
// EMR_CREATEBRUSHINDIRECT: index, then a LogBrush: style, colour, hatch.
constexpr uint32_t kBrushStyle = 12, kBrushColour = 16, kBrushHatch = 20;
// EMR_SETPIXELV: the point, then its colour.
constexpr uint32_t kPixelColour = 16;
// EMR_STRETCHDIBITS ([MS-EMF] 2.3.1.7).
constexpr uint32_t kStretchDest = 24, kStretchSource = 32, kStretchBitmap = 48, kStretchUsage = 64;
constexpr uint32_t kStretchRop = 68, kStretchDestSize = 72;

// A stock index (flag set) is accepted whatever its number; a file index must pass valid_index
// against the header's handle count.
bool check_object_use(const RecordView& r, const EmfHeader& h) {
    const uint32_t index = r.u32(kObjectIndex);
    return (index & kStockObjectFlag) != 0 || valid_index(index, h);
}

// The bitmap is only checked when the record names one. With a zero info size the record plays as
// a raster operation on the destination and needs no bitmap bytes.
bool check_stretch_dibits(const RecordView& r, const EmfHeader&) {
    return !r.has_bitmap(kStretchBitmap) || r.holds_bitmap(kStretchBitmap);
}

void play_create_pen(Player& p, const RecordView& r) {
    // Only the low four bits pick the style, and any value past the null style is drawn solid.
    uint32_t style = r.u32(kPenStyle) & 0x0F;
    if (style > static_cast<uint32_t>(PenStyle::null)) style = static_cast<uint32_t>(PenStyle::solid);
    const int32_t logical_width = r.i32(kPenWidth);
    // Widths of 1 or less are kept in device pixels, not mapped, so a width-1 pen stays one pixel
    // thick however large the mapping; a width of 10 goes through map_length along x.
    const int32_t width = logical_width <= 1 ? logical_width : p.map_length(logical_width, false);
    const ObjectId id = p.dc_.create_pen(static_cast<PenStyle>(style), width, colour_from_ref(r.u32(kPenColour)));
    // The slot was vetted by check_new_object; replace_object puts the new pen in it.
    p.replace_object(r.u32(kObjectIndex), id, ObjectKind::pen);
}

void play_create_brush(Player& p, const RecordView& r) {
    // Any style other than null, or hatched with a hatch up to diagcross, gives a solid brush of
    // the colour; a hatch value past diagcross also falls back to solid.
    const uint32_t style = r.u32(kBrushStyle), hatch = r.u32(kBrushHatch);
    const Colour colour = colour_from_ref(r.u32(kBrushColour));
    ObjectId id = 0;
    if (style == kBrushNull) id = stock_object(StockObject::null_brush);
    else if (style == kBrushHatched && hatch <= static_cast<uint32_t>(HatchStyle::diagcross))
        id = p.dc_.create_hatch_brush(static_cast<HatchStyle>(hatch), colour);
    else id = p.dc_.create_brush(colour);
    p.replace_object(r.u32(kObjectIndex), id, ObjectKind::brush);
}

void play_select_object(Player& p, const RecordView& r) {
    const uint32_t index = r.u32(kObjectIndex);
    if ((index & kStockObjectFlag) != 0) {
        // Pens and brushes only; stock fonts and palettes keep what is selected.
        const uint32_t stock = index & ~kStockObjectFlag;
        // Stock numbers above null_pen (fonts, palettes) leave the selection as it is.
        if (stock > static_cast<uint32_t>(StockObject::null_pen)) return;
        // Stock numbers from white_pen to null_pen are pens, those below are brushes; the stock
        // index is passed on with its flag still set.
        const bool pen = stock >= static_cast<uint32_t>(StockObject::white_pen);
        p.select(index, pen ? ObjectKind::pen : ObjectKind::brush);
        // A stock brush comes from no file slot, so refresh_mono_brush has no slot to follow.
        if (!pen) p.state_.brush_slot = 0;
        return;
    }
    p.select_slot(index);
}

void play_delete_object(Player& p, const RecordView& r) {
    const uint32_t index = r.u32(kObjectIndex);
    // Deleting a stock object does nothing; a file slot is emptied by replacing it with id 0.
    if ((index & kStockObjectFlag) != 0) return;
    p.replace_object(index, 0, ObjectKind::none);
}

void play_move_to(Player& p, const RecordView& r) {
    const Point at = r.point(kValue);
    p.state_.position = {static_cast<double>(at.x), static_cast<double>(at.y)};
    // Inside a path, a move starts a new open figure holding the mapped point; dc_'s own position
    // is left alone.
    if (p.in_path_) {
        p.path_.push_back({{p.map_f(p.state_.position)}, false});
        return;
    }
    p.dc_.move_to(p.map(at));
}

void play_line_to(Player& p, const RecordView& r) {
    const Point to = r.point(kValue);
    const PointF from = p.state_.position;
    p.state_.position = {static_cast<double>(to.x), static_cast<double>(to.y)};
    if (p.in_path_) {
        // Starts a figure at the previous position when there is none open (empty path, or last
        // figure closed), so the segment keeps its start point.
        if (p.path_.empty() || p.path_.back().closed) p.path_.push_back({{p.map_f(from)}, false});
        p.path_.back().points.push_back(p.map_f(p.state_.position));
        return;
    }
    p.dc_.line_to(p.map(to));
}

void play_set_pixel(Player& p, const RecordView& r) {
    p.dc_.set_pixel(p.map(r.point(kValue)), colour_from_ref(r.u32(kPixelColour)));
}

void play_text_colour(Player& p, const RecordView& r) {
    p.state_.text_colour = colour_from_ref(r.u32(kValue));
    p.dc_.set_text_colour(p.state_.text_colour);
    // Monochrome pattern brushes paint their 0 bits in the text colour, so the selected one is
    // made again.
    p.refresh_mono_brush();
}

void play_text_align(Player& p, const RecordView& r) {
    p.state_.text_align = r.u32(kValue);
    p.dc_.set_text_align(p.state_.text_align);
}

void play_bk_mode(Player& p, const RecordView& r) {
    const uint32_t mode = r.u32(kValue);
    // Values other than 1 and 2 leave the mode as it was.
    if (mode != 1 && mode != 2) return;
    p.state_.bk_mode = static_cast<BkMode>(mode);
    p.dc_.set_bk_mode(p.state_.bk_mode);
}

void play_stretch_mode(Player& p, const RecordView& r) {
    const uint32_t mode = r.u32(kValue);
    // Only modes 1 to 4 are taken; others are ignored.
    if (mode < 1 || mode > 4) return;
    p.state_.stretch_mode = static_cast<StretchMode>(mode);
    p.dc_.set_stretch_mode(p.state_.stretch_mode);
}

void play_map_mode(Player& p, const RecordView& r) {
    const uint32_t mode = r.u32(kValue);
    // An unknown mode changes nothing, but update_mapping still runs, and must run after every
    // mapping change for page_ to follow.
    if (mode >= 1 && mode <= 8) p.state_.mapping.set_map_mode(static_cast<MapMode>(mode));
    p.update_mapping();
}

void play_window_ext(Player& p, const RecordView& r) {
    p.state_.mapping.set_window_ext({r.i32(kValue), r.i32(kValue + 4)});
    p.update_mapping();
}

void play_window_org(Player& p, const RecordView& r) {
    p.state_.mapping.set_window_org(r.point(kValue));
    p.update_mapping();
}

void play_viewport_ext(Player& p, const RecordView& r) {
    p.state_.mapping.set_viewport_ext({r.i32(kValue), r.i32(kValue + 4)});
    p.update_mapping();
}

void play_viewport_org(Player& p, const RecordView& r) {
    p.state_.mapping.set_viewport_org(r.point(kValue));
    p.update_mapping();
}

void play_stretch_dibits(Player& p, const RecordView& r) {
    const Point at = r.point(kStretchDest);
    const int32_t w = r.i32(kStretchDestSize), h = r.i32(kStretchDestSize + 4);
    // Both corners of the logical rectangle go through the whole map, so a flipping mapping gives
    // a negative width or height. With a mapping that only doubles, at (10,10), w 20 and h 5 give
    // dest 20,20 sized 40×10.
    const Point a = p.map(at);
    const Point b = to_point(p.map_f({static_cast<double>(at.x) + w, static_cast<double>(at.y) + h}));
    const Box dest{a.x, a.y, b.x - a.x, b.y - a.y};
    const uint32_t rop = r.u32(kStretchRop);
    if (!r.has_bitmap(kStretchBitmap)) {
        // No bitmap: a raster operation on the destination alone.
        p.dc_.pat_blt({dest.x, dest.y, dest.x + dest.width, dest.y + dest.height}, rop);
        return;
    }
    // Only bitmaps whose colour table holds RGB values are drawn; others are skipped without
    // drawing.
    if (r.u32(kStretchUsage) != kDibRgbColours) return;
    // Source is x, y, width and height in the bitmap's pixels.
    const Box source{r.i32(kStretchSource), r.i32(kStretchSource + 4), r.i32(kStretchSource + 8),
                     r.i32(kStretchSource + 12)};
    p.dc_.stretch_dib(dest, source, r.bitmap_info(kStretchBitmap), r.bitmap_bits(kStretchBitmap), rop);
}

// Each minimum size reaches the last field its handler reads. CreatePen's 28 ends after its colour
// at 24; CreateBrushIndirect's 24 ends after its hatch at 20.
constexpr std::array kOwnRules{
    RecordRule{kCreatePen, 28, check_new_object, play_create_pen},
    RecordRule{kCreateBrushIndirect, 24, check_new_object, play_create_brush},
    RecordRule{kSelectObject, 12, check_object_use, play_select_object},
    RecordRule{kDeleteObject, 12, check_object_use, play_delete_object},
    RecordRule{kMoveToEx, 16, nullptr, play_move_to},
    RecordRule{kLineTo, 16, nullptr, play_line_to},
    RecordRule{kSetPixelV, 20, nullptr, play_set_pixel},
    RecordRule{kSetTextColor, 12, nullptr, play_text_colour},
    RecordRule{kSetBkMode, 12, nullptr, play_bk_mode},
    RecordRule{kSetTextAlign, 12, nullptr, play_text_align},
    RecordRule{kSetStretchBltMode, 12, nullptr, play_stretch_mode},
    RecordRule{kSetMapMode, 12, nullptr, play_map_mode},
    RecordRule{kSetWindowExtEx, 16, nullptr, play_window_ext},
    RecordRule{kSetWindowOrgEx, 16, nullptr, play_window_org},
    RecordRule{kSetViewportExtEx, 16, nullptr, play_viewport_ext},
    RecordRule{kSetViewportOrgEx, 16, nullptr, play_viewport_org},
    RecordRule{kStretchDIBits, kStretchDIBitsSize, check_stretch_dibits, play_stretch_dibits},
};

// Every rule by record type, built once per play.
class RuleTable {
public:
    // Tables are read in this order, so a later table naming the same type replaces an earlier
    // one. Types of 128 or more get no entry and count as unknown.
    RuleTable() {
        for (const auto tables = {own_record_rules(), shape_record_rules(), state_record_rules(), text_record_rules(),
                                  bitmap_record_rules()};
             const std::span<const RecordRule> table : tables)
            for (const RecordRule& rule : table)
                if (rule.type < rules_.size()) rules_[rule.type] = &rule;
    }
    const RecordRule* find(uint32_t type) const { return type < rules_.size() ? rules_[type] : nullptr; }

private:
    // Pointers into the handler tables' arrays; unfilled entries stay null.
    std::array<const RecordRule*, 128> rules_{};
};

// Calls `visit` for every record after the header up to EOF; false when the
// framing is broken, a known record is malformed or EOF is missing.
template <typename Visit>
bool walk_records(std::span<const uint8_t> bytes, const EmfHeader& header, Visit&& visit) {
    // Only the header's byte count is walked; read_emf_header made sure it fits in `bytes`. The
    // first record starts right after the header, at the header's own size.
    const ByteCursor file(bytes.first(header.bytes));
    uint64_t offset = file.u32_at(kRecordSize);
    // count starts at 1 because the header is a record. Running out of room for a frame means the
    // file ended without EOF, which fails the walk.
    for (uint32_t count = 1; file.holds(offset, kRecordFrameSize); ++count) {
        const uint32_t type = file.u32_at(offset + kRecordType);
        const uint32_t size = file.u32_at(offset + kRecordSize);
        // A record must be a multiple of 4 bytes, at least a frame, inside the file, and within
        // kMaxEmfRecords.
        if (count >= kMaxEmfRecords || size < kRecordFrameSize || size % 4 != 0 || !file.holds(offset, size))
            return false;
        // Each view is bounded to its own record, so reads past its size give 0 and never reach
        // the next record.
        const RecordView record{type, ByteCursor(file.bytes_at(offset, size))};
        // EOF ends the walk with success and is not visited.
        if (type == kEof) return true;
        if (!visit(record)) return false;
        offset += size;
    }
    return false;
}

// Record checks, with the one piece of state they need: how many states
// SaveDC has kept for RestoreDC to go back to.
class Checker {
public:
    Checker(const RuleTable& rules, const EmfHeader& header) : rules_(rules), header_(header) {}

    bool check(const RecordView& record) {
        // Only the first record is a header; type 0 is no record at all.
        if (record.type == kHeader || record.type == 0) return false;
        // RestoreDC must be negative and go back no further than the SaveDCs counted so far. After
        // two SaveDC, -2 passes and leaves depth 0, while -3 fails.
        if (record.type == kSaveDC) ++depth_;
        if (record.type == kRestoreDC) {
            const int64_t relative = record.i32(kFirstField);
            if (relative >= 0 || -relative > depth_) return false;
            depth_ += relative;
        }
        const RecordRule* rule = rules_.find(record.type);
        // Known records must reach their minimum size, then pass their rule's check when it has
        // one.
        if (rule == nullptr) return true;  // unknown: skipped by its size
        return record.size() >= rule->min_size && (rule->check == nullptr || rule->check(record, header_));
    }

private:
    const RuleTable& rules_;
    const EmfHeader& header_;
    int64_t depth_ = 0;
};

}  // namespace

std::span<const RecordRule> own_record_rules() { return kOwnRules; }

}  // namespace emf

std::optional<EmfHeader> read_emf_header(std::span<const uint8_t> bytes) {
    if (bytes.size() < emf::kHeaderMinSize) return std::nullopt;
    // Fields are read only from the fixed part of the header.
    const emf::RecordView r{emf::kHeader, ByteCursor(bytes.first(emf::kHeaderMinSize))};
    EmfHeader h;
    h.bounds = r.rect(emf::kHeaderBounds);
    h.frame = r.rect(emf::kHeaderFrame);
    h.bytes = r.u32(emf::kHeaderBytes);
    h.records = r.u32(emf::kHeaderRecords);
    h.handles = r.u16(emf::kHeaderHandles);
    h.device_px = {r.i32(emf::kHeaderDevice), r.i32(emf::kHeaderDevice + 4)};
    h.device_mm = {r.i32(emf::kHeaderMillimetres), r.i32(emf::kHeaderMillimetres + 4)};
    const uint32_t header_size = r.u32(emf::kRecordSize);
    // h.bytes <= bytes.size() is what lets walk_records take the header's byte count from the
    // input. The frame must have positive width and height.
    const bool sane = r.u32(emf::kRecordType) == emf::kHeader && r.u32(emf::kHeaderSignature) == emf::kSignature &&
                      header_size >= emf::kHeaderMinSize && header_size % 4 == 0 && h.bytes <= bytes.size() &&
                      h.bytes <= kMaxEmfBytes && header_size <= h.bytes && h.handles >= 1 &&
                      h.device_px.width > 0 && h.device_px.height > 0 && h.device_mm.width > 0 &&
                      h.device_mm.height > 0 && int64_t{h.frame.right} > h.frame.left &&
                      int64_t{h.frame.bottom} > h.frame.top;
    if (!sane) return std::nullopt;
    // The description, when there is one, lies inside the header record.
    const uint32_t description_chars = r.u32(emf::kHeaderDescriptionChars);
    const uint32_t description_offset = r.u32(emf::kHeaderDescriptionOffset);
    // The description is UTF-16, two bytes a character, summed in 64 bits. Offset 100 with 20
    // characters ends at 140, so header_size must be at least 140.
    if (description_chars != 0 &&
        (description_offset < emf::kHeaderMinSize || uint64_t{description_offset} + 2ull * description_chars > header_size))
        return std::nullopt;
    return h;
}

EmfStatus check_emf(std::span<const uint8_t> bytes) {
    const std::optional<EmfHeader> header = read_emf_header(bytes);
    if (!header) return EmfStatus::malformed;
    const emf::RuleTable rules;
    emf::Checker checker(rules, *header);
    const bool ok = emf::walk_records(bytes, *header, [&](const emf::RecordView& r) { return checker.check(r); });
    return ok ? EmfStatus::ok : EmfStatus::malformed;
}

bool emf_plus_undrawn(std::span<const uint8_t> bytes) {
    const std::optional<EmfHeader> header = read_emf_header(bytes);
    if (!header) return false;
    // As the player goes: GDI records count while they are drawn, EMF+
    // records when of a kind drawn.
    bool emf_plus = false, ink = false, gdi_on = true;
    emf::walk_records(bytes, *header, [&](const emf::RecordView& r) {
        // An EMF+ comment holds at least the 4-byte identifier and begins with it.
        const bool plus_comment = r.type == emf::kComment && r.u32(emf::kCommentSize) >= 4 &&
                                  r.u32(emf::kCommentData) == emf::kEmfPlusIdentifier;
        if (!plus_comment) {
            // Any other non-comment record counts as ink only while GDI records are drawn.
            ink = ink || (gdi_on && r.type != emf::kComment);
            return true;
        }
        uint16_t last = 0;
        emf::plus::for_each_record(r, [&](const emf::plus::Record& plus) {
            emf_plus = true;
            ink = ink || emf::plus::draws_ink(plus.type);
            last = plus.type;
        });
        // An EMF+ comment turns GDI drawing off unless its last EMF+ record is GetDC; a comment
        // with no EMF+ records (last stays 0) changes nothing.
        if (last != 0) gdi_on = last == emf::plus::kGetDC;
        return true;
    });
    // True only when some EMF+ record was seen and nothing counted as drawn.
    return emf_plus && !ink;
}

EmfStatus play_emf(std::span<const uint8_t> bytes, DrawContext& dc, const Rect& target) {
    // The full check comes first, so handlers only ever see records that met their size and field
    // rules.
    if (check_emf(bytes) != EmfStatus::ok) return EmfStatus::malformed;
    // Cannot be empty: check_emf read the same header successfully.
    const EmfHeader header = *read_emf_header(bytes);
    const emf::RuleTable rules;
    emf::Player player(header, dc, target);
    emf::walk_records(bytes, header, [&](const emf::RecordView& r) {
        // Comments always pass, because the EMF+ records inside them decide gdi_on.
        if (r.type != emf::kComment && !player.gdi_on()) return true;
        if (const emf::RecordRule* rule = rules.find(r.type)) rule->play(player, r);
        return true;
    });
    // finish runs after the walk to give dc_ back its own objects and clip.
    player.finish();
    return EmfStatus::ok;
}

}  // namespace quelix
