// Drawing state in metafiles of other programs: world transforms, saved
// states, clipping (rectangles, regions and paths), extended pens, pattern
// brushes, fonts, the background colour and filled regions.
#include "gfx/emf_play_state.h"
#include "gfx/emf_plus_records.h"
#include "gfx/emf_records.h"
#include "image/dib_info_header.h"

#include <QPolygonF>
#include <QRectF>

#include <algorithm>

namespace quelix::emf {
namespace {

// The records of one value, point, rectangle or transform: it is their
// first field.
constexpr uint32_t kValue = kFirstField;
// EMR_MODIFYWORLDTRANSFORM: the transform, then how it is applied.
constexpr uint32_t kTransformMode = 32;
// EMR_SCALEVIEWPORTEXTEX and EMR_SCALEWINDOWEXTEX.
constexpr uint32_t kScaleXNum = 8, kScaleXDenom = 12, kScaleYNum = 16, kScaleYDenom = 20;
// A region (RgnData): its header, whose count says how many rectangles follow.
constexpr uint32_t kRegionHeaderSize = 32;
// The rectangle count sits at byte 8 of the header, and each rectangle after the 32-byte header
// takes 16 bytes read as one Rect, so a region of 3 rectangles needs 32 + 3 * 16 = 80 bytes.
constexpr uint32_t kRegionCount = 8;
constexpr uint32_t kRegionRectSize = 16;
// EMR_EXTSELECTCLIPRGN: the region's size, the mode, the region.
constexpr uint32_t kClipRegionSize = 8, kClipRegionMode = 12, kClipRegion = 16;
// EMR_FILLRGN and EMR_PAINTRGN: bounds, the region's size, (a brush,) the region.
constexpr uint32_t kFillRegionSize = 24, kFillBrush = 28, kFillRegionData = 32, kPaintRegionData = 28;
// EMR_EXTCREATEPEN: index, bitmap fields, then a LogPenEx: style, width,
// brush style, colour, hatch, style entry count and entries.
constexpr uint32_t kExtPenStyle = 28, kExtPenWidth = 32, kExtPenBrushStyle = 36, kExtPenColour = 40;
// Style entries are 32-bit values, so a count of 3 needs 12 bytes starting at offset 52;
// check_ext_pen tests exactly that span.
constexpr uint32_t kExtPenStyleCount = 48, kExtPenStyleEntries = 52;
// EMR_EXTCREATEFONTINDIRECTW: index, then a LogFont ([MS-EMF] 2.2.13).
constexpr uint32_t kFontHeight = 12, kFontWidth = 16, kFontEscapement = 20, kFontWeight = 28, kFontItalic = 32;
// The face name is UTF-16 from offset 40, at most kLogFontFaceChars code units, and ends at the
// first zero.
constexpr uint32_t kFontUnderline = 33, kFontStrikeOut = 34, kFontCharset = 35, kFontFace = 40;
// EMR_COMMENT: the data's size, then the data, opening with an identifier.
constexpr uint32_t kEmfPlusRecords = 16;

// Reads six consecutive floats into the transform's six fields, in record order; f32 turns
// non-finite values into zero, so a transform read here never carries NaN or infinity.
Xform xform_at(const RecordView& r, std::size_t offset) {
    return {r.f32(offset), r.f32(offset + 4), r.f32(offset + 8), r.f32(offset + 12), r.f32(offset + 16),
            r.f32(offset + 20)};
}

// Replaces the whole world transform with the record's, discarding any earlier composition.
void play_set_world_transform(Player& p, const RecordView& r) { p.state_.world = xform_at(r, kValue); }

// after(first) yields the transform that applies first and then itself, so left-multiply runs the
// record's transform before the current one and right-multiply runs it after. Identity ignores the
// record's values, and unknown modes leave the transform unchanged.
void play_modify_world_transform(Player& p, const RecordView& r) {
    const Xform x = xform_at(r, kValue);
    switch (r.u32(kTransformMode)) {
        case 1: p.state_.world = {}; break;                        // MWT_IDENTITY
        case 2: p.state_.world = p.state_.world.after(x); break;   // MWT_LEFTMULTIPLY: x first
        case 3: p.state_.world = x.after(p.state_.world); break;   // MWT_RIGHTMULTIPLY
        case 4: p.state_.world = x; break;                         // MWT_SET
        default: break;
    }
}

// Multiplies the window or viewport extent by num/den per axis, in 64 bits so the product cannot
// overflow before the division; a width of 1000 with 3/4 becomes 750, and the result is truncated
// toward zero. A zero denominator on either axis drops the whole record.
void play_scale_extent(Player& p, const RecordView& r) {
    const int32_t x_num = r.i32(kScaleXNum), x_den = r.i32(kScaleXDenom);
    const int32_t y_num = r.i32(kScaleYNum), y_den = r.i32(kScaleYDenom);
    if (x_den == 0 || y_den == 0) return;
    Mapping& m = p.state_.mapping;
    const Size ext = r.type == kScaleWindowExtEx ? m.window_ext() : m.viewport_ext();
    const Size scaled{static_cast<int32_t>(int64_t{ext.width} * x_num / x_den),
                      static_cast<int32_t>(int64_t{ext.height} * y_num / y_den)};
    if (r.type == kScaleWindowExtEx) m.set_window_ext(scaled);
    else m.set_viewport_ext(scaled);
    // Recomputes the combined page mapping from the new extents, so points mapped after this
    // record use them.
    p.update_mapping();
}

// Pushes a full copy of the current state; play_restore_dc pops copies by relative depth.
void play_save_dc(Player& p, const RecordView&) { p.saved_.push_back(p.state_); }

void play_restore_dc(Player& p, const RecordView& r) {
    // The checks keep -relative within the saved states.
    const auto back = static_cast<std::size_t>(-int64_t{r.i32(kValue)});
    p.state_ = p.saved_[p.saved_.size() - back];
    p.saved_.resize(p.saved_.size() - back);
    // The state was replaced in place, so apply_state pushes the restored mapping, objects,
    // colours, modes, clip and position to the context.
    p.apply_state();
}

void play_bk_colour(Player& p, const RecordView& r) {
    p.state_.bk_colour = colour_from_ref(r.u32(kValue));
    p.dc_.set_bk_colour(p.state_.bk_colour);
    // A monochrome pattern brush is drawn in the text and background colours, so the selected one
    // may be remade in the new background colour.
    p.refresh_mono_brush();
}

// --- Clipping, kept as a region on the target; rectangles stay rectangles
// while the transform keeps axes parallel. ---

QPainterPath polygon_path(const std::vector<PointF>& points) {
    // Closing the subpath joins the last point to the first, so a figure recorded open still clips
    // as an enclosed area.
    QPolygonF polygon;
    for (const PointF& q : points) polygon << QPointF(q.x, q.y);
    QPainterPath path;
    path.addPolygon(polygon);
    path.closeSubpath();
    return path;
}

template <typename Shape>
void combine_clip(Player& p, const Shape& shape, uint32_t mode) {
    // The mode number from the record is cast straight to ClipMode; apply_clip then hands the
    // combined region to the deferred context.
    p.state_.clip.combine(shape, static_cast<ClipMode>(mode));
    p.apply_clip();
}

void combine_logical_rect(Player& p, const Rect& r, ClipMode mode) {
    const auto f = [](int32_t x, int32_t y) { return PointF{static_cast<double>(x), static_cast<double>(y)}; };
    // Only the two opposite corners are mapped first; with no rotation or shear in the world
    // transform, the mapped rectangle stays axis-parallel and these two corners define it.
    const PointF a = p.map_f(f(r.left, r.top)), b = p.map_f(f(r.right, r.bottom));
    if (p.axis_aligned()) {
        combine_clip(p, corner_rect(a.x, a.y, b.x, b.y), static_cast<uint32_t>(mode));
        return;
    }
    // Otherwise all four corners form a polygon in the order top-left, top-right, bottom-right,
    // bottom-left.
    combine_clip(p, polygon_path({a, p.map_f(f(r.right, r.top)), b, p.map_f(f(r.left, r.bottom))}),
                 static_cast<uint32_t>(mode));
}

void play_intersect_clip_rect(Player& p, const RecordView& r) {
    combine_logical_rect(p, r.rect(kValue), ClipMode::intersect);
}

void play_exclude_clip_rect(Player& p, const RecordView& r) {
    combine_logical_rect(p, r.rect(kValue), ClipMode::subtract);
}

// Without an active clip there is nothing to move.
void play_offset_clip(Player& p, const RecordView& r) {
    if (!p.state_.clip.active()) return;
    const Point offset = r.point(kValue);
    // Mapping both the origin and the offset and taking their difference turns a logical offset
    // into a target displacement without the mapping's translation: with a 2x scale and the origin
    // mapped to (10,10), offset (5,0) becomes (20,10) - (10,10) = (10,0).
    const PointF o = p.map_f({0, 0});
    const PointF d = p.map_f({static_cast<double>(offset.x), static_cast<double>(offset.y)});
    p.state_.clip.translate(d.x - o.x, d.y - o.y);
    p.apply_clip();
}

// A region (RgnData) at `offset` of `size` bytes: header, then rectangles.
bool region_fits(const RecordView& r, uint64_t offset, uint64_t size) {
    // A size of zero means no region and is accepted.
    if (!r.holds(offset, size)) return false;
    if (size == 0) return true;
    // The header must fit, and so must count times 16 bytes of rectangles within the stated size;
    // this is computed in 64 bits so a huge count cannot wrap. A count of 2 needs 32 + 32 = 64
    // bytes.
    return size >= kRegionHeaderSize &&
           kRegionHeaderSize + uint64_t{r.u32(offset + kRegionCount)} * kRegionRectSize <= size;
}

// The region's rectangles (device units of the metafile) on the target.
std::vector<QRectF> region_rects(const Player& p, const RecordView& r, uint64_t offset, uint64_t size) {
    std::vector<QRectF> out;
    // Expects a region that region_fits accepted at the same offset and size.
    if (size == 0) return out;
    const uint32_t count = r.u32(offset + kRegionCount);
    for (uint32_t i = 0; i < count; ++i) {
        const Rect d = r.rect(offset + kRegionHeaderSize + uint64_t{i} * kRegionRectSize);
        // Region rectangles are in device units, so they go through device_to_target rather than
        // the logical mapping, and the world transform does not touch them.
        const PointF a = p.device_to_target({static_cast<double>(d.left), static_cast<double>(d.top)});
        const PointF b = p.device_to_target({static_cast<double>(d.right), static_cast<double>(d.bottom)});
        // normalized() swaps edges when a scale is negative, so every rectangle comes out with
        // non-negative width and height.
        out.push_back(QRectF(QPointF(a.x, a.y), QPointF(b.x, b.y)).normalized());
    }
    return out;
}

bool check_select_clip_region(const RecordView& r, const EmfHeader&) {
    return region_fits(r, kClipRegion, r.u32(kClipRegionSize));
}

void play_select_clip_region(Player& p, const RecordView& r) {
    const uint32_t mode = r.u32(kClipRegionMode), size = r.u32(kClipRegionSize);
    // With no region, only the copy mode acts, resetting the clip to its default; every other mode
    // leaves the clip as it is.
    if (size == 0) {
        // Only a reset needs no region.
        if (mode == kRegionCopy) {
            p.state_.clip.reset();
            p.apply_clip();
        }
        return;
    }
    std::vector<QRect> rects;
    for (const QRectF& rect : region_rects(p, r, kClipRegion, size))
        rects.push_back(corner_rect(rect.left(), rect.top(), rect.right(), rect.bottom()));
    combine_clip(p, region_of_rects(std::move(rects), false), mode);
}

// The figure as a rectangle when it is one with sides along the axes.
std::optional<QRect> figure_rect(const Player::Figure& figure) {
    // A closed figure may repeat its first point at the end; dropping that point leaves four
    // corners to test.
    std::vector<PointF> q = figure.points;
    if (q.size() == 5 && q.front().x == q.back().x && q.front().y == q.back().y) q.pop_back();
    if (q.size() != 4) return std::nullopt;
    // The sides must alternate horizontal and vertical, starting with either one;
    // (0,0),(4,0),(4,3),(0,3) passes as x_first and yields the rectangle from (0,0) to (4,3).
    // Exact float comparison sends any rotation, however small, to the path form.
    const bool x_first = q[0].y == q[1].y && q[1].x == q[2].x && q[2].y == q[3].y && q[3].x == q[0].x;
    const bool y_first = q[0].x == q[1].x && q[1].y == q[2].y && q[2].x == q[3].x && q[3].y == q[0].y;
    if (!x_first && !y_first) return std::nullopt;
    return corner_rect(q[0].x, q[0].y, q[2].x, q[2].y);
}

void play_select_clip_path(Player& p, const RecordView& r) {
    // A path of rectangles (our own recorder writes its clips so) is a
    // region; only other shapes need path arithmetic.
    std::vector<QRect> rects;
    bool all_rects = true;
    QPainterPath region;
    region.setFillRule(p.state_.fill_mode == PolyFillMode::winding ? Qt::WindingFill : Qt::OddEvenFill);
    for (const Player::Figure& figure : p.path_) {
        // Figures with fewer than three points enclose no area and are skipped.
        if (figure.points.size() < 3) continue;
        // After the first non-rectangle the test stops, but every figure still goes into the path,
        // so the fallback holds all shapes.
        if (const std::optional<QRect> rect = all_rects ? figure_rect(figure) : std::nullopt) rects.push_back(*rect);
        else all_rects = false;
        region.addPath(polygon_path(figure.points));
    }
    // The path is consumed and path recording ends whatever the mode, so later text and drawing
    // records are no longer held back by in_path_.
    p.in_path_ = false;
    p.path_.clear();
    const uint32_t mode = r.u32(kValue);
    // The rectangle form receives whether the fill mode is alternate rather than winding, matching
    // the fill rule already set on the path.
    if (all_rects) combine_clip(p, region_of_rects(std::move(rects), p.state_.fill_mode != PolyFillMode::winding), mode);
    else combine_clip(p, region, mode);
}

// --- Filled regions. ---

bool check_fill_region(const RecordView& r, const EmfHeader& h) {
    const uint32_t brush = r.u32(kFillBrush);
    // The brush is either a stock object, marked by its flag, or a slot index the header allows;
    // the region must also fit.
    return ((brush & kStockObjectFlag) != 0 || valid_index(brush, h)) &&
           region_fits(r, kFillRegionData, r.u32(kFillRegionSize));
}

void fill_region(Player& p, const std::vector<QRectF>& rects) {
    for (const QRectF& rect : rects) {
        // Each rectangle is rounded to integer target coordinates and filled with whatever brush
        // the context has selected.
        const Point a = to_point({rect.left(), rect.top()}), b = to_point({rect.right(), rect.bottom()});
        p.dc_.fill_rect({a.x, a.y, b.x, b.y});
    }
}

void play_fill_region(Player& p, const RecordView& r) {
    const uint32_t index = r.u32(kFillBrush);
    // A stock value is used as the object id itself; an empty slot gives id 0, and nothing is
    // drawn.
    const ObjectId brush = (index & kStockObjectFlag) != 0 ? index : p.objects_[index].id;
    if (brush == 0) return;
    // The brush is selected only for this fill and the previous one put back, so the file's
    // current brush is unchanged.
    const ObjectId before = p.dc_.select_object(brush);
    fill_region(p, region_rects(p, r, kFillRegionData, r.u32(kFillRegionSize)));
    if (before != 0) p.dc_.select_object(before);
}

bool check_paint_region(const RecordView& r, const EmfHeader&) {
    return region_fits(r, kPaintRegionData, r.u32(kFillRegionSize));
}

void play_paint_region(Player& p, const RecordView& r) {
    // The record names no brush, so the currently selected one paints.
    fill_region(p, region_rects(p, r, kPaintRegionData, r.u32(kFillRegionSize)));
}

// --- Pens, brushes and fonts. ---

bool check_ext_pen(const RecordView& r, const EmfHeader& h) {
    // The slot index must be allowed by the header, and count times 4 bytes of style entries must
    // fit from their offset.
    return valid_index(r.u32(kObjectIndex), h) && r.holds(kExtPenStyleEntries, uint64_t{r.u32(kExtPenStyleCount)} * 4);
}

void play_ext_pen(Player& p, const RecordView& r) {
    constexpr uint32_t kGeometric = 0x00010000;
    const uint32_t style_bits = r.u32(kExtPenStyle), brush_style = r.u32(kExtPenBrushStyle);
    // The low four bits hold the line style. An out-of-range style becomes solid, and a null brush
    // style always gives a null pen.
    uint32_t style = style_bits & 0x0F;
    if (style > static_cast<uint32_t>(PenStyle::null) || brush_style == kBrushNull) {
        style = static_cast<uint32_t>(brush_style == kBrushNull ? PenStyle::null : PenStyle::solid);
    }
    // Only geometric pens carry a logical width, mapped to the target horizontally; other pens get
    // width 0.
    const int32_t width = (style_bits & kGeometric) != 0 ? p.map_length(r.u32(kExtPenWidth), false) : 0;
    const ObjectId id = p.dc_.create_pen(static_cast<PenStyle>(style), width, colour_from_ref(r.u32(kExtPenColour)));
    // replace_object deletes any object the slot held before and clears its kept pattern.
    p.replace_object(r.u32(kObjectIndex), id, ObjectKind::pen);
}

// EMR_CREATEDIBPATTERNBRUSHPT and EMR_CREATEMONOBRUSH: index, usage, bitmap.
constexpr uint32_t kBrushBitmap = 16;

bool check_pattern_brush(const RecordView& r, const EmfHeader& h) {
    return valid_index(r.u32(kObjectIndex), h) && r.holds_bitmap(kBrushBitmap);
}

void play_pattern_brush(Player& p, const RecordView& r) {
    const std::span<const uint8_t> info = r.bitmap_info(kBrushBitmap), bits = r.bitmap_bits(kBrushBitmap);
    constexpr uint16_t kOneBit = 1;
    // Only a monochrome brush whose header reads as 1-bit is recoloured; a DIB pattern brush, or
    // any header that fails or has another depth, goes to the context as recorded.
    const std::optional<DibInfoHeader> header =
        r.type == kCreateMonoBrush ? read_dib_info_header(info, kMonoBrushHeaderRule) : std::nullopt;
    if (!header || header->bit_count != kOneBit) {
        p.replace_object(r.u32(kObjectIndex), p.dc_.create_pattern_brush(info, bits), ObjectKind::brush);
        return;
    }
    // Keeping just the header's stated size, never more than the info bytes, drops any recorded
    // palette before mono_brush_info appends the two current colours.
    const std::span<const uint8_t> kept = info.first(std::min<std::size_t>(header->size, info.size()));
    const Colour text = p.state_.text_colour, bk = p.state_.bk_colour;
    const uint32_t index = r.u32(kObjectIndex);
    p.replace_object(index, p.dc_.create_pattern_brush(mono_brush_info(kept, text, bk), bits), ObjectKind::brush);
    // Patterns are small (8 x 8 pixels as a rule); a large one keeps the
    // colours it was made in, so that a file cannot make a large brush again
    // on every colour it sets.
    constexpr std::size_t kLargestFollowingPattern = 4096;
    // replace_object has just cleared mono, so a pattern above the limit leaves it empty and
    // refresh_mono_brush never remakes that brush.
    if (bits.size() <= kLargestFollowingPattern)
        p.objects_[index].mono = Player::MonoPattern{{kept.begin(), kept.end()}, {bits.begin(), bits.end()}, text, bk};
}

void play_font(Player& p, const RecordView& r) {
    FontSpec font;
    // Height maps with the vertical scale and width with the horizontal one.
    font.height = p.map_length(r.i32(kFontHeight), true);
    font.width = p.map_length(r.i32(kFontWidth), false);
    // Escapement is in tenths of a degree, so the world rotation is added times ten: a rotation of
    // 30 degrees adds 300.
    font.escapement = r.i32(kFontEscapement) + static_cast<int32_t>(p.rotation_degrees() * 10);
    font.weight = r.i32(kFontWeight);
    font.italic = r.u8(kFontItalic) != 0;
    font.underline = r.u8(kFontUnderline) != 0;
    font.strike_out = r.u8(kFontStrikeOut) != 0;
    font.charset = r.u8(kFontCharset);
    // Stops at the first zero or after kLogFontFaceChars code units, so an unterminated name is
    // cut at the end of the field.
    for (uint32_t i = 0; i < kLogFontFaceChars; ++i) {
        const auto c = static_cast<char16_t>(r.u16(kFontFace + 2 * i));
        if (c == 0) break;
        font.face.push_back(c);
    }
    p.replace_object(r.u32(kObjectIndex), p.dc_.create_font(font), ObjectKind::font);
}

// --- Comments: EMF+ records ride in them (a damaged EMF+ stream marks a
// damaged file), and our labels. ---

bool check_comment(const RecordView& r, const EmfHeader&) {
    const uint64_t size = r.u32(kCommentSize);
    if (!r.holds(kCommentData, size)) return false;
    // Comments that are not EMF+ only need their data to fit.
    if (size < 4 || r.u32(kCommentData) != kEmfPlusIdentifier) return true;
    // [MS-EMFPLUS] 2.3: type, flags, size, data size, data.
    const uint64_t end = kCommentData + size;
    // Walks the chain of EMF+ records by each record's stated size; every record needs a full
    // header, a known type, a size of at least a header that stays within the comment, and a data
    // size that fits its record. Each subtraction is compared before use, so neither end - at nor
    // record - header can wrap.
    for (uint64_t at = kEmfPlusRecords; at < end;) {
        if (end - at < plus::kRecordHeaderSize) return false;
        const uint16_t type = r.u16(at + plus::kRecordType);
        const uint64_t record = r.u32(at + plus::kRecordSize), data = r.u32(at + plus::kRecordDataSize);
        if (type < plus::kFirstType || type > plus::kLastType || record < plus::kRecordHeaderSize ||
            record > end - at || data > record - plus::kRecordHeaderSize)
            return false;
        at += record;
    }
    return true;
}

void play_comment(Player& p, const RecordView& r) {
    const uint64_t size = r.u32(kCommentSize);
    // The same test as in check_comment, so only streams that check walked reach the EMF+ player.
    if (size >= 4 && r.u32(kCommentData) == kEmfPlusIdentifier) {
        p.play_emf_plus(r);
        return;
    }
    // Besides EMF+, only a label comment draws: its fixed part must fit within the data and it
    // must carry the label identifier.
    if (size < kLabelTextChars - kCommentData || r.u32(kCommentData) != kLabelTextIdentifier) return;
    // The label text runs from kLabelTextChars to the end of the comment data and is passed as raw
    // bytes, with its box mapped logically and a vertical flag.
    const std::span<const uint8_t> text = r.bytes.bytes_at(kLabelTextChars, size - (kLabelTextChars - kCommentData));
    p.dc_.label_text(p.map(r.rect(kLabelTextBox)),
                     std::string_view(reinterpret_cast<const char*>(text.data()), text.size()),
                     r.u32(kLabelTextVertical) != 0);
}

// Each entry names a record type, a size, an optional check (nullptr when none) and the function
// that plays it; both extent-scaling records share one player, as do both pattern-brush records.
constexpr std::array kStateRules{
    RecordRule{kSetWorldTransform, 32, nullptr, play_set_world_transform},
    RecordRule{kModifyWorldTransform, 36, nullptr, play_modify_world_transform},
    RecordRule{kScaleViewportExtEx, 24, nullptr, play_scale_extent},
    RecordRule{kScaleWindowExtEx, 24, nullptr, play_scale_extent},
    RecordRule{kSaveDC, 8, nullptr, play_save_dc},
    RecordRule{kRestoreDC, 12, nullptr, play_restore_dc},
    RecordRule{kSetBkColor, 12, nullptr, play_bk_colour},
    RecordRule{kIntersectClipRect, 24, nullptr, play_intersect_clip_rect},
    RecordRule{kExcludeClipRect, 24, nullptr, play_exclude_clip_rect},
    RecordRule{kOffsetClipRgn, 16, nullptr, play_offset_clip},
    RecordRule{kExtSelectClipRgn, 16, check_select_clip_region, play_select_clip_region},
    RecordRule{kSelectClipPath, 12, nullptr, play_select_clip_path},
    RecordRule{kFillRgn, 32, check_fill_region, play_fill_region},
    RecordRule{kPaintRgn, 28, check_paint_region, play_paint_region},
    RecordRule{kExtCreatePen, 52, check_ext_pen, play_ext_pen},
    RecordRule{kCreateDIBPatternBrushPt, kCreateDIBPatternBrushSize, check_pattern_brush, play_pattern_brush},
    RecordRule{kCreateMonoBrush, kCreateDIBPatternBrushSize, check_pattern_brush, play_pattern_brush},
    RecordRule{kExtCreateFontIndirectW, kExtCreateFontSize, check_new_object, play_font},
    RecordRule{kComment, 12, check_comment, play_comment},
};

}  // namespace

// The table has static storage, so the returned span stays valid for the program's whole run.
std::span<const RecordRule> state_record_rules() { return kStateRules; }

}  // namespace quelix::emf
