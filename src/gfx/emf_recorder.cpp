/*
 * Builds an EMF picture in memory as drawing calls arrive: each call appends one record to a byte
 * buffer, while object handles, the selected pen, brush and font, the mapping and the device-space
 * bounds of what is drawn are tracked beside it. start writes a header whose frame is fixed from
 * the size given. finish appends the end-of-file record, fills in the header's bounds, byte size,
 * record count and handle count, hands back the bytes and starts afresh. Handles come from a pool
 * of free slots, and deleting an object returns its slot to the pool.
 */
#include "gfx/emf_recorder.h"

#include "core/byte_order.h"
#include "gfx/emf_records.h"
#include "gfx/pen_width.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

namespace quelix {
namespace {

// This is the highest handle index. The header's 16-bit handle count is one past the highest index
// used, so it still fits.
constexpr uint32_t kMaxHandles = 0xFFFE;

// A signed coordinate is written as its two's-complement bit pattern, so -1 becomes 0xFFFFFFFF.
uint32_t u(int32_t v) { return static_cast<uint32_t>(v); }

void put_words(std::vector<uint8_t>& out, std::initializer_list<uint32_t> words) {
    // Each word goes out little-endian, and the buffer grows four bytes at a time.
    for (uint32_t w : words) {
        const std::size_t at = out.size();
        out.resize(at + 4);
        put_le32(out.data() + at, w);
    }
}

// Pads with zeros up to the next multiple of four, so 13 bytes become 16, keeping every record
// 4-byte aligned.
void pad_to_4(std::vector<uint8_t>& out) { out.resize((out.size() + 3) & ~std::size_t{3}, 0); }

// Room for a record of `size` bytes and the small records that usually
// follow it, growing at least geometrically: a large bitmap is copied once,
// not again by the end-of-file record after it.
void reserve_record(std::vector<uint8_t>& out, std::size_t size) {
    constexpr std::size_t kFollowingRecords = 4096;
    const std::size_t needed = out.size() + size + kFollowingRecords;
    // Doubling when the need is smaller keeps repeated growth amortised. At a 1 MB capacity, a 100
    // KB bitmap reserves 2 MB, while a 3 MB bitmap reserves exactly its need plus 4096 bytes.
    if (needed > out.capacity()) out.reserve(std::max(needed, 2 * out.capacity()));
}

}  // namespace

// Width and height are in reference-device pixels. The header is written at once, so drawing calls
// can follow straight away.
EmfRecorder::EmfRecorder(int32_t width, int32_t height) : width_(width), height_(height) { start(); }

void EmfRecorder::start() {
    const DeviceMetrics& ref = kReferenceDevice;
    // The frame in 0.01 mm: width x height pixels of the reference device,
    // rounded up so that a reader converting back to pixels and truncating
    // (as loading does) gets width x height again.
    const auto hundredths = [](int32_t pixels, int32_t mm, int32_t px) {
        // Ceiling division done in 64 bits, so large sizes do not overflow. For example, 1000 px
        // on a device of 360 mm over 1366 px is 26354.3, written as 26355.
        return static_cast<int32_t>((int64_t{mm} * pixels * 100 + px - 1) / px);
    };
    const int32_t frame_right = hundredths(width_, ref.width_mm, ref.width_px);
    const int32_t frame_bottom = hundredths(height_, ref.height_mm, ref.height_px);
    // The header starts zeroed. Bounds, byte size, record count and handle count are left for
    // finish to fill in.
    bytes_.assign(emf::kHeaderSize, 0);
    uint8_t* h = bytes_.data();
    put_le32(h, emf::kHeader);
    put_le32(h + 4, emf::kHeaderSize);
    put_le32(h + emf::kHeaderFrame + 8, u(frame_right));
    put_le32(h + emf::kHeaderFrame + 12, u(frame_bottom));
    put_le32(h + emf::kHeaderSignature, emf::kSignature);
    put_le32(h + 44, emf::kVersion);
    put_le32(h + emf::kHeaderDevice, u(ref.width_px));
    put_le32(h + emf::kHeaderDevice + 4, u(ref.height_px));
    put_le32(h + emf::kHeaderMillimetres, u(ref.width_mm));
    put_le32(h + emf::kHeaderMillimetres + 4, u(ref.height_mm));
    put_le32(h + 100, u(ref.width_mm * 1000));  // micrometres
    put_le32(h + 104, u(ref.height_mm * 1000));
    // The header counts as the first record.
    records_ = 1;
    // Slot 0 stays reserved because allocate returns 0 to mean failure. The pool therefore starts
    // at 1, and the handle count starts at 1 to cover slot 0.
    handles_.assign(1, Kind::free);
    free_handles_ = FreeSlots(1, kMaxHandles + 1);  // the header counts handles in 16 bits
    handle_count_ = 1;
    // These match the defaults of a fresh GDI device context (black pen, white brush, alternate
    // fill), so the first select_object returns a real previous selection.
    pen_ = stock_object(StockObject::black_pen);
    brush_ = stock_object(StockObject::white_brush);
    font_ = 0;
    fill_mode_ = PolyFillMode::alternate;
    saved_.clear();
    mapping_ = Mapping();
    position_ = {};
    has_bounds_ = false;
    // Right below left marks that nothing has been drawn yet; finish writes this rectangle
    // unchanged in that case.
    bounds_ = {0, 0, -1, -1};
}

void EmfRecorder::add_record(uint32_t type, std::initializer_list<uint32_t> words) {
    // The size counts the 8-byte type and size words plus 4 bytes per parameter.
    put_words(bytes_, {type, static_cast<uint32_t>(8 + 4 * words.size())});
    put_words(bytes_, words);
    ++records_;
}

void EmfRecorder::add_record(uint32_t type, std::initializer_list<uint32_t> words, std::span<const uint8_t> data) {
    // The data is padded to four bytes and the padding is counted in the size; 3 words and 5 data
    // bytes give 8+12+8 = 28.
    const std::size_t size = 8 + 4 * words.size() + ((data.size() + 3) & ~std::size_t{3});
    put_words(bytes_, {type, static_cast<uint32_t>(size)});
    put_words(bytes_, words);
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    pad_to_4(bytes_);
    ++records_;
}

ObjectId EmfRecorder::allocate(Kind kind) {
    const std::optional<std::size_t> slot = free_handles_.take();
    // When no slot is free the call returns 0, and the create functions then write no record.
    if (!slot) return 0;
    const auto index = static_cast<uint32_t>(*slot);
    // The kind table grows on demand. handle_count_ keeps one past the highest index ever taken
    // and does not shrink on delete, since the header needs the table size a player must provide.
    if (index >= handles_.size()) handles_.resize(index + 1, Kind::free);
    handles_[index] = kind;
    handle_count_ = std::max(handle_count_, index + 1);
    return index;
}

void EmfRecorder::add_bounds(Point logical) {
    // Bounds are kept in device units, so each logical point goes through the current mapping and
    // is rounded to the nearest pixel. The first point sets all four edges.
    const PointF d = mapping_.to_device({static_cast<double>(logical.x), static_cast<double>(logical.y)});
    const auto x = static_cast<int32_t>(std::lround(d.x));
    const auto y = static_cast<int32_t>(std::lround(d.y));
    if (!has_bounds_) {
        bounds_ = {x, y, x, y};
        has_bounds_ = true;
        return;
    }
    bounds_ = {std::min(bounds_.left, x), std::min(bounds_.top, y), std::max(bounds_.right, x),
               std::max(bounds_.bottom, y)};
}

Rect EmfRecorder::device_rect(const Rect& logical) const {
    // The mapping may flip an axis, so both corners are mapped separately and min/max put left and
    // top first.
    const PointF a = mapping_.to_device({static_cast<double>(logical.left), static_cast<double>(logical.top)});
    const PointF b = mapping_.to_device({static_cast<double>(logical.right), static_cast<double>(logical.bottom)});
    return {static_cast<int32_t>(std::lround(std::min(a.x, b.x))), static_cast<int32_t>(std::lround(std::min(a.y, b.y))),
            static_cast<int32_t>(std::lround(std::max(a.x, b.x))), static_cast<int32_t>(std::lround(std::max(a.y, b.y)))};
}

ObjectId EmfRecorder::create_pen(PenStyle style, int32_t width, Colour colour) {
    const ObjectId id = allocate(Kind::pen);
    // The fourth word is the y width of the pen's width point, which is not used, so it is written
    // as 0.
    if (id != 0)
        add_record(emf::kCreatePen, {id, static_cast<uint32_t>(style), u(cosmetic_width(width)), 0, colour_ref(colour)});
    return id;
}

ObjectId EmfRecorder::create_brush(Colour colour) {
    const ObjectId id = allocate(Kind::brush);
    // The last word is the hatch, which a solid brush does not use.
    if (id != 0) add_record(emf::kCreateBrushIndirect, {id, emf::kBrushSolid, colour_ref(colour), 0});
    return id;
}

EmfRecorder::Kind EmfRecorder::kind_of(ObjectId id) const {
    if (is_stock_object(id)) {
        // Stock ids carry a flag bit. Indices above null_pen are neither pens nor brushes and
        // count as free; those from white_pen to null_pen are pens, and those below are brushes.
        const uint32_t stock = id & ~kStockObjectFlag;
        if (stock > static_cast<uint32_t>(StockObject::null_pen)) return Kind::free;
        return stock >= static_cast<uint32_t>(StockObject::white_pen) ? Kind::pen : Kind::brush;
    }
    // Ids beyond the table were never allocated.
    return id < handles_.size() ? handles_[id] : Kind::free;
}

ObjectId EmfRecorder::select_object(ObjectId id) {
    const Kind kind = kind_of(id);
    if (kind == Kind::free) return 0;  // not an object of ours: GDI fails the call
    add_record(emf::kSelectObject, {id});
    // A kind that is neither pen nor brush is taken as a font. The slot's previous id is returned,
    // as GDI returns the previous selection.
    ObjectId& slot = kind == Kind::pen ? pen_ : kind == Kind::brush ? brush_ : font_;
    return std::exchange(slot, id);
}

void EmfRecorder::delete_object(ObjectId id) {
    // Stock objects, slot 0 and slots already free write nothing, so deleting an object twice
    // records one DeleteObject.
    if (is_stock_object(id) || id == 0 || id >= handles_.size() || handles_[id] == Kind::free) return;
    add_record(emf::kDeleteObject, {id});
    handles_[id] = Kind::free;
    free_handles_.give_back(id);
}

void EmfRecorder::move_to(Point p) {
    // Moving draws nothing and adds no bounds; line_to adds both ends of the segment.
    add_record(emf::kMoveToEx, {u(p.x), u(p.y)});
    position_ = p;
}

void EmfRecorder::line_to(Point p) {
    add_record(emf::kLineTo, {u(p.x), u(p.y)});
    add_bounds(position_);
    add_bounds(p);
    position_ = p;
}

void EmfRecorder::arc(const Rect& box, Point start, Point end) {
    add_record(emf::kArc, {u(box.left), u(box.top), u(box.right), u(box.bottom), u(start.x), u(start.y), u(end.x), u(end.y)});
    // The whole bounding box is counted, not only the arc's own extent.
    add_bounds({box.left, box.top});
    add_bounds({box.right, box.bottom});
}

void EmfRecorder::ellipse(const Rect& box) {
    add_record(emf::kEllipse, {u(box.left), u(box.top), u(box.right), u(box.bottom)});
    add_bounds({box.left, box.top});
    add_bounds({box.right, box.bottom});
}

void EmfRecorder::set_pixel(Point p, Colour colour) {
    add_record(emf::kSetPixelV, {u(p.x), u(p.y), colour_ref(colour)});
    add_bounds(p);
}

void EmfRecorder::fill_rect(const Rect& rect) { pat_blt(rect, kRopPatCopy); }

void EmfRecorder::pat_blt(const Rect& rect, uint32_t rop) {
    const Rect d = device_rect(rect);
    // [MS-EMF] 2.3.1.2 EMR_BITBLT without a source: a PatBlt with the brush.
    const uint32_t one = std::bit_cast<uint32_t>(1.0f);
    // The record's device bounds are inclusive, hence the -1 on right and bottom. A device
    // rectangle 0,0..10,10 is written as 0,0..9,9. The bits of 1.0f fill eM11 and eM22 of an
    // identity source transform, and every other source field is zero.
    put_words(bytes_, {emf::kBitBlt, emf::kBitBltSize, u(d.left), u(d.top), u(d.right - 1), u(d.bottom - 1),
                       u(rect.left), u(rect.top), u(rect.right - rect.left), u(rect.bottom - rect.top), rop,
                       0, 0, one, 0, 0, one, 0, 0, 0, emf::kDibRgbColours, 0, 0, 0, 0});
    ++records_;
    // Bounds take the last pixel inside the rectangle, so a right edge of 10 counts up to 9.
    add_bounds({rect.left, rect.top});
    add_bounds({rect.right - 1, rect.bottom - 1});
}

// These state records take a single word and add no bounds, and the recorder keeps no copy of
// these values.
void EmfRecorder::set_text_colour(Colour colour) { add_record(emf::kSetTextColor, {colour_ref(colour)}); }
void EmfRecorder::set_bk_mode(BkMode mode) { add_record(emf::kSetBkMode, {static_cast<uint32_t>(mode)}); }
void EmfRecorder::set_text_align(uint32_t align) { add_record(emf::kSetTextAlign, {align}); }
void EmfRecorder::set_stretch_mode(StretchMode mode) { add_record(emf::kSetStretchBltMode, {static_cast<uint32_t>(mode)}); }

void EmfRecorder::stretch_dib(const Box& dest, const Box& source, std::span<const uint8_t> info,
                              std::span<const uint8_t> bits, uint32_t rop) {
    // Both blocks are padded to four bytes, and offsets count from the record start, so the bits
    // begin at off_info plus the padded info size. The sizes written are the unpadded ones.
    const uint32_t info_size = static_cast<uint32_t>((info.size() + 3) & ~std::size_t{3});
    const uint32_t bits_size = static_cast<uint32_t>((bits.size() + 3) & ~std::size_t{3});
    const uint32_t off_info = emf::kStretchDIBitsSize;
    const uint32_t off_bits = off_info + info_size;
    const Rect d = device_rect({dest.x, dest.y, dest.x + dest.width, dest.y + dest.height});
    // Space for the whole record is reserved before its first word is written.
    reserve_record(bytes_, off_bits + bits_size);
    put_words(bytes_, {emf::kStretchDIBits, off_bits + bits_size, u(d.left), u(d.top), u(d.right - 1),
                       u(d.bottom - 1), u(dest.x), u(dest.y), u(source.x), u(source.y), u(source.width),
                       u(source.height), off_info, static_cast<uint32_t>(info.size()), off_bits,
                       static_cast<uint32_t>(bits.size()), emf::kDibRgbColours, rop, u(dest.width),
                       u(dest.height)});
    bytes_.insert(bytes_.end(), info.begin(), info.end());
    pad_to_4(bytes_);
    bytes_.insert(bytes_.end(), bits.begin(), bits.end());
    pad_to_4(bytes_);
    ++records_;
    add_bounds({dest.x, dest.y});
    // The far corner is the last pixel inside the destination, one step back toward the origin.
    // With x 10, width 5 ends at 14, and width -5 ends at 6.
    add_bounds({dest.x + dest.width - (dest.width > 0 ? 1 : -1), dest.y + dest.height - (dest.height > 0 ? 1 : -1)});
}

void EmfRecorder::set_map_mode(MapMode mode) {
    // Each mapping call both records the change and updates mapping_, so later bounds follow the
    // same mapping a player applies to these coordinates.
    add_record(emf::kSetMapMode, {static_cast<uint32_t>(mode)});
    mapping_.set_map_mode(mode);
}

void EmfRecorder::set_window_org(Point origin) {
    add_record(emf::kSetWindowOrgEx, {u(origin.x), u(origin.y)});
    mapping_.set_window_org(origin);
}

void EmfRecorder::set_window_ext(Size extent) {
    add_record(emf::kSetWindowExtEx, {u(extent.width), u(extent.height)});
    mapping_.set_window_ext(extent);
}

void EmfRecorder::set_viewport_org(Point origin) {
    add_record(emf::kSetViewportOrgEx, {u(origin.x), u(origin.y)});
    mapping_.set_viewport_org(origin);
}

void EmfRecorder::set_viewport_ext(Size extent) {
    add_record(emf::kSetViewportExtEx, {u(extent.width), u(extent.height)});
    mapping_.set_viewport_ext(extent);
}

std::vector<uint8_t> EmfRecorder::finish() {
    // [MS-EMF] 2.3.4.1 EMR_EOF: no palette; offPalEntries 16; SizeLast.
    put_words(bytes_, {emf::kEof, emf::kEofSize, 0, 16, emf::kEofSize});
    ++records_;
    uint8_t* h = bytes_.data();
    // The bounds hold what is drawn and start at the frame's origin: some
    // readers (Inkscape) put the bounds' top left where the frame's is and
    // would move the picture by the margin around the drawing.
    const Rect bounds = has_bounds_ ? Rect{std::min(bounds_.left, 0), std::min(bounds_.top, 0), bounds_.right,
                                           bounds_.bottom}
                                    : bounds_;
    put_le32(h + emf::kHeaderBounds, u(bounds.left));
    put_le32(h + emf::kHeaderBounds + 4, u(bounds.top));
    put_le32(h + emf::kHeaderBounds + 8, u(bounds.right));
    put_le32(h + emf::kHeaderBounds + 12, u(bounds.bottom));
    // The byte size and record count now include the end-of-file record.
    put_le32(h + emf::kHeaderBytes, static_cast<uint32_t>(bytes_.size()));
    put_le32(h + emf::kHeaderRecords, records_);
    // This fits in 16 bits because allocation never goes past kMaxHandles.
    put_le16(h + emf::kHeaderHandles, static_cast<uint16_t>(handle_count_));
    // The buffer is moved out and start writes a fresh header, so the same recorder can record
    // another picture at once.
    std::vector<uint8_t> out = std::move(bytes_);
    start();
    return out;
}

}  // namespace quelix
