// The WMF records that draw: lines, polygons, rectangles, ellipses, arcs,
// pies and chords, pixels, text, bitmaps and filled regions. Parameters are
// counted in 16-bit words; [MS-WMF] 2.3 lists them last field first, and so
// do the layouts here.
#include "gfx/dib_image.h"
#include "gfx/wmf_play_state.h"
#include "gfx/wmf_records.h"
#include "image/dib_info_header.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace quelix::wmf {
namespace {

// The records of one point or rectangle: it is their first parameter.
constexpr std::size_t kValue = 0;
// META_POLYGON and META_POLYLINE: point count, then x, y pairs.
// META_POLYPOLYGON: figure count, each figure's point count, the points.
constexpr std::size_t kPolyCount = 0, kPolyPoints = 1;
// META_ROUNDRECT: corner height and width, then the rectangle.
constexpr std::size_t kRoundCornerHeight = 0, kRoundCornerWidth = 1, kRoundBox = 2;
// META_ARC, META_PIE and META_CHORD: end point, start point, rectangle.
constexpr std::size_t kArcEnd = 0, kArcStart = 2, kArcBox = 4;
// META_SETPIXEL: colour, then the point.
constexpr std::size_t kPixelColour = 0, kPixelPoint = 2;
// META_PATBLT: raster operation, height, width, y, x.
constexpr std::size_t kPatRop = 0, kPatHeight = 2, kPatWidth = 3, kPatY = 4, kPatX = 5;
// META_TEXTOUT: length, the text (padded to a word), y, x.
constexpr std::size_t kTextOutLength = 0, kTextOutText = 1;
// META_EXTTEXTOUT: y, x, length, options, the rectangle with some options,
// the text (padded to a word), the advances when there are any.
constexpr std::size_t kExtTextPoint = 0, kExtTextLength = 2, kExtTextOptions = 3, kExtTextRect = 4;
constexpr std::size_t kExtTextFixedWords = 4, kExtTextRectWords = 4;
// META_FILLREGION: region, brush; META_PAINTREGION: region.
constexpr std::size_t kRegionIndex = 0, kRegionBrush = 1;

// The bitmap records ([MS-WMF] 2.3.1): a raster operation (or colour usage)
// first, source and destination fields, then the bitmap. The blits without
// a bitmap are one word longer than the fixed fields: a reserved word before
// the destination size, after which every field lies one word further on.
// META_DIBBITBLT: rop, y src, x src, height, width, y dest, x dest.
constexpr std::size_t kBltRop = 0, kBltSourceY = 2, kBltSourceX = 3, kBltHeight = 4, kBltWidth = 5, kBltDestY = 6;
constexpr std::size_t kBltDestX = 7, kBltBitmap = 8, kBltWithoutBitmap = 9;
// META_DIBSTRETCHBLT: rop, src height, src width, y src, x src, dest height,
// width, y, x.
constexpr std::size_t kStretchRop = 0, kStretchSourceHeight = 2, kStretchSourceWidth = 3, kStretchSourceY = 4;
constexpr std::size_t kStretchSourceX = 5, kStretchDestHeight = 6, kStretchDestWidth = 7, kStretchDestY = 8;
constexpr std::size_t kStretchDestX = 9, kStretchBitmap = 10, kStretchWithoutBitmap = 11;
// META_STRETCHDIB: rop, usage, src height, src width, y src, x src, dest
// height, width, y, x.
constexpr std::size_t kStretchDibRop = 0, kStretchDibUsage = 2, kStretchDibSource = 3, kStretchDibDest = 7;
constexpr std::size_t kStretchDibBitmap = 11;
// META_SETDIBTODEV: usage, scans, start, y src, x src, height, width, y
// dest, x dest.
constexpr std::size_t kSetUsage = 0, kSetSourceY = 3, kSetSourceX = 4, kSetHeight = 5, kSetWidth = 6;
constexpr std::size_t kSetDestY = 7, kSetDestX = 8, kSetBitmap = 9;

std::size_t text_words(std::size_t chars) { return (chars + 1) / 2; }

// A DIB's header is there; whether its table and rows make sense is the
// drawing's business (a bitmap that does not is left out, the file stays).
bool holds_dib(const Record& r, std::size_t word) { return r.from(word).size() >= kBmpInfoHeaderSize; }

// --- Lines and shapes. ---

void draw_polygon(Player& p, std::vector<Point> points) {
    if (points.size() < 2) return;
    const uint32_t count = static_cast<uint32_t>(points.size());
    p.dc_.poly_polygon(points, std::span<const uint32_t>(&count, 1));
}

// Appends the points of an elliptic arc (counter-clockwise with y down,
// from angle a0 over `sweep` radians) on the box's ellipse.
void add_arc_points(std::vector<Point>& out, const Rect& box, double a0, double sweep) {
    const double cx = (static_cast<double>(box.left) + box.right) / 2, cy = (static_cast<double>(box.top) + box.bottom) / 2;
    const double rx = std::abs(static_cast<double>(box.right) - box.left) / 2, ry = std::abs(static_cast<double>(box.bottom) - box.top) / 2;
    const int n = std::clamp(static_cast<int>((rx + ry) * std::abs(sweep) / 4) + 2, 2, 256);
    for (int i = 0; i <= n; ++i) {
        const double a = a0 + sweep * i / n;
        out.push_back({static_cast<int32_t>(std::lround(cx + rx * std::cos(a))),
                       static_cast<int32_t>(std::lround(cy - ry * std::sin(a)))});
    }
}

double angle_on(const Rect& box, Point p) {
    const double cx = (static_cast<double>(box.left) + box.right) / 2, cy = (static_cast<double>(box.top) + box.bottom) / 2;
    const double rx = std::max(std::abs(static_cast<double>(box.right) - box.left) / 2, 0.5);
    const double ry = std::max(std::abs(static_cast<double>(box.bottom) - box.top) / 2, 0.5);
    return std::atan2(-(p.y - cy) / ry, (p.x - cx) / rx);
}

void play_move_to(Player& p, const Record& r) { p.dc_.move_to(r.point(kValue)); }

void play_line_to(Player& p, const Record& r) { p.dc_.line_to(r.point(kValue)); }

bool check_poly(const Record& r) { return r.words() >= kPolyPoints + 2 * std::size_t{r.w(kPolyCount)}; }

// Points of poly records are stored x first.
std::vector<Point> poly_points(const Record& r, std::size_t at, std::size_t count) {
    std::vector<Point> points;
    for (std::size_t i = 0; i < count; ++i, at += 2) points.push_back({r.s(at), r.s(at + 1)});
    return points;
}

void play_polygon(Player& p, const Record& r) { draw_polygon(p, poly_points(r, kPolyPoints, r.w(kPolyCount))); }

void play_polyline(Player& p, const Record& r) { p.dc_.polyline(poly_points(r, kPolyPoints, r.w(kPolyCount))); }

bool check_poly_polygon(const Record& r) {
    const std::size_t n = r.words(), figures = r.w(kPolyCount);
    if (n < kPolyPoints + figures) return false;
    std::size_t points = 0;
    for (std::size_t i = 0; i < figures; ++i) points += r.w(kPolyPoints + i);
    return n >= kPolyPoints + figures + 2 * points;
}

void play_poly_polygon(Player& p, const Record& r) {
    const std::size_t figures = r.w(kPolyCount);
    std::vector<uint32_t> counts;
    std::vector<Point> points;
    std::size_t at = kPolyPoints + figures;
    for (std::size_t f = 0; f < figures; ++f) {
        const std::size_t count = r.w(kPolyPoints + f);
        counts.push_back(static_cast<uint32_t>(count));
        const std::vector<Point> figure = poly_points(r, at, count);
        points.insert(points.end(), figure.begin(), figure.end());
        at += 2 * count;
    }
    p.dc_.poly_polygon(points, counts);
}

void play_rectangle(Player& p, const Record& r) {
    const Rect b = r.rect(kValue);
    draw_polygon(p, {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}});
}

