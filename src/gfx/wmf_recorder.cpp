/*
 * Encodes DrawContext calls as Windows metafile records held in one byte buffer. The constructor
 * reserves the header bytes and writes the mapping records, and each drawing call turns its
 * arguments into 16-bit words passed to add_record. That function appends the size, function,
 * words and padded data, and tracks the largest record. Objects take slots from free_slots_ and
 * are identified as slot + 1. Stock objects are created when first selected and cached in stock_,
 * so delete_object leaves them alone. finish must come last: it appends the end record, fills in
 * the reserved header and moves the bytes out.
 */
#include "gfx/wmf_recorder.h"

#include "core/byte_order.h"
#include "gfx/emf_player.h"
#include "gfx/pen_width.h"
#include "gfx/wmf_records.h"

#include <algorithm>
#include <utility>

namespace quelix {
namespace {

using namespace wmf;

// Map mode 8 lets the window extent scale freely onto whatever viewport the placeable header's box
// gives.
constexpr uint16_t kMapAnisotropic = 8;
// Polylines longer than this are written as several records.
constexpr std::size_t kMaxPointsPerRecord = 8000;

// Coordinates beyond 16 bits are held at the edge.
uint16_t c16(int32_t v) { return static_cast<uint16_t>(static_cast<int16_t>(std::clamp(v, -32768, 32767))); }
// Colour references and raster operations are 32-bit, so they are written as two words, low word
// first.
uint16_t lo(uint32_t v) { return static_cast<uint16_t>(v); }
uint16_t hi(uint32_t v) { return static_cast<uint16_t>(v >> 16); }

// Little-endian: 0x1234 is written as 34 12.
void put_u16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Latin-1 for a font name or a text; other characters become "?".
std::vector<uint8_t> narrow(std::u16string_view text) {
    std::vector<uint8_t> out;
    // Each UTF-16 unit gives one byte, so a surrogate pair becomes two "?" and the output length
    // always equals the input length.
    for (const char16_t c : text) out.push_back(c < 0x100 ? static_cast<uint8_t>(c) : '?');
    return out;
}

}  // namespace

// The zeroed header bytes are placeholders that finish overwrites. Record parameters are stored in
// reverse order, so a 640 x 480 window is written as the words 480, 640.
WmfRecorder::WmfRecorder(int32_t width, int32_t height) {
    bytes_.assign(kHeaderBytes, 0);
    add_record(kSetMapMode, {kMapAnisotropic});
    add_record(kSetWindowOrg, {0, 0});
    add_record(kSetWindowExt, {c16(height), c16(width)});
}

// The size in words is 3 (the 4-byte size plus the function) plus the words plus the data rounded
// up. For example, 2 words and 5 data bytes give 3 + 2 + 3 = 8 words, which is 16 bytes including
// one pad byte.
void WmfRecorder::add_record(uint16_t function, std::initializer_list<uint16_t> words, std::span<const uint8_t> data) {
    const std::size_t data_words = (data.size() + 1) / 2;
    const auto size = static_cast<uint32_t>(3 + words.size() + data_words);
    const std::size_t at = bytes_.size();
    bytes_.resize(at + 4);
    put_le32(bytes_.data() + at, size);
    put_u16(bytes_, function);
    for (const uint16_t w : words) put_u16(bytes_, w);
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    if (data.size() % 2 != 0) bytes_.push_back(0);
    // This becomes the header's largest-record field.
    max_record_words_ = std::max(max_record_words_, size);
}

// When no slot is free, 0 is returned and no record is written. Ids start at 1 so that 0 can mean
// failure.
ObjectId WmfRecorder::add_object(Kind kind, uint16_t function, std::initializer_list<uint16_t> words,
                                 std::span<const uint8_t> data) {
    const std::optional<std::size_t> slot = free_slots_.take();
    if (!slot) return 0;
    if (*slot >= slots_.size()) slots_.resize(*slot + 1, Kind::free);
    slots_[*slot] = kind;
    add_record(function, words, data);
    return static_cast<ObjectId>(*slot + 1);
}

// The words are the style, the width, a zero second width coordinate, and the colour reference.
ObjectId WmfRecorder::create_pen(PenStyle style, int32_t width, Colour colour) {
    const uint32_t ref = colour_ref(colour);
    // One-pixel pens as width 0, cosmetic, as in our EMF.
    return add_object(Kind::pen, kCreatePenIndirect,
                      {static_cast<uint16_t>(style), c16(cosmetic_width(width)), 0, lo(ref), hi(ref)});
}

// Brush style 0 is solid, and its hatch word is unused.
ObjectId WmfRecorder::create_brush(Colour colour) {
    const uint32_t ref = colour_ref(colour);
    return add_object(Kind::brush, kCreateBrushIndirect, {0, lo(ref), hi(ref), 0});
}

ObjectId WmfRecorder::create_hatch_brush(HatchStyle style, Colour colour) {
    const uint32_t ref = colour_ref(colour);
    // Style 2 is hatched, with the hatch style in the last word.
    return add_object(Kind::brush, kCreateBrushIndirect, {2, lo(ref), hi(ref), static_cast<uint16_t>(style)});
}

// The info and bits are sent as one packed DIB. The second word is written as 0.
ObjectId WmfRecorder::create_pattern_brush(std::span<const uint8_t> info, std::span<const uint8_t> bits) {
    std::vector<uint8_t> dib(info.begin(), info.end());
    dib.insert(dib.end(), bits.begin(), bits.end());
    return add_object(Kind::brush, kDibCreatePatternBrush, {kBrushDibPattern, 0}, dib);
}

// The orientation repeats the escapement. Four zero bytes follow the charset. The face is cut or
// zero-padded to 31 bytes and then terminated, so "Arial" becomes 5 bytes, 26 zeros and a final
// NUL.
ObjectId WmfRecorder::create_font(const FontSpec& font) {
    std::vector<uint8_t> tail{font.italic ? uint8_t{1} : uint8_t{0}, font.underline ? uint8_t{1} : uint8_t{0},
                              font.strike_out ? uint8_t{1} : uint8_t{0}, font.charset, 0, 0, 0, 0};
    std::vector<uint8_t> face = narrow(font.face);
    face.resize(kFaceNameBytes - 1);
    face.push_back(0);
    tail.insert(tail.end(), face.begin(), face.end());
    return add_object(Kind::font, kCreateFontIndirect,
                      {c16(font.height), c16(font.width), c16(font.escapement), c16(font.escapement), c16(font.weight)},
                      tail);
}

// Indexes beyond null_pen, such as stock fonts, give 0. Every other index up to null_pen that is
// not named below becomes a grey brush with its level taken from kGrey, so index 2 gives 128, 128,
// 128. A failed creation caches 0, so it is not retried.
ObjectId WmfRecorder::stock(ObjectId id) {
    const uint32_t index = id & ~kStockObjectFlag;
    if (index > static_cast<uint32_t>(StockObject::null_pen)) return 0;
    if (stock_.size() <= index) stock_.resize(index + 1);
    if (stock_[index]) return *stock_[index];
    static constexpr uint8_t kGrey[] = {255, 192, 128, 64, 0};
    ObjectId made = 0;
    switch (static_cast<StockObject>(index)) {
    case StockObject::null_brush: made = add_object(Kind::brush, kCreateBrushIndirect, {1, 0, 0, 0}); break;
    case StockObject::white_pen: made = create_pen(PenStyle::solid, 0, kWhite); break;
    case StockObject::black_pen: made = create_pen(PenStyle::solid, 0, kBlack); break;
    case StockObject::null_pen: made = create_pen(PenStyle::null, 0, kBlack); break;
    default: {
        const uint8_t g = kGrey[index];
        made = create_brush({g, g, g});
        break;
    }
    }
    stock_[index] = made;
    return made;
}

// A stock id is resolved to the object made for it. Regions and free slots are refused. The return
// value is the caller's previous id of the same kind, which stays unresolved (pen → selected_[0],
// brush → [1], font → [2]).
ObjectId WmfRecorder::select_object(ObjectId id) {
    const ObjectId own = is_stock_object(id) ? stock(id) : id;
    if (own == 0 || own > slots_.size()) return 0;
    const Kind kind = slots_[own - 1];
    if (kind == Kind::free || kind == Kind::region) return 0;
    add_record(kSelectObject, {static_cast<uint16_t>(own - 1)});
    return std::exchange(selected_[static_cast<int>(kind) - 1], id);
}

void WmfRecorder::delete_object(ObjectId id) {
    if (is_stock_object(id) || id == 0 || id > slots_.size() || slots_[id - 1] == Kind::free) return;
    // Objects made for stock ids stay alive because later selects reuse them.
    if (std::find(stock_.begin(), stock_.end(), std::optional<ObjectId>(id)) != stock_.end()) return;
    add_record(kDeleteObject, {static_cast<uint16_t>(id - 1)});
    slots_[id - 1] = Kind::free;
    // The slot can be handed to the next object created.
    free_slots_.give_back(id - 1);
}

// Reverse parameter order: y is written before x.
void WmfRecorder::move_to(Point p) { add_record(kMoveTo, {c16(p.y), c16(p.x)}); }
void WmfRecorder::line_to(Point p) { add_record(kLineTo, {c16(p.y), c16(p.x)}); }

void WmfRecorder::arc(const Rect& box, Point start, Point end) {
    add_record(kArc, {c16(end.y), c16(end.x), c16(start.y), c16(start.x), c16(box.bottom), c16(box.right), c16(box.top),
                      c16(box.left)});
}

void WmfRecorder::ellipse(const Rect& box) {
    add_record(kEllipse, {c16(box.bottom), c16(box.right), c16(box.top), c16(box.left)});
}

void WmfRecorder::set_pixel(Point p, Colour colour) {
    const uint32_t ref = colour_ref(colour);
    add_record(kSetPixel, {lo(ref), hi(ref), c16(p.y), c16(p.x)});
}

// Paints the rectangle with the selected brush.
void WmfRecorder::fill_rect(const Rect& rect) { pat_blt(rect, kRopPatCopy); }

// Corners become a size: 10,20 to 110,70 gives width 100 and height 50.
void WmfRecorder::pat_blt(const Rect& rect, uint32_t rop) {
    add_record(kPatBlt, {lo(rop), hi(rop), c16(rect.bottom - rect.top), c16(rect.right - rect.left), c16(rect.top),
                         c16(rect.left)});
}

void WmfRecorder::set_text_colour(Colour colour) {
    const uint32_t ref = colour_ref(colour);
    add_record(kSetTextColor, {lo(ref), hi(ref)});
}

void WmfRecorder::set_bk_colour(Colour colour) {
    const uint32_t ref = colour_ref(colour);
    add_record(kSetBkColor, {lo(ref), hi(ref)});
}

void WmfRecorder::set_bk_mode(BkMode mode) { add_record(kSetBkMode, {static_cast<uint16_t>(mode)}); }
// Only the low word of the alignment is kept.
void WmfRecorder::set_text_align(uint32_t align) { add_record(kSetTextAlign, {lo(align)}); }
void WmfRecorder::set_stretch_mode(StretchMode mode) { add_record(kSetStretchBltMode, {static_cast<uint16_t>(mode)}); }
void WmfRecorder::set_poly_fill_mode(PolyFillMode mode) { add_record(kSetPolyFillMode, {static_cast<uint16_t>(mode)}); }

// The word after the raster operation is written 0. Source and destination each follow in reverse
// order.
void WmfRecorder::stretch_dib(const Box& dest, const Box& source, std::span<const uint8_t> info,
                              std::span<const uint8_t> bits, uint32_t rop) {
    std::vector<uint8_t> dib(info.begin(), info.end());
    dib.insert(dib.end(), bits.begin(), bits.end());
    add_record(kStretchDib,
               {lo(rop), hi(rop), 0, c16(source.height), c16(source.width), c16(source.y), c16(source.x),
                c16(dest.height), c16(dest.width), c16(dest.y), c16(dest.x)},
               dib);
}

// Pieces step by 7999 points so that each one starts where the last ended. For 20000 points, the
// pieces start at 0, 7999 and 15998, holding 8000, 8000 and 4002 points. Fewer than two points
// write nothing. Point arrays keep x before y.
void WmfRecorder::polyline(std::span<const Point> points) {
    // Long lines go out in pieces that share their end points.
    for (std::size_t at = 0; at + 1 < points.size(); at += kMaxPointsPerRecord - 1) {
        const std::span<const Point> piece = points.subspan(at, std::min(kMaxPointsPerRecord, points.size() - at));
        std::vector<uint8_t> data;
        for (const Point& p : piece) {
            put_u16(data, c16(p.x));
            put_u16(data, c16(p.y));
        }
        add_record(kPolyline, {static_cast<uint16_t>(piece.size())}, data);
    }
}

// Nothing is drawn unless the counts are non-empty and sum to the number of points.
void WmfRecorder::poly_polygon(std::span<const Point> points, std::span<const uint32_t> counts) {
    uint64_t total = 0;
    for (const uint32_t count : counts) total += count;
    if (counts.empty() || total != points.size()) return;
    const bool fits = counts.size() <= 0xFFFF && std::all_of(counts.begin(), counts.end(), [](uint32_t c) { return c <= 0xFFFF; });
    // A single ring becomes a polygon record; its count passed the 16-bit check, so the point
    // count fits.
    if (counts.size() == 1 && fits) {
        std::vector<uint8_t> data;
        for (const Point& p : points) {
            put_u16(data, c16(p.x));
            put_u16(data, c16(p.y));
        }
        add_record(kPolygon, {static_cast<uint16_t>(points.size())}, data);
        return;
    }
    // Several rings whose counts exceed 16 bits are dropped.
    if (!fits) return;
    std::vector<uint8_t> data;
    for (const uint32_t count : counts) put_u16(data, static_cast<uint16_t>(count));
    for (const Point& p : points) {
        put_u16(data, c16(p.x));
        put_u16(data, c16(p.y));
    }
    add_record(kPolyPolygon, {static_cast<uint16_t>(counts.size())}, data);
}

// The text must be 1 to 0x7FFF bytes after narrowing. The rectangle is written only when opaque or
// clipped is set. The string is padded to an even length. Advances are written only when there is
// one per character, and narrowing keeps the byte count equal to that.
void WmfRecorder::text_out(const TextRun& run) {
    // Glyph numbers do not fit the format's 8-bit text.
    if ((run.options & kTextGlyphIndex) != 0) return;
    const std::vector<uint8_t> text = narrow(run.text);
    if (text.empty() || text.size() > 0x7FFF) return;
    std::vector<uint8_t> data;
    const bool with_rect = (run.options & (kTextOpaque | kTextClipped)) != 0;
    if (with_rect)
        for (const int32_t v : {run.rect.left, run.rect.top, run.rect.right, run.rect.bottom}) put_u16(data, c16(v));
    data.insert(data.end(), text.begin(), text.end());
    if (data.size() % 2 != 0) data.push_back(0);
    if (run.dx.size() == run.text.size())
        for (const int32_t advance : run.dx) put_u16(data, c16(advance));
    add_record(kExtTextOut, {c16(run.origin.y), c16(run.origin.x), static_cast<uint16_t>(text.size()),
                             static_cast<uint16_t>(run.options & (kTextOpaque | kTextClipped))},
               data);
}

void WmfRecorder::save_dc() { add_record(kSaveDC, {}); }

// The relative level is clamped to 16 bits, so it can be negative.
void WmfRecorder::restore_dc(int32_t relative) { add_record(kRestoreDC, {c16(relative)}); }

// The first call creates a region spanning every 16-bit coordinate and caches its id. Each call
// selects that region to reset clipping, then intersects with the bounding box of all points. For
// points (5,7), (20,3) and (12,30), that gives left 5, top 3, right 20, bottom 30. With no points,
// clipping stays unlimited.
void WmfRecorder::set_clip(std::span<const Point> points, std::span<const uint32_t> counts) {
    if (!everything_) {
        // [MS-WMF] 2.2.1.5 Region: one scan of one rectangle over all coordinates.
        // nextInChain, ObjectType 6, ObjectCount, RegionSize 34, ScanCount 1,
        // maxScan 2, the box; then the scan: count, top, bottom, left, right, count.
        everything_ = add_object(Kind::region, kCreateRegion,
                                 {0, 6, 0, 0, 34, 1, 2, 0x8000, 0x8000, 0x7FFF, 0x7FFF, 2, 0x8000, 0x7FFF, 0x8000,
                                  0x7FFF, 2});
    }
    // A cached 0 means the region could not be made; no clipping is written, and creation is not
    // retried.
    if (*everything_ == 0) return;
    add_record(kSelectClipRegion, {static_cast<uint16_t>(*everything_ - 1)});
    if (counts.empty() || points.empty()) return;
    const auto [min_x, max_x] = std::minmax_element(points.begin(), points.end(), [](Point a, Point b) { return a.x < b.x; });
    const auto [min_y, max_y] = std::minmax_element(points.begin(), points.end(), [](Point a, Point b) { return a.y < b.y; });
    add_record(kIntersectClipRect, {c16(max_y->y), c16(max_x->x), c16(min_y->y), c16(min_x->x)});
}

// The end record is appended first so that the size counts it. Every record has an even length, so
// bytes / 2 is exact. The object count is one more than the highest slot ever used. bytes_ is
// moved out, so call this once.
std::vector<uint8_t> WmfRecorder::finish() {
    add_record(kEof, {});
    uint8_t* h = bytes_.data();
    put_le16(h, 1);  // in memory
    put_le16(h + 2, kHeaderWords);
    put_le16(h + 4, kVersion3);
    put_le32(h + 6, static_cast<uint32_t>(bytes_.size() / 2));
    put_le16(h + 10, static_cast<uint16_t>(slots_.size()));
    put_le32(h + 12, max_record_words_);
    put_le16(h + 16, 0);
    return std::move(bytes_);
}

// If the enhanced metafile is refused, the partial recording is discarded.
std::optional<std::vector<uint8_t>> emf_to_wmf(std::span<const uint8_t> emf, int32_t width, int32_t height) {
    WmfRecorder recorder(width, height);
    if (play_emf(emf, recorder, {0, 0, width, height}) != EmfStatus::ok) return std::nullopt;
    return recorder.finish();
}

}  // namespace quelix
