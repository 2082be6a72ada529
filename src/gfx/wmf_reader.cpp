#include "gfx/wmf_reader.h"

#include "core/byte_order.h"
#include "gfx/clip_region.h"
#include "gfx/deferred_clip_context.h"
#include "gfx/dib_image.h"
#include "gfx/emf_recorder.h"
#include "gfx/free_slots.h"
#include "gfx/wmf_records.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace quelix {
namespace {

using namespace wmf;

// One record's parameters as 16-bit words; reads past the end give 0 (the
// checks make sure the words a handler uses are there).
struct WmfRecord {
    uint16_t function = 0;
    std::span<const uint8_t> params;

    std::size_t words() const { return params.size() / 2; }
    uint16_t w(std::size_t i) const { return 2 * i + 2 <= params.size() ? get_le16(params.data() + 2 * i) : 0; }
    int16_t s(std::size_t i) const { return static_cast<int16_t>(w(i)); }
    uint32_t u32(std::size_t i) const { return w(i) | (uint32_t{w(i + 1)} << 16); }
    // The bytes from word i on.
    std::span<const uint8_t> from(std::size_t i) const {
        return 2 * i <= params.size() ? params.subspan(2 * i) : std::span<const uint8_t>();
    }
    Colour colour(std::size_t i) const { return colour_from_ref(u32(i)); }
    // Rectangles are stored bottom, right, top, left.
    Rect rect(std::size_t i) const { return {s(i + 3), s(i + 2), s(i + 1), s(i)}; }
    Point point(std::size_t i) const { return {s(i + 1), s(i)}; }  // y, x
};

// Calls `visit` for every record up to META_EOF (or the end of the data);
// false when the header or a record's framing is broken, or `visit` says so.
template <typename Visit>
bool walk(std::span<const uint8_t> data, Visit&& visit) {
    if (data.size() < kHeaderBytes) return false;
    const uint16_t type = get_le16(data.data()), header_words = get_le16(data.data() + 2);
    if ((type != 1 && type != 2) || header_words != kHeaderWords) return false;
    std::size_t offset = kHeaderBytes;
    for (uint32_t count = 0; offset < data.size(); ++count) {
        if (count >= kMaxWmfRecords || data.size() - offset < kRecordHeaderBytes) return false;
        const uint64_t size = uint64_t{get_le32(data.data() + offset)} * 2;
        const uint16_t function = get_le16(data.data() + offset + 4);
        if (size < kRecordHeaderBytes || size > data.size() - offset) return false;
        if (function == kEof) return true;
        if (!visit(WmfRecord{function, data.subspan(offset + kRecordHeaderBytes, size - kRecordHeaderBytes)}))
            return false;
        offset += size;
    }
    return true;  // a file may end without META_EOF
}

constexpr uint16_t kDibPalColours = 1;
constexpr uint16_t kBrushPattern = 3;  // BS_PATTERN: a Bitmap16, not a DIB
constexpr std::size_t kRegionWords = 11;

// A DIB's header is there; whether its table and rows make sense is the
// drawing's business (a bitmap that does not is left out, the file stays).
bool holds_dib(const WmfRecord& r, std::size_t word) { return r.from(word).size() >= 40; }

std::size_t text_words(std::size_t chars) { return (chars + 1) / 2; }

bool ext_text_fits(const WmfRecord& r) {
    if (r.words() < 4) return false;
    const std::size_t chars = r.w(2);
    const bool with_rect = (r.w(3) & (kTextOpaque | kTextClipped)) != 0;
    return r.words() >= 4 + (with_rect ? 4 : 0) + text_words(chars);
}

// The smallest parameter count of the records we draw, beyond which the
// checks below look at counts and bitmaps.
bool check_record(const WmfRecord& r) {
    const std::size_t n = r.words();
    switch (r.function) {
    case kSetBkMode: case kSetPolyFillMode: case kSetStretchBltMode: case kSetTextAlign: case kRestoreDC:
    case kSelectObject: case kDeleteObject: case kSelectClipRegion: case kPaintRegion:
        return n >= 1;
    case kSetBkColor: case kSetTextColor: case kSetWindowOrg: case kSetWindowExt: case kOffsetWindowOrg:
    case kLineTo: case kMoveTo: case kFillRegion:
        return n >= 2;
    case kScaleWindowExt: case kExcludeClipRect: case kIntersectClipRect: case kEllipse: case kRectangle:
    case kSetPixel: case kCreateBrushIndirect:
        return n >= 4;
    case kCreatePenIndirect: return n >= 5;
    case kRoundRect: case kPatBlt: return n >= 6;
    case kArc: case kPie: case kChord: return n >= 8;
    case kCreateFontIndirect: return n >= 9;
    case kPolygon: case kPolyline: return n >= 1 && n >= 1 + 2 * std::size_t{r.w(0)};
    case kPolyPolygon: {
        if (n < 1 || n < 1 + std::size_t{r.w(0)}) return false;
        std::size_t points = 0;
        for (std::size_t i = 0; i < r.w(0); ++i) points += r.w(1 + i);
        return n >= 1 + r.w(0) + 2 * points;
    }
    case kTextOut: return n >= 1 && n >= 1 + text_words(r.w(0)) + 2;
    case kExtTextOut: return ext_text_fits(r);
    case kDibCreatePatternBrush: return n >= 2;
    case kDibBitBlt: return n >= 8 && (n == 9 || holds_dib(r, 8));
    case kDibStretchBlt: return n >= 10 && (n == 11 || holds_dib(r, 10));
    case kStretchDib: return n >= 11 && holds_dib(r, 11);
    case kSetDibToDev: return n >= 9 && holds_dib(r, 9);
    default: return true;  // skipped by its size
    }
}

// Windows-1252 for 0x80..0x9F; other bytes are their Latin-1 code points.
constexpr std::array<char16_t, 32> kCp1252High{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::u16string ansi_text(std::span<const uint8_t> bytes) {
    std::u16string out;
    for (const uint8_t b : bytes) out.push_back(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : static_cast<char16_t>(b));
    return out;
}

class WmfPlayer {
public:
    WmfPlayer(DrawContext& dc, const Rect& window, std::size_t objects)
        : deferred_(dc), dc_(deferred_), window_org_{window.left, window.top}, window_ext_{window.right - window.left, window.bottom - window.top},
          slots_(objects) {}

    void play(const WmfRecord& r);
    void finish();

private:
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

    void add_object(Kind kind, ObjectId id, Rect box = {});
    void select(uint16_t index);
    void remove(uint16_t index);
    void combine_clip(const Rect& rect, ClipMode mode);
    void set_clip_rect(std::optional<Rect> rect);
    void draw_points(const WmfRecord& r, bool closed);
    void draw_poly_polygon(const WmfRecord& r);
    void draw_arc(const WmfRecord& r);
    void draw_round_rect(const WmfRecord& r);
    void draw_polygon(std::vector<Point> points);
    void draw_text(const WmfRecord& r);
    void draw_dib(const WmfRecord& r);
    void fill_region(const WmfRecord& r);
    FontSpec font_of(const WmfRecord& r) const;
    Rect region_box(const WmfRecord& r) const;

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

void WmfPlayer::add_object(Kind kind, ObjectId id, Rect box) {
    // A file that makes more objects than it declared gets more slots, up to
    // what a 16-bit index reaches; beyond that the object is dropped.
    const std::optional<std::size_t> slot = free_slots_.take();
    if (!slot) {
        if (id != 0 && !is_stock_object(id)) dc_.delete_object(id);
        return;
    }
    if (*slot >= slots_.size()) slots_.resize(*slot + 1);
    slots_[*slot] = {kind, id, box};
}

void WmfPlayer::select(uint16_t index) {
    if (index >= slots_.size()) return;
    const Slot& slot = slots_[index];
    if (slot.kind == Kind::region) set_clip_rect(slot.box);
    else if (slot.id != 0) dc_.select_object(slot.id);
}

void WmfPlayer::remove(uint16_t index) {
    if (index >= slots_.size()) return;
    Slot& slot = slots_[index];
    if (slot.kind == Kind::free) return;
    if (slot.id != 0 && !is_stock_object(slot.id)) dc_.delete_object(slot.id);
    slot = {};
    free_slots_.give_back(index);
}

// Regions and clip rectangles are held in logical units.
QRect clip_rect(const Rect& r) { return corner_rect(r.left, r.top, r.right, r.bottom); }

void WmfPlayer::combine_clip(const Rect& rect, ClipMode mode) {
    clip_.combine(clip_rect(rect), mode);
    deferred_.want_clip(clip_);
}

void WmfPlayer::set_clip_rect(std::optional<Rect> rect) {
    if (rect) clip_.combine(clip_rect(*rect), ClipMode::copy);
    else clip_.reset();
    deferred_.want_clip(clip_);
}

void WmfPlayer::draw_points(const WmfRecord& r, bool closed) {
    std::vector<Point> points;
    for (std::size_t i = 0; i < r.w(0); ++i) points.push_back({r.s(1 + 2 * i), r.s(2 + 2 * i)});
    if (closed) draw_polygon(std::move(points));
    else dc_.polyline(points);
}

void WmfPlayer::draw_poly_polygon(const WmfRecord& r) {
    const std::size_t figures = r.w(0);
    std::vector<uint32_t> counts;
    std::vector<Point> points;
    std::size_t at = 1 + figures;
    for (std::size_t f = 0; f < figures; ++f) {
        counts.push_back(r.w(1 + f));
        for (std::size_t i = 0; i < r.w(1 + f); ++i, at += 2) points.push_back({r.s(at), r.s(at + 1)});
    }
    dc_.poly_polygon(points, counts);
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

void WmfPlayer::draw_polygon(std::vector<Point> points) {
    if (points.size() < 2) return;
    const uint32_t count = static_cast<uint32_t>(points.size());
    dc_.poly_polygon(points, std::span<const uint32_t>(&count, 1));
}

// Arcs stay arcs; chords and pies become the polygons they outline,
// flattened in logical units.
void WmfPlayer::draw_arc(const WmfRecord& r) {
    const Rect box = r.rect(4);
    const Point start = r.point(2), end = r.point(0);
    if (r.function == kArc) {
        dc_.arc(box, start, end);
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
    draw_polygon(std::move(points));
}

void WmfPlayer::draw_round_rect(const WmfRecord& r) {
    const Rect b = r.rect(2);
    const int32_t l = std::min(b.left, b.right), t = std::min(b.top, b.bottom);
    const int32_t rt = std::max(b.left, b.right), bt = std::max(b.top, b.bottom);
    const int32_t w = std::min<int32_t>(std::abs(r.s(1)), rt - l), h = std::min<int32_t>(std::abs(r.s(0)), bt - t);
    const Rect corners[] = {{rt - w, t, rt, t + h}, {l, t, l + w, t + h}, {l, bt - h, l + w, bt}, {rt - w, bt - h, rt, bt}};
    std::vector<Point> points;
    for (int i = 0; i < 4; ++i) add_arc_points(points, corners[i], i * std::numbers::pi / 2, std::numbers::pi / 2);
    draw_polygon(std::move(points));
}

FontSpec WmfPlayer::font_of(const WmfRecord& r) const {
    FontSpec font;
    font.height = r.s(0);
    font.width = r.s(1);
    font.escapement = r.s(2);
    font.weight = r.s(4);
    const std::span<const uint8_t> bytes = r.from(5);
    font.italic = bytes.size() > 0 && bytes[0] != 0;
    font.underline = bytes.size() > 1 && bytes[1] != 0;
    font.strike_out = bytes.size() > 2 && bytes[2] != 0;
    font.charset = bytes.size() > 3 ? bytes[3] : 0;
    const std::span<const uint8_t> face = bytes.size() > 8 ? bytes.subspan(8) : std::span<const uint8_t>();
    const std::size_t length = std::find(face.begin(), face.begin() + std::min<std::size_t>(face.size(), kFaceNameBytes), 0) - face.begin();
    font.face = ansi_text(face.first(length));
    return font;
}

void WmfPlayer::draw_text(const WmfRecord& r) {
    TextRun run;
    if (r.function == kTextOut) {
        const std::size_t chars = r.w(0);
        run.text = ansi_text(r.from(1).first(chars));
        run.origin = r.point(1 + text_words(chars));
    } else {
        const std::size_t chars = r.w(2);
        run.origin = r.point(0);
        run.options = r.w(3) & (kTextOpaque | kTextClipped);
        std::size_t at = 4;
        if ((r.w(3) & (kTextOpaque | kTextClipped)) != 0) {
            run.rect = {r.s(4), r.s(5), r.s(6), r.s(7)};
            at = 8;
        }
        run.text = ansi_text(r.from(at).first(chars));
        at += text_words(chars);
        if (r.words() >= at + chars)
            for (std::size_t i = 0; i < chars; ++i) run.dx.push_back(r.s(at + i));
    }
    if (!run.text.empty()) dc_.text_out(run);
}

// Source rectangles of the blits count rows from the top; those of
// stretch_dib (and of StretchDIB and SetDIBitsToDevice) from the bottom.
Box from_top(std::span<const uint8_t> info, int32_t x, int32_t y, int32_t w, int32_t h) {
    const auto height = static_cast<int32_t>(get_le32(info.data() + 8));
    return height < 0 ? Box{x, y, w, h} : Box{x, height - y - h, w, h};
}

void WmfPlayer::draw_dib(const WmfRecord& r) {
    const uint32_t rop = r.u32(0);
    // The forms without a bitmap have a reserved word: a PatBlt.
    if (r.function == kDibBitBlt && r.words() == 9) {
        dc_.pat_blt({r.s(8), r.s(7), r.s(8) + r.s(6), r.s(7) + r.s(5)}, rop);
        return;
    }
    if (r.function == kDibStretchBlt && r.words() == 11) {
        dc_.pat_blt({r.s(10), r.s(9), r.s(10) + r.s(8), r.s(9) + r.s(7)}, rop);
        return;
    }
    // Where the bitmap starts, and its colour usage where the record has one.
    std::size_t at = 8;
    uint16_t usage = 0;
    switch (r.function) {
    case kDibStretchBlt: at = 10; break;
    case kStretchDib: at = 11, usage = r.w(2); break;
    case kSetDibToDev: at = 9, usage = r.w(0); break;
    default: break;
    }
    // Palette indexes have no colours of their own; a bitmap whose table and
    // rows do not add up is left out.
    const auto dib = usage == kDibPalColours ? std::nullopt : split_packed_dib(r.from(at));
    if (!dib) return;
    const auto [info, bits] = *dib;
    switch (r.function) {
    case kDibBitBlt:  // rop, y src, x src, height, width, y dest, x dest
        dc_.stretch_dib({r.s(7), r.s(6), r.s(5), r.s(4)}, from_top(info, r.s(3), r.s(2), r.s(5), r.s(4)), info, bits,
                        rop);
        break;
    case kDibStretchBlt:  // rop, src height, src width, y src, x src, dest height, width, y, x
        dc_.stretch_dib({r.s(9), r.s(8), r.s(7), r.s(6)}, from_top(info, r.s(5), r.s(4), r.s(3), r.s(2)), info, bits,
                        rop);
        break;
    case kStretchDib:  // rop, usage, src height, src width, y src, x src, dest height, width, y, x
        dc_.stretch_dib({r.s(10), r.s(9), r.s(8), r.s(7)}, {r.s(6), r.s(5), r.s(4), r.s(3)}, info, bits, rop);
        break;
    default:  // SETDIBTODEV: usage, scans, start, y, x, height, width, dest y, dest x
        dc_.stretch_dib({r.s(8), r.s(7), r.s(6), r.s(5)}, {r.s(4), r.s(3), r.s(6), r.s(5)}, info, bits, kRopSrcCopy);
        break;
    }
}

Rect WmfPlayer::region_box(const WmfRecord& r) const {
    // Region object: chain, type, count (32), size, scans, max scan, box. A
    // shorter one is an empty region; it still takes its slot.
    if (r.words() < kRegionWords) return {};
    return {r.s(7), r.s(8), r.s(9), r.s(10)};
}

void WmfPlayer::fill_region(const WmfRecord& r) {
    const uint16_t region = r.w(0);
    if (region >= slots_.size() || slots_[region].kind != Kind::region) return;
    ObjectId before = 0;
    if (r.function == kFillRegion) {
        const uint16_t brush = r.w(1);
        if (brush >= slots_.size() || slots_[brush].kind != Kind::brush) return;
        before = dc_.select_object(slots_[brush].id);
    }
    dc_.fill_rect(slots_[region].box);
    if (before != 0) dc_.select_object(before);
}

void WmfPlayer::play(const WmfRecord& r) {
    switch (r.function) {
    case kSetBkMode:
        if (r.w(0) == 1 || r.w(0) == 2) dc_.set_bk_mode(static_cast<BkMode>(r.w(0)));
        break;
    case kSetPolyFillMode:
        if (r.w(0) == 1 || r.w(0) == 2) dc_.set_poly_fill_mode(static_cast<PolyFillMode>(r.w(0)));
        break;
    case kSetStretchBltMode:
        if (r.w(0) >= 1 && r.w(0) <= 4) dc_.set_stretch_mode(static_cast<StretchMode>(r.w(0)));
        break;
    case kSetTextAlign: dc_.set_text_align(r.w(0)); break;
    case kSetTextColor: dc_.set_text_colour(r.colour(0)); break;
    case kSetBkColor: dc_.set_bk_colour(r.colour(0)); break;
    case kSetWindowOrg:
        window_org_ = r.point(0);
        dc_.set_window_org(window_org_);
        break;
    case kOffsetWindowOrg:
        window_org_ = {window_org_.x + r.s(1), window_org_.y + r.s(0)};
        dc_.set_window_org(window_org_);
        break;
    case kSetWindowExt:
        if (r.s(0) != 0 && r.s(1) != 0) {
            window_ext_ = {r.s(1), r.s(0)};
            dc_.set_window_ext(window_ext_);
        }
        break;
    case kScaleWindowExt:  // yDenom, yNum, xDenom, xNum
        if (r.s(0) != 0 && r.s(2) != 0 && r.s(1) != 0 && r.s(3) != 0) {
            window_ext_ = {window_ext_.width * r.s(3) / r.s(2), window_ext_.height * r.s(1) / r.s(0)};
            if (window_ext_.width != 0 && window_ext_.height != 0) dc_.set_window_ext(window_ext_);
        }
        break;
    case kSaveDC:
        saved_.push_back({clip_, window_org_, window_ext_});
        dc_.save_dc();
        break;
    case kRestoreDC: {
        // Negative: back from the last state; positive: the n-th state saved.
        const int32_t n = r.s(0);
        const int64_t back = n < 0 ? -int64_t{n} : static_cast<int64_t>(saved_.size()) - n + 1;
        if (back < 1 || back > static_cast<int64_t>(saved_.size())) break;
        dc_.restore_dc(static_cast<int32_t>(-back));
        const Saved state = saved_[saved_.size() - static_cast<std::size_t>(back)];
        saved_.resize(saved_.size() - static_cast<std::size_t>(back));
        clip_ = state.clip;
        deferred_.want_clip(clip_);
        window_org_ = state.window_org;
        window_ext_ = state.window_ext;
        break;
    }
    case kSelectObject: select(r.w(0)); break;
    case kDeleteObject: remove(r.w(0)); break;
    case kSelectClipRegion: {
        const uint16_t index = r.w(0);
        const bool region = index < slots_.size() && slots_[index].kind == Kind::region;
        set_clip_rect(region ? std::optional<Rect>(slots_[index].box) : std::nullopt);
        break;
    }
    case kIntersectClipRect: combine_clip(r.rect(0), ClipMode::intersect); break;
    case kExcludeClipRect: combine_clip(r.rect(0), ClipMode::subtract); break;
    case kCreatePenIndirect: {
        uint16_t style = r.w(0) & 0x0F;
        if (style > static_cast<uint16_t>(PenStyle::null)) style = static_cast<uint16_t>(PenStyle::solid);
        add_object(Kind::pen, dc_.create_pen(static_cast<PenStyle>(style), r.s(1), r.colour(3)));
        break;
    }
    case kCreateBrushIndirect: {
        const uint16_t style = r.w(0), hatch = r.w(3);
        ObjectId id = 0;
        if (style == 1) id = stock_object(StockObject::null_brush);
        else if (style == 2 && hatch <= static_cast<uint16_t>(HatchStyle::diagcross))
            id = dc_.create_hatch_brush(static_cast<HatchStyle>(hatch), r.colour(1));
        else id = dc_.create_brush(r.colour(1));
        add_object(Kind::brush, id);
        break;
    }
    case kDibCreatePatternBrush: {
        // Old-style patterns and palette-index colours have no colours of
        // their own here: mid grey stands for them.
        const auto dib = r.w(0) == kBrushPattern || r.w(1) == kDibPalColours ? std::nullopt : split_packed_dib(r.from(2));
        add_object(Kind::brush, dib ? dc_.create_pattern_brush(dib->first, dib->second) : dc_.create_brush({128, 128, 128}));
        break;
    }
    case kCreateFontIndirect: add_object(Kind::font, dc_.create_font(font_of(r))); break;
    case kCreateRegion: add_object(Kind::region, 0, region_box(r)); break;
    case kCreatePalette:
    case kCreatePatternBrush: add_object(Kind::other, 0); break;
    case kMoveTo: dc_.move_to(r.point(0)); break;
    case kLineTo: dc_.line_to(r.point(0)); break;
    case kRectangle: {
        const Rect b = r.rect(0);
        draw_polygon({{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}});
        break;
    }
    case kRoundRect: draw_round_rect(r); break;
    case kEllipse: dc_.ellipse(r.rect(0)); break;
    case kArc: case kPie: case kChord: draw_arc(r); break;
    case kSetPixel: dc_.set_pixel(r.point(2), r.colour(0)); break;
    case kPatBlt: dc_.pat_blt({r.s(5), r.s(4), r.s(5) + r.s(3), r.s(4) + r.s(2)}, r.u32(0)); break;
    case kPolygon: draw_points(r, true); break;
    case kPolyline: draw_points(r, false); break;
    case kPolyPolygon: draw_poly_polygon(r); break;
    case kTextOut: case kExtTextOut: draw_text(r); break;
    case kDibBitBlt: case kDibStretchBlt: case kStretchDib: case kSetDibToDev: draw_dib(r); break;
    case kFillRegion: case kPaintRegion: fill_region(r); break;
    default: break;
    }
}

void WmfPlayer::finish() {
    for (std::size_t i = 0; i < slots_.size(); ++i) remove(static_cast<uint16_t>(i));
}

}  // namespace

WmfStatus check_wmf(std::span<const uint8_t> records) {
    return walk(records, [](const WmfRecord& r) { return check_record(r); }) ? WmfStatus::ok : WmfStatus::malformed;
}

WmfStatus play_wmf(std::span<const uint8_t> records, DrawContext& dc, const Rect& window) {
    if (check_wmf(records) != WmfStatus::ok) return WmfStatus::malformed;
    WmfPlayer player(dc, window, get_le16(records.data() + 10));
    walk(records, [&](const WmfRecord& r) {
        player.play(r);
        return true;
    });
    player.finish();
    return WmfStatus::ok;
}

std::optional<std::vector<uint8_t>> wmf_to_emf(std::span<const uint8_t> records, const Rect& box) {
    const int32_t width = box.right - box.left, height = box.bottom - box.top;
    if (width <= 0 || height <= 0) return std::nullopt;
    EmfRecorder recorder(width, height);
    // The window (the box, unless the records set their own) onto the frame.
    recorder.set_map_mode(MapMode::anisotropic);
    recorder.set_window_org({box.left, box.top});
    recorder.set_window_ext({width, height});
    recorder.set_viewport_org({0, 0});
    recorder.set_viewport_ext({width, height});
    if (play_wmf(records, recorder, box) != WmfStatus::ok) return std::nullopt;
    return recorder.finish();
}

}  // namespace quelix