void play_round_rect(Player& p, const Record& r) {
    const Rect b = r.rect(kRoundBox);
    const int32_t l = std::min(b.left, b.right), t = std::min(b.top, b.bottom);
    const int32_t rt = std::max(b.left, b.right), bt = std::max(b.top, b.bottom);
    const int32_t w = std::min<int32_t>(std::abs(r.s(kRoundCornerWidth)), rt - l);
    const int32_t h = std::min<int32_t>(std::abs(r.s(kRoundCornerHeight)), bt - t);
    const Rect corners[] = {{rt - w, t, rt, t + h}, {l, t, l + w, t + h}, {l, bt - h, l + w, bt}, {rt - w, bt - h, rt, bt}};
    std::vector<Point> points;
    for (int i = 0; i < 4; ++i) add_arc_points(points, corners[i], i * std::numbers::pi / 2, std::numbers::pi / 2);
    draw_polygon(p, std::move(points));
}

void play_ellipse(Player& p, const Record& r) { p.dc_.ellipse(r.rect(kValue)); }

// Arcs stay arcs; chords and pies become the polygons they outline,
// flattened in logical units.
void play_arc(Player& p, const Record& r) {
    const Rect box = r.rect(kArcBox);
    const Point start = r.point(kArcStart), end = r.point(kArcEnd);
    if (r.function == kArc) {
        p.dc_.arc(box, start, end);
        return;
    }
    const double a0 = angle_on(box, start);
    double sweep = angle_on(box, end) - a0;
    while (sweep <= 0) sweep += 2 * std::numbers::pi;
    std::vector<Point> points;
    if (r.function == kPie)
        points.push_back({static_cast<int32_t>((int64_t{box.left} + box.right) / 2),
                          static_cast<int32_t>((int64_t{box.top} + box.bottom) / 2)});
    add_arc_points(points, box, a0, sweep);
    draw_polygon(p, std::move(points));
}

