// The EmfRecorder calls that metafiles of other programs need (polygons,
// hatched and pattern brushes, fonts and text, raster operations, saved
// states, clipping), written as the [MS-EMF] records of the same names.
#include "gfx/emf_recorder.h"

#include "core/byte_order.h"
#include "gfx/emf_records.h"

#include <algorithm>
#include <bit>

namespace quelix {
namespace {

// Keeps the bit pattern of a signed value for a 32-bit record field, so -1 is written as
// 0xFFFFFFFF.
uint32_t u(int32_t v) { return static_cast<uint32_t>(v); }

// Little-endian words and points for a record's variable part.
class RecordData {
public:
    void word(uint32_t w) {
        const std::size_t at = bytes.size();
        bytes.resize(at + 4);
        put_le32(bytes.data() + at, w);
    }
    void point(Point p) {
        word(u(p.x));
        word(u(p.y));
    }
    std::vector<uint8_t> bytes;
};

// The points' device bounds, inclusive, as a record's Bounds field.
Rect device_bounds(std::span<const Point> points, const Mapping& mapping) {
    // With no points the loop never runs, and this empty inclusive rectangle (right left of left)
    // is returned.
    Rect r{0, 0, -1, -1};
    for (std::size_t i = 0; i < points.size(); ++i) {
        const PointF d = mapping.to_device({static_cast<double>(points[i].x), static_cast<double>(points[i].y)});
        // The cast truncates toward zero: device 2.7 becomes 2 and -0.5 becomes 0.
        const auto x = static_cast<int32_t>(d.x), y = static_cast<int32_t>(d.y);
        r = i == 0 ? Rect{x, y, x, y}
                   : Rect{std::min(r.left, x), std::min(r.top, y), std::max(r.right, x), std::max(r.bottom, y)};
    }
    return r;
}

}  // namespace

void EmfRecorder::polyline(std::span<const Point> points) {
    // One point or none writes no record and leaves the picture's bounds unchanged.
    if (points.size() < 2) return;
    RecordData data;
    for (const Point& p : points) data.point(p);
    const Rect b = device_bounds(points, mapping_);
    // The fields are the device bounds and the point count; the points follow in logical units.
    add_record(emf::kPolyline, {u(b.left), u(b.top), u(b.right), u(b.bottom), static_cast<uint32_t>(points.size())},
               data.bytes);
    for (const Point& p : points) add_bounds(p);
}

void EmfRecorder::add_poly_polygon(std::span<const Point> points, std::span<const uint32_t> counts, bool draws) {
    RecordData data;
    // All polygon sizes come before all points in the data.
    for (const uint32_t count : counts) data.word(count);
    for (const Point& p : points) data.point(p);
    const Rect b = device_bounds(points, mapping_);
    add_record(emf::kPolyPolygon, {u(b.left), u(b.top), u(b.right), u(b.bottom), static_cast<uint32_t>(counts.size()),
                                   static_cast<uint32_t>(points.size())},
               data.bytes);
    // A clip outline passes false, so it does not widen the picture's bounds.
    if (draws)
        for (const Point& p : points) add_bounds(p);
}

void EmfRecorder::poly_polygon(std::span<const Point> points, std::span<const uint32_t> counts) {
    uint64_t total = 0;
    // Sums in 64 bits so large counts cannot wrap; counts {3, 4} accept exactly 7 points, and any
    // other total, or no counts, writes nothing.
    for (const uint32_t count : counts) total += count;
    if (counts.empty() || total != points.size()) return;
    add_poly_polygon(points, counts, true);
}

void EmfRecorder::set_poly_fill_mode(PolyFillMode mode) {
    add_record(emf::kSetPolyFillMode, {static_cast<uint32_t>(mode)});
    // Kept so save_dc can store it and set_clip can put it back.
    fill_mode_ = mode;
}

ObjectId EmfRecorder::create_hatch_brush(HatchStyle style, Colour colour) {
    const ObjectId id = allocate(Kind::brush);
    // An id of 0 means the object table is full: no record is written and 0 is returned.
    if (id != 0)
        add_record(emf::kCreateBrushIndirect, {id, emf::kBrushHatched, colour_ref(colour), static_cast<uint32_t>(style)});
    return id;
}

ObjectId EmfRecorder::create_pattern_brush(std::span<const uint8_t> info, std::span<const uint8_t> bits) {
    const ObjectId id = allocate(Kind::brush);
    if (id == 0) return 0;
    // Rounds the bitmap header up to four bytes so the rows start aligned: 41 bytes become 44.
    const auto info_size = static_cast<uint32_t>((info.size() + 3) & ~std::size_t{3});
    std::vector<uint8_t> data(info.begin(), info.end());
    data.resize(info_size, 0);
    data.insert(data.end(), bits.begin(), bits.end());
    // Offsets count from the record's start: the header follows the 32-byte fixed part and the
    // rows follow the padded header, so a 41-byte header puts the rows at 76 while cbBmi stays 41.
    add_record(emf::kCreateDIBPatternBrushPt,
               {id, emf::kDibRgbColours, emf::kCreateDIBPatternBrushSize, static_cast<uint32_t>(info.size()),
                emf::kCreateDIBPatternBrushSize + info_size, static_cast<uint32_t>(bits.size())},
               data);
    return id;
}

ObjectId EmfRecorder::create_font(const FontSpec& font) {
    const ObjectId id = allocate(Kind::font);
    if (id == 0) return 0;
    // [MS-WMF] 2.2.1.2 LogFont after the five 32-bit values.
    std::vector<uint8_t> data(emf::kLogFontSize - 20, 0);
    data[0] = font.italic ? 1 : 0;
    data[1] = font.underline ? 1 : 0;
    data[2] = font.strike_out ? 1 : 0;
    data[3] = font.charset;
    // At most 31 UTF-16 units fit from byte 8, so the last of the 32 stays zero as terminator;
    // longer faces are cut.
    const std::size_t chars = std::min<std::size_t>(font.face.size(), emf::kLogFontFaceChars - 1);
    for (std::size_t i = 0; i < chars; ++i) put_le16(data.data() + 8 + 2 * i, font.face[i]);
    // After the index come height, width, escapement, orientation and weight; escapement is
    // written for orientation too.
    add_record(emf::kExtCreateFontIndirectW,
               {id, u(font.height), u(font.width), u(font.escapement), u(font.escapement), u(font.weight)}, data);
    return id;
}

void EmfRecorder::set_bk_colour(Colour colour) { add_record(emf::kSetBkColor, {colour_ref(colour)}); }

void EmfRecorder::set_rop2(uint32_t mode) { add_record(emf::kSetROP2, {mode}); }

void EmfRecorder::label_text(const Rect& box, std::string_view text, bool vertical) {
    // The size counts from the identifier on: six words (identifier, box, vertical flag) plus the
    // text bytes, so "ABC" gives 27.
    const auto data_size = static_cast<uint32_t>(emf::kLabelTextChars - emf::kCommentData + text.size());
    // The text has no terminator, and the comment adds nothing to the picture's bounds.
    add_record(emf::kComment,
               {data_size, emf::kLabelTextIdentifier, u(box.left), u(box.top), u(box.right), u(box.bottom),
                vertical ? 1u : 0u},
               std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void EmfRecorder::text_out(const TextRun& run) {
    const auto chars = static_cast<uint32_t>(run.text.size());
    // Two bytes per UTF-16 unit, rounded up to four: 3 units take 8 bytes.
    const uint32_t string_bytes = (chars * 2 + 3) & ~3u;
    // Advances are written only with one per unit and at least one unit; otherwise offDx is 0 and
    // no array follows.
    const uint32_t off_dx = run.dx.size() == run.text.size() && chars > 0 ? emf::kExtTextOutSize + string_bytes : 0;
    std::vector<uint8_t> data(string_bytes, 0);
    for (uint32_t i = 0; i < chars; ++i) put_le16(data.data() + 2 * i, run.text[i]);
    RecordData dx;
    if (off_dx != 0)
        for (const int32_t advance : run.dx) dx.word(u(advance));
    data.insert(data.end(), dx.bytes.begin(), dx.bytes.end());
    // The x and y scales are floats, so 1.0 goes in as its bit pattern.
    const uint32_t one = std::bit_cast<uint32_t>(1.0f);
    constexpr uint32_t kCompatibleMode = 1;  // GM_COMPATIBLE
    // The bounds are left empty: where the text ends depends on the font.
    add_record(emf::kExtTextOutW,
               {0, 0, u(-1), u(-1), kCompatibleMode, one, one, u(run.origin.x), u(run.origin.y), chars,
                emf::kExtTextOutSize, run.options, u(run.rect.left), u(run.rect.top), u(run.rect.right),
                u(run.rect.bottom), off_dx},
               data);
    add_bounds(run.origin);
}

void EmfRecorder::save_dc() {
    add_record(emf::kSaveDC, {});
    // Pushed as the record is written, so saved_ mirrors the player's stack of saved states.
    saved_.push_back({mapping_, pen_, brush_, font_, fill_mode_});
}

void EmfRecorder::restore_dc(int32_t relative) {
    // Only negative levels no deeper than the saved states are recorded; any other value writes
    // nothing.
    if (relative >= 0 || static_cast<std::size_t>(-int64_t{relative}) > saved_.size()) return;
    add_record(emf::kRestoreDC, {u(relative)});
    // Drops the states above the target and then pops it: with 3 saved and -2, 2 remain, the
    // second is restored and 1 is left.
    saved_.resize(saved_.size() - static_cast<std::size_t>(-int64_t{relative}) + 1);
    const SavedState state = saved_.back();
    saved_.pop_back();
    mapping_ = state.mapping;
    pen_ = state.pen;
    brush_ = state.brush;
    font_ = state.font;
    fill_mode_ = state.fill_mode;
}

void EmfRecorder::set_clip(std::span<const Point> points, std::span<const uint32_t> counts) {
    uint64_t total = 0;
    for (const uint32_t count : counts) total += count;
    // Mismatched or missing counts reset the clip instead.
    if (counts.empty() || total != points.size()) {
        // EMR_EXTSELECTCLIPRGN without region data resets the clip.
        add_record(emf::kExtSelectClipRgn, {0, emf::kRegionCopy});
        return;
    }
    // The clip path is filled alternately (its holes stay holes) whatever
    // the drawing's fill mode.
    const PolyFillMode drawing_mode = fill_mode_;
    // The mode record is written only when it differs, and it is undone after the path.
    if (drawing_mode != PolyFillMode::alternate) set_poly_fill_mode(PolyFillMode::alternate);
    add_record(emf::kBeginPath, {});
    add_poly_polygon(points, counts, false);
    add_record(emf::kEndPath, {});
    // RGN_COPY replaces the current clip with the path's region rather than combining them.
    add_record(emf::kSelectClipPath, {emf::kRegionCopy});
    if (drawing_mode != PolyFillMode::alternate) set_poly_fill_mode(drawing_mode);
}

}  // namespace quelix
