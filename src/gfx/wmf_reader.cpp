/*
 * Checks and plays WMF records onto a DrawContext, and turns a WMF into EMF through an
 * EmfRecorder. walk() frames each record after the header and hands its function and parameter
 * bytes to a visitor. check_wmf() runs every record past the rule table's minimum word counts and
 * checks. Only when all pass does play_wmf() walk the data again, calling each known record's
 * handler on one Player and skipping unknown functions. The handlers here change modes, colours,
 * the window, saved states, objects and clipping; they are merged with drawing_record_rules() into
 * one table sorted by function.
 */
#include "gfx/wmf_reader.h"

#include "gfx/dib_image.h"
#include "gfx/emf_recorder.h"
#include "gfx/wmf_play_state.h"
#include "gfx/wmf_records.h"

#include <algorithm>
#include <array>
#include <vector>

namespace quelix {
namespace wmf {
namespace {

// Calls `visit` for every record up to META_EOF (or the end of the data);
// false when the header or a record's framing is broken, or `visit` says so.
template <typename Visit>
bool walk(std::span<const uint8_t> data, Visit&& visit) {
    // A bad header fails the walk before any record is visited.
    if (!starts_with_wmf_header(data)) return false;
    const ByteCursor file(data);
    std::size_t offset = kHeaderBytes;
    // Past kMaxWmfRecords records the walk fails instead of going on, so the count of records
    // bounds the loop as well as the data size.
    for (uint32_t count = 0; offset < data.size(); ++count) {
        if (count >= kMaxWmfRecords || !file.holds(offset, kRecordHeaderBytes)) return false;
        // The size field counts 16-bit words, header included: a field of 5 gives 10 bytes,
        // kRecordHeaderBytes of them header and the rest parameters.
        const uint64_t size = uint64_t{file.u32_at(offset + kRecordWordsAt)} * 2;
        const uint16_t function = file.u16_at(offset + kRecordFunctionAt);
        // A size below the header would leave offset where it is and loop on the same record, so
        // it fails the walk, as does a record running past the data.
        if (size < kRecordHeaderBytes || !file.holds(offset, size)) return false;
        // META_EOF ends the walk as a success without being visited; any bytes after it are
        // ignored.
        if (function == kEof) return true;
        if (!visit(Record{function, ByteCursor(file.bytes_at(offset + kRecordHeaderBytes, size - kRecordHeaderBytes))}))
            return false;
        offset += size;
    }
    return true;  // a file may end without META_EOF
}

// --- Modes, colours and the window. ---

// The records of one value (a mode, an index, a colour, a point): it is
// their first parameter.
constexpr std::size_t kValue = 0;
// META_SCALEWINDOWEXT: yDenom, yNum, xDenom, xNum.
constexpr std::size_t kScaleYDenom = 0, kScaleYNum = 1, kScaleXDenom = 2, kScaleXNum = 3;

// Only modes 1 and 2 are passed on; any other value leaves the current mode as it was, and so do
// the three handlers below outside their ranges.
void play_bk_mode(Player& p, const Record& r) {
    const uint16_t mode = r.w(kValue);
    if (mode == 1 || mode == 2) p.dc_.set_bk_mode(static_cast<BkMode>(mode));
}

void play_poly_fill_mode(Player& p, const Record& r) {
    const uint16_t mode = r.w(kValue);
    if (mode == 1 || mode == 2) p.dc_.set_poly_fill_mode(static_cast<PolyFillMode>(mode));
}

void play_rop2(Player& p, const Record& r) {
    const uint16_t mode = r.w(kValue);
    if (mode >= kRop2Black && mode <= kRop2White) p.dc_.set_rop2(mode);
}

void play_stretch_mode(Player& p, const Record& r) {
    const uint16_t mode = r.w(kValue);
    if (mode >= 1 && mode <= 4) p.dc_.set_stretch_mode(static_cast<StretchMode>(mode));
}

void play_text_align(Player& p, const Record& r) { p.dc_.set_text_align(r.w(kValue)); }

void play_text_colour(Player& p, const Record& r) { p.dc_.set_text_colour(r.colour(kValue)); }

void play_bk_colour(Player& p, const Record& r) { p.dc_.set_bk_colour(r.colour(kValue)); }

// The origin is kept in the Player as well, because offsets and saved states build on it.
void play_window_org(Player& p, const Record& r) {
    p.window_org_ = r.point(kValue);
    p.dc_.set_window_org(p.window_org_);
}

// The offset adds to the tracked origin: an origin of (10, 20) moved by (5, -3) becomes (15, 17).
void play_offset_window_org(Player& p, const Record& r) {
    const Point by = r.point(kValue);
    p.window_org_ = {p.window_org_.x + by.x, p.window_org_.y + by.y};
    p.dc_.set_window_org(p.window_org_);
}

// The record stores height before width; a zero in either drops the record and the old extent
// stays.
void play_window_ext(Player& p, const Record& r) {
    const int16_t height = r.s(kValue), width = r.s(kValue + 1);
    if (height == 0 || width == 0) return;
    p.window_ext_ = {width, height};
    p.dc_.set_window_ext(p.window_ext_);
}

void play_scale_window_ext(Player& p, const Record& r) {
    const int32_t x_num = r.s(kScaleXNum), x_denom = r.s(kScaleXDenom);
    const int32_t y_num = r.s(kScaleYNum), y_denom = r.s(kScaleYDenom);
    if (y_denom == 0 || x_denom == 0 || y_num == 0 || x_num == 0) return;
    // Integer division truncates: a width of 1000 scaled by 1/3 becomes 333, and a width of 1
    // scaled by 1/2 becomes 0, which is kept here but not sent to dc_.
    p.window_ext_ = {p.window_ext_.width * x_num / x_denom, p.window_ext_.height * y_num / y_denom};
    if (p.window_ext_.width != 0 && p.window_ext_.height != 0) p.dc_.set_window_ext(p.window_ext_);
}

// The clip and window live in the Player, not in dc_, so they are saved next to dc_'s own state
// for play_restore_dc to bring back.
void play_save_dc(Player& p, const Record&) {
    p.saved_.push_back({p.clip_, p.window_org_, p.window_ext_});
    p.dc_.save_dc();
}

void play_restore_dc(Player& p, const Record& r) {
    // Negative: back from the last state; positive: the n-th state saved.
    const int32_t n = r.s(kValue);
    // With three states saved, n = -1 gives back 1 (the last), n = 1 gives back 3 (the first,
    // dropping all three) and n = 0 gives 4, which is out of range and ignored.
    const int64_t back = n < 0 ? -int64_t{n} : static_cast<int64_t>(p.saved_.size()) - n + 1;
    if (back < 1 || back > static_cast<int64_t>(p.saved_.size())) return;
    p.dc_.restore_dc(static_cast<int32_t>(-back));
    // The state is copied out before resize destroys it.
    const Player::Saved state = p.saved_[p.saved_.size() - static_cast<std::size_t>(back)];
    p.saved_.resize(p.saved_.size() - static_cast<std::size_t>(back));
    p.clip_ = state.clip;
    // The restored clip is handed to deferred_ again, or the next drawing would still use the clip
    // from before the restore.
    p.deferred_.want_clip(p.clip_);
    p.window_org_ = state.window_org;
    p.window_ext_ = state.window_ext;
}

// --- Objects and clipping. ---

// META_CREATEPENINDIRECT: a LogPen16: style, width (x of a point), colour.
constexpr std::size_t kPenStyle = 0, kPenWidth = 1, kPenColour = 3;
// META_CREATEBRUSHINDIRECT: a LogBrush16: style, colour, hatch.
constexpr std::size_t kBrushStyle = 0, kBrushColour = 1, kBrushHatch = 3;
constexpr uint16_t kBrushNull = 1, kBrushHatched = 2;
// META_DIBCREATEPATTERNBRUSH: style, colour usage, the bitmap.
constexpr std::size_t kPatternStyle = 0, kPatternUsage = 1, kPatternBitmap = 2;
constexpr uint16_t kBrushPattern = 3;  // BS_PATTERN: a Bitmap16, not a DIB
// META_CREATEFONTINDIRECT: a Font16: height, width, escapement, orientation,
// weight, then bytes: italic, underline, strike-out, charset, three we do
// not use, pitch and family, and the face name.
constexpr std::size_t kFontHeight = 0, kFontWidth = 1, kFontEscapement = 2, kFontWeight = 4, kFontFlags = 5;
constexpr std::size_t kFontItalic = 0, kFontUnderline = 1, kFontStrikeOut = 2, kFontCharset = 3, kFontFace = 8;
// META_CREATEREGION: a Region: chain, type, count (32), size, scans, max
// scan, bounding box (left, top, right, bottom).
constexpr std::size_t kRegionBox = 7;
// A region record must reach past its four bounding-box words, 11 words in all, for the box to be
// read.
constexpr std::size_t kRegionWords = kRegionBox + 4;

void play_select_object(Player& p, const Record& r) { p.select(r.w(kValue)); }

void play_delete_object(Player& p, const Record& r) { p.remove(r.w(kValue)); }

// A missing slot or one holding something other than a region clears the clip instead of leaving
// it unchanged.
void play_select_clip_region(Player& p, const Record& r) {
    const Player::Slot* region = p.object(r.w(kValue), Player::Kind::region);
    p.set_clip_rect(region != nullptr ? std::optional<Rect>(region->box) : std::nullopt);
}

void play_intersect_clip_rect(Player& p, const Record& r) { p.combine_clip(r.rect(kValue), ClipMode::intersect); }

void play_exclude_clip_rect(Player& p, const Record& r) { p.combine_clip(r.rect(kValue), ClipMode::subtract); }

void play_create_pen(Player& p, const Record& r) {
    // Only the low four bits select the style; any value past PenStyle::null is drawn as solid.
    // The width is the x of a point, so the word after it is skipped.
    uint16_t style = r.w(kPenStyle) & 0x0F;
    if (style > static_cast<uint16_t>(PenStyle::null)) style = static_cast<uint16_t>(PenStyle::solid);
    const ObjectId id = p.dc_.create_pen(static_cast<PenStyle>(style), r.s(kPenWidth), r.colour(kPenColour));
    p.add_object(Player::Kind::pen, id);
}

void play_create_brush(Player& p, const Record& r) {
    const uint16_t style = r.w(kBrushStyle), hatch = r.w(kBrushHatch);
    ObjectId id = 0;
    // The null brush is a stock object, so removing its slot later never deletes it.
    if (style == kBrushNull) id = stock_object(StockObject::null_brush);
    else if (style == kBrushHatched && hatch <= static_cast<uint16_t>(HatchStyle::diagcross))
        id = p.dc_.create_hatch_brush(static_cast<HatchStyle>(hatch), r.colour(kBrushColour));
    else id = p.dc_.create_brush(r.colour(kBrushColour));
    p.add_object(Player::Kind::brush, id);
}

void play_dib_pattern_brush(Player& p, const Record& r) {
    // Old-style patterns and palette-index colours have no colours of their
    // own here: mid grey stands for them.
    const bool no_colours = r.w(kPatternStyle) == kBrushPattern || r.w(kPatternUsage) == kDibPalColours;
    // A DIB that split_packed_dib cannot split also falls back to the grey brush.
    const auto dib = no_colours ? std::nullopt : split_packed_dib(r.from(kPatternBitmap));
    p.add_object(Player::Kind::brush,
                 dib ? p.dc_.create_pattern_brush(dib->first, dib->second) : p.dc_.create_brush({128, 128, 128}));
}

FontSpec font_of(const Record& r) {
    FontSpec font;
    font.height = r.s(kFontHeight);
    font.width = r.s(kFontWidth);
    font.escapement = r.s(kFontEscapement);
    font.weight = r.s(kFontWeight);
    // The flag bytes and face name are read by byte offset from word kFontFlags on.
    const ByteCursor flags(r.from(kFontFlags));
    font.italic = flags.u8_at(kFontItalic) != 0;
    font.underline = flags.u8_at(kFontUnderline) != 0;
    font.strike_out = flags.u8_at(kFontStrikeOut) != 0;
    font.charset = flags.u8_at(kFontCharset);
    const std::span<const uint8_t> face = flags.bytes_from(kFontFace);
    // The face ends at its first zero byte or after kFaceNameBytes bytes, whichever comes first; a
    // record shorter than that ends it at the record's end.
    const std::size_t length =
        std::find(face.begin(), face.begin() + std::min<std::size_t>(face.size(), kFaceNameBytes), 0) - face.begin();
    font.face = ansi_text(face.first(length));
    return font;
}

void play_create_font(Player& p, const Record& r) { p.add_object(Player::Kind::font, p.dc_.create_font(font_of(r))); }

void play_create_region(Player& p, const Record& r) {
    // A region shorter than its bounding box is an empty region; it still
    // takes its slot.
    const Rect box = r.words() < kRegionWords
                         ? Rect{}
                         : Rect{r.s(kRegionBox), r.s(kRegionBox + 1), r.s(kRegionBox + 2), r.s(kRegionBox + 3)};
    // Regions get id 0, so removing them deletes nothing in dc_; only the box is used, as a clip
    // or fill rectangle.
    p.add_object(Player::Kind::region, 0, box);
}

// Palettes and old-style pattern brushes are not drawn, but they take a slot so later object
// indexes still line up with the file's.
void play_other_object(Player& p, const Record&) { p.add_object(Player::Kind::other, 0); }

constexpr std::array kStateRules{
    RecordRule{kSetBkMode, 1, nullptr, play_bk_mode},
    RecordRule{kSetPolyFillMode, 1, nullptr, play_poly_fill_mode},
    RecordRule{kSetRop2, 1, nullptr, play_rop2},
    RecordRule{kSetStretchBltMode, 1, nullptr, play_stretch_mode},
    RecordRule{kSetTextAlign, 1, nullptr, play_text_align},
    RecordRule{kSetTextColor, 2, nullptr, play_text_colour},
    RecordRule{kSetBkColor, 2, nullptr, play_bk_colour},
    RecordRule{kSetWindowOrg, 2, nullptr, play_window_org},
    RecordRule{kOffsetWindowOrg, 2, nullptr, play_offset_window_org},
    RecordRule{kSetWindowExt, 2, nullptr, play_window_ext},
    RecordRule{kScaleWindowExt, 4, nullptr, play_scale_window_ext},
    RecordRule{kSaveDC, 0, nullptr, play_save_dc},
    RecordRule{kRestoreDC, 1, nullptr, play_restore_dc},
    RecordRule{kSelectObject, 1, nullptr, play_select_object},
    RecordRule{kDeleteObject, 1, nullptr, play_delete_object},
    RecordRule{kSelectClipRegion, 1, nullptr, play_select_clip_region},
    RecordRule{kIntersectClipRect, 4, nullptr, play_intersect_clip_rect},
    RecordRule{kExcludeClipRect, 4, nullptr, play_exclude_clip_rect},
    RecordRule{kCreatePenIndirect, 5, nullptr, play_create_pen},
    RecordRule{kCreateBrushIndirect, 4, nullptr, play_create_brush},
    RecordRule{kDibCreatePatternBrush, 2, nullptr, play_dib_pattern_brush},
    RecordRule{kCreateFontIndirect, 9, nullptr, play_create_font},
    RecordRule{kCreateRegion, 0, nullptr, play_create_region},
    RecordRule{kCreatePalette, 0, nullptr, play_other_object},
    RecordRule{kCreatePatternBrush, 0, nullptr, play_other_object},
};

// Every rule by function, built once per play.
class RuleTable {
public:
    // Pointers to the rules of both tables, sorted by function so find() can binary-search them.
    RuleTable() {
        for (const auto tables = {state_record_rules(), drawing_record_rules()};
             const std::span<const RecordRule> table : tables)
            for (const RecordRule& rule : table) rules_.push_back(&rule);
        std::sort(rules_.begin(), rules_.end(),
                  [](const RecordRule* a, const RecordRule* b) { return a->function < b->function; });
    }
    const RecordRule* find(uint16_t function) const {
        const auto at = std::lower_bound(rules_.begin(), rules_.end(), function,
                                         [](const RecordRule* rule, uint16_t f) { return rule->function < f; });
        // lower_bound lands on the first rule whose function is not below the one sought; a null
        // result means the function has no rule.
        return at != rules_.end() && (*at)->function == function ? *at : nullptr;
    }

private:
    std::vector<const RecordRule*> rules_;
};

// Unknown records are skipped by their size.
bool check_record(const RuleTable& rules, const Record& r) {
    const RecordRule* rule = rules.find(r.function);
    // Records with no rule pass, so play_wmf skips them by their size; a known record must have at
    // least min_words words and pass its check.
    return rule == nullptr || (r.words() >= rule->min_words && (rule->check == nullptr || rule->check(r)));
}

}  // namespace

std::span<const RecordRule> state_record_rules() { return kStateRules; }

}  // namespace wmf

bool starts_with_wmf_header(std::span<const uint8_t> data) {
    const ByteCursor file(data);
    if (!file.holds(0, wmf::kHeaderBytes)) return false;
    const uint16_t type = file.u16_at(wmf::kHeaderTypeAt);
    // The type must be a memory or disk metafile and the header's size field must equal
    // kHeaderWords.
    return (type == wmf::kMemoryMetafile || type == wmf::kDiskMetafile) &&
           file.u16_at(wmf::kHeaderWordsAt) == wmf::kHeaderWords;
}

std::optional<Rect> wmf_window(std::span<const uint8_t> records) {
    Point origin{};
    std::optional<Size> extent;
    // Takes the origin from the last META_SETWINDOWORG before the first nonzero META_SETWINDOWEXT;
    // returning false there stops the walk, whose result is not needed.
    wmf::walk(records, [&](const wmf::Record& r) {
        if (r.function == wmf::kSetWindowOrg && r.words() >= 2) origin = r.point(wmf::kValue);
        if (r.function == wmf::kSetWindowExt && r.words() >= 2 && r.s(wmf::kValue) != 0 && r.s(wmf::kValue + 1) != 0)
            extent = Size{r.s(wmf::kValue + 1), r.s(wmf::kValue)};
        return !extent;
    });
    if (!extent) return std::nullopt;
    const int32_t x2 = origin.x + extent->width, y2 = origin.y + extent->height;
    // The corners are sorted, so an origin of (100, 50) with an extent of (-200, 80) gives x2 =
    // -100 and the rectangle (-100, 50, 100, 130).
    return Rect{std::min(origin.x, x2), std::min(origin.y, y2), std::max(origin.x, x2), std::max(origin.y, y2)};
}

WmfStatus check_wmf(std::span<const uint8_t> records) {
    const wmf::RuleTable rules;
    return wmf::walk(records, [&](const wmf::Record& r) { return wmf::check_record(rules, r); }) ? WmfStatus::ok
                                                                                                 : WmfStatus::malformed;
}

WmfStatus play_wmf(std::span<const uint8_t> records, DrawContext& dc, const Rect& window) {
    // Every record is checked before any is played, so a malformed file draws nothing at all.
    if (check_wmf(records) != WmfStatus::ok) return WmfStatus::malformed;
    const wmf::RuleTable rules;
    // The header's object count sets how many slots the Player starts with.
    wmf::Player player(dc, window, ByteCursor(records).u16_at(wmf::kHeaderObjectsAt));
    wmf::walk(records, [&](const wmf::Record& r) {
        if (const wmf::RecordRule* rule = rules.find(r.function)) rule->play(player, r);
        return true;
    });
    // Deletes the objects the file left without deleting them itself.
    player.finish();
    return WmfStatus::ok;
}

std::optional<std::vector<uint8_t>> wmf_to_emf(std::span<const uint8_t> records, const Rect& box) {
    const int32_t width = box.right - box.left, height = box.bottom - box.top;
    // An empty or inverted box gives no EMF.
    if (width <= 0 || height <= 0) return std::nullopt;
    EmfRecorder recorder(width, height);
    // The window (the box, unless the records set their own) onto the frame.
    recorder.set_map_mode(MapMode::anisotropic);
    // The box's logical units map one to one onto a frame of the same pixel size with its corner
    // at 0, 0; window records played later can still change the window.
    recorder.set_window_org({box.left, box.top});
    recorder.set_window_ext({width, height});
    recorder.set_viewport_org({0, 0});
    recorder.set_viewport_ext({width, height});
    // A failed play returns nothing, never a partial recording.
    if (play_wmf(records, recorder, box) != WmfStatus::ok) return std::nullopt;
    return recorder.finish();
}

}  // namespace quelix