void play_set_pixel(Player& p, const Record& r) { p.dc_.set_pixel(r.point(kPixelPoint), r.colour(kPixelColour)); }

void play_pat_blt(Player& p, const Record& r) {
    const int16_t x = r.s(kPatX), y = r.s(kPatY);
    p.dc_.pat_blt({x, y, x + r.s(kPatWidth), y + r.s(kPatHeight)}, r.u32(kPatRop));
}

// --- Text. ---

bool check_text_out(const Record& r) {
    return r.words() >= kTextOutText + text_words(r.w(kTextOutLength)) + 2;  // then y, x
}

std::size_t ext_text_start(const Record& r) {
    const bool with_rect = (r.w(kExtTextOptions) & (kTextOpaque | kTextClipped)) != 0;
    return kExtTextFixedWords + (with_rect ? kExtTextRectWords : 0);
}

bool check_ext_text_out(const Record& r) {
    return r.words() >= ext_text_start(r) + text_words(r.w(kExtTextLength));
}

void draw_run(Player& p, const TextRun& run) {
    if (!run.text.empty()) p.dc_.text_out(run);
}

void play_text_out(Player& p, const Record& r) {
    const std::size_t chars = r.w(kTextOutLength);
    TextRun run;
    run.text = ansi_text(r.params.bytes_at(2 * kTextOutText, chars));
    run.origin = r.point(kTextOutText + text_words(chars));
    draw_run(p, run);
}

void play_ext_text_out(Player& p, const Record& r) {
    const std::size_t chars = r.w(kExtTextLength);
    const uint16_t options = r.w(kExtTextOptions);
    TextRun run;
    run.origin = r.point(kExtTextPoint);
    run.options = options & (kTextOpaque | kTextClipped);
    if ((options & (kTextOpaque | kTextClipped)) != 0)
        run.rect = {r.s(kExtTextRect), r.s(kExtTextRect + 1), r.s(kExtTextRect + 2), r.s(kExtTextRect + 3)};
    std::size_t at = ext_text_start(r);
    run.text = ansi_text(r.params.bytes_at(2 * uint64_t{at}, chars));
    at += text_words(chars);
    if (r.words() >= at + chars)
        for (std::size_t i = 0; i < chars; ++i) run.dx.push_back(r.s(at + i));
    draw_run(p, run);
}

// --- Bitmaps. ---

// Source rectangles of the blits count rows from the top; those of
// stretch_dib (and of StretchDIB and SetDIBitsToDevice) from the bottom.
Box from_top(std::span<const uint8_t> info, int32_t x, int32_t y, int32_t w, int32_t h) {
    const int32_t height = ByteCursor(info).i32_at(dib_field::kHeight);
    return height < 0 ? Box{x, y, w, h} : Box{x, height - y - h, w, h};
}

// The bitmap from word `at` on, split into header and rows; nothing when
// its colours are palette indexes (they have no colours of their own) or
// its table and rows do not add up (the bitmap is left out).
std::optional<std::pair<std::span<const uint8_t>, std::span<const uint8_t>>> drawable_dib(const Record& r,
                                                                                       std::size_t at,
                                                                                       uint16_t usage) {
    if (usage == kDibPalColours) return std::nullopt;
    return split_packed_dib(r.from(at));
}

bool check_dib_bit_blt(const Record& r) { return r.words() == kBltWithoutBitmap || holds_dib(r, kBltBitmap); }

void play_dib_bit_blt(Player& p, const Record& r) {
    const uint32_t rop = r.u32(kBltRop);
    if (r.words() == kBltWithoutBitmap) {
        const int16_t x = r.s(kBltDestX + 1), y = r.s(kBltDestY + 1);
        p.dc_.pat_blt({x, y, x + r.s(kBltWidth + 1), y + r.s(kBltHeight + 1)}, rop);
        return;
    }
    const auto dib = drawable_dib(r, kBltBitmap, 0);
    if (!dib) return;
    const auto [info, bits] = *dib;
    const int16_t width = r.s(kBltWidth), height = r.s(kBltHeight);
    p.dc_.stretch_dib({r.s(kBltDestX), r.s(kBltDestY), width, height},
                      from_top(info, r.s(kBltSourceX), r.s(kBltSourceY), width, height), info, bits, rop);
}

bool check_dib_stretch_blt(const Record& r) {
    return r.words() == kStretchWithoutBitmap || holds_dib(r, kStretchBitmap);
}

void play_dib_stretch_blt(Player& p, const Record& r) {
    const uint32_t rop = r.u32(kStretchRop);
    if (r.words() == kStretchWithoutBitmap) {
        const int16_t x = r.s(kStretchDestX + 1), y = r.s(kStretchDestY + 1);
        p.dc_.pat_blt({x, y, x + r.s(kStretchDestWidth + 1), y + r.s(kStretchDestHeight + 1)}, rop);
        return;
    }
    const auto dib = drawable_dib(r, kStretchBitmap, 0);
    if (!dib) return;
    const auto [info, bits] = *dib;
    p.dc_.stretch_dib({r.s(kStretchDestX), r.s(kStretchDestY), r.s(kStretchDestWidth), r.s(kStretchDestHeight)},
                      from_top(info, r.s(kStretchSourceX), r.s(kStretchSourceY), r.s(kStretchSourceWidth),
                               r.s(kStretchSourceHeight)),
                      info, bits, rop);
}

bool check_stretch_dib(const Record& r) { return holds_dib(r, kStretchDibBitmap); }

// Source and destination boxes stored height, width, y, x from `at` on.
Box stored_box(const Record& r, std::size_t at) { return {r.s(at + 3), r.s(at + 2), r.s(at + 1), r.s(at)}; }

void play_stretch_dib(Player& p, const Record& r) {
    const auto dib = drawable_dib(r, kStretchDibBitmap, r.w(kStretchDibUsage));
    if (!dib) return;
    const auto [info, bits] = *dib;
    p.dc_.stretch_dib(stored_box(r, kStretchDibDest), stored_box(r, kStretchDibSource), info, bits,
                      r.u32(kStretchDibRop));
}

bool check_set_dib_to_dev(const Record& r) { return holds_dib(r, kSetBitmap); }

void play_set_dib_to_dev(Player& p, const Record& r) {
    const auto dib = drawable_dib(r, kSetBitmap, r.w(kSetUsage));
    if (!dib) return;
    const auto [info, bits] = *dib;
    const int16_t width = r.s(kSetWidth), height = r.s(kSetHeight);
    p.dc_.stretch_dib({r.s(kSetDestX), r.s(kSetDestY), width, height},
                      {r.s(kSetSourceX), r.s(kSetSourceY), width, height}, info, bits, kRopSrcCopy);
}

// --- Regions. ---

void play_fill_region(Player& p, const Record& r) {
    const Player::Slot* region = p.object(r.w(kRegionIndex), Player::Kind::region);
    if (region == nullptr) return;
    ObjectId before = 0;
    if (r.function == kFillRegion) {
        const Player::Slot* brush = p.object(r.w(kRegionBrush), Player::Kind::brush);
        if (brush == nullptr) return;
        before = p.dc_.select_object(brush->id);
    }
    p.dc_.fill_rect(region->box);
    if (before != 0) p.dc_.select_object(before);
}

constexpr std::array kDrawingRules{
    RecordRule{kMoveTo, 2, nullptr, play_move_to},
    RecordRule{kLineTo, 2, nullptr, play_line_to},
    RecordRule{kPolygon, 1, check_poly, play_polygon},
    RecordRule{kPolyline, 1, check_poly, play_polyline},
    RecordRule{kPolyPolygon, 1, check_poly_polygon, play_poly_polygon},
    RecordRule{kRectangle, 4, nullptr, play_rectangle},
    RecordRule{kRoundRect, 6, nullptr, play_round_rect},
    RecordRule{kEllipse, 4, nullptr, play_ellipse},
    RecordRule{kArc, 8, nullptr, play_arc},
    RecordRule{kPie, 8, nullptr, play_arc},
    RecordRule{kChord, 8, nullptr, play_arc},
    RecordRule{kSetPixel, 4, nullptr, play_set_pixel},
    RecordRule{kPatBlt, 6, nullptr, play_pat_blt},
    RecordRule{kTextOut, 1, check_text_out, play_text_out},
    RecordRule{kExtTextOut, 4, check_ext_text_out, play_ext_text_out},
    RecordRule{kDibBitBlt, 8, check_dib_bit_blt, play_dib_bit_blt},
    RecordRule{kDibStretchBlt, 10, check_dib_stretch_blt, play_dib_stretch_blt},
    RecordRule{kStretchDib, 11, check_stretch_dib, play_stretch_dib},
    RecordRule{kSetDibToDev, 9, check_set_dib_to_dev, play_set_dib_to_dev},
    RecordRule{kFillRegion, 2, nullptr, play_fill_region},
    RecordRule{kPaintRegion, 1, nullptr, play_fill_region},
};

}  // namespace

std::span<const RecordRule> drawing_record_rules() { return kDrawingRules; }

}  // namespace quelix::wmf
