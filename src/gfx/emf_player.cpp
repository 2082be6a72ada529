#include "gfx/emf_player.h"

#include "core/byte_order.h"
#include "gfx/emf_records.h"
#include "gfx/mapping.h"

#include <array>
#include <cmath>
#include <vector>

namespace quelix {
namespace {

// One record; reads past its end give 0 (the size rules below make sure the
// fields a handler uses are inside).
struct RecordView {
    uint32_t type = 0;
    std::span<const uint8_t> data;

    uint32_t u32(std::size_t offset) const {
        return offset + 4 <= data.size() ? get_le32(data.data() + offset) : 0;
    }
    int32_t i32(std::size_t offset) const { return static_cast<int32_t>(u32(offset)); }
    Point point(std::size_t offset) const { return {i32(offset), i32(offset + 4)}; }
    Rect rect(std::size_t offset) const { return {i32(offset), i32(offset + 4), i32(offset + 8), i32(offset + 12)}; }
    bool holds(uint64_t offset, uint64_t size) const { return offset + size <= data.size(); }
};

class Player {
public:
    Player(const EmfHeader& header, DrawContext& dc, const Rect& target)
        : dc_(dc),
          meta_({header.device_px.width, header.device_px.height, header.device_mm.width, header.device_mm.height}),
          objects_(header.handles) {
        // The frame in reference-device pixels, mapped onto the target.
        const double px_per_x = static_cast<double>(header.device_px.width) / (header.device_mm.width * 100.0);
        const double px_per_y = static_cast<double>(header.device_px.height) / (header.device_mm.height * 100.0);
        frame_left_ = header.frame.left * px_per_x;
        frame_top_ = header.frame.top * px_per_y;
        scale_x_ = (target.right - target.left) / ((header.frame.right - header.frame.left) * px_per_x);
        scale_y_ = (target.bottom - target.top) / ((header.frame.bottom - header.frame.top) * px_per_y);
        target_left_ = target.left;
        target_top_ = target.top;
        update_mapping();
    }

    // The file's mapping followed by the frame-to-target one, as one map.
    void update_mapping() {
        const Affine meta = meta_.to_device_affine();
        map_ = {meta.scale_x * scale_x_, target_left_ + (meta.offset_x - frame_left_) * scale_x_,
                meta.scale_y * scale_y_, target_top_ + (meta.offset_y - frame_top_) * scale_y_};
    }

    Point map(Point p) const {
        const PointF t = map_.apply(p.x, p.y);
        return {round_coordinate(t.x), round_coordinate(t.y)};
    }
    Rect map(const Rect& r) const {
        const Point a = map(Point{r.left, r.top});
        const Point b = map(Point{r.right, r.bottom});
        return {a.x, a.y, b.x, b.y};
    }

    // Selects on dc_, remembering what the caller had selected before.
    void select(ObjectId id, bool pen) {
        const ObjectId before = dc_.select_object(id);
        std::optional<ObjectId>& saved = pen ? caller_pen_ : caller_brush_;
        if (!saved) saved = before;
        (pen ? current_pen_ : current_brush_) = id;
    }

    // Gives dc_ back its own pen and brush and releases what the file made.
    void finish() {
        if (caller_pen_ && *caller_pen_ != current_pen_) dc_.select_object(*caller_pen_);
        if (caller_brush_ && *caller_brush_ != current_brush_) dc_.select_object(*caller_brush_);
        for (Slot& slot : objects_) {
            if (slot.id != 0 && !is_stock_object(slot.id)) dc_.delete_object(slot.id);
            slot = {};
        }
    }

    struct Slot {
        ObjectId id = 0;  // object of dc_, 0 when empty
        bool pen = false;
    };

    DrawContext& dc_;
    Mapping meta_;               // the metafile's own logical-to-device mapping
    std::vector<Slot> objects_;  // by EMF object index
    std::optional<ObjectId> caller_pen_, caller_brush_;
    ObjectId current_pen_ = 0, current_brush_ = 0;
    double frame_left_ = 0, frame_top_ = 0, scale_x_ = 1, scale_y_ = 1;
    double target_left_ = 0, target_top_ = 0;
    Affine map_;
};

using CheckFn = bool (*)(const RecordView&, const EmfHeader&);
using PlayFn = void (*)(Player&, const RecordView&);

// One row per record type we draw: its smallest valid size, a check of the
// fields that index or point somewhere, and how it is played.
struct RecordRule {
    uint32_t type;
    uint32_t min_size;
    CheckFn check;
    PlayFn play;
};

bool valid_index(uint32_t index, const EmfHeader& h) { return index != 0 && index < h.handles; }

bool check_new_object(const RecordView& r, const EmfHeader& h) { return valid_index(r.u32(8), h); }

bool check_object_use(const RecordView& r, const EmfHeader& h) {
    const uint32_t index = r.u32(8);
    return (index & kStockObjectFlag) != 0 || valid_index(index, h);
}

bool check_stretch_dibits(const RecordView& r, const EmfHeader&) {
    const uint32_t off_info = r.u32(48), info_size = r.u32(52), off_bits = r.u32(56), bits_size = r.u32(60);
    return info_size >= 40 && r.holds(off_info, info_size) && r.holds(off_bits, bits_size);
}

// The check rules keep every index inside the table.
void replace_object(Player& p, uint32_t index, ObjectId id, bool pen) {
    Player::Slot& slot = p.objects_[index];
    if (slot.id != 0 && !is_stock_object(slot.id)) p.dc_.delete_object(slot.id);
    slot = {id, pen};
}

void play_create_pen(Player& p, const RecordView& r) {
    // [MS-EMF] 2.2.19 LogPen: style, width (x of a point), colour.
    uint32_t style = r.u32(12) & 0x0F;
    if (style > static_cast<uint32_t>(PenStyle::null)) style = static_cast<uint32_t>(PenStyle::solid);
    const ObjectId id = p.dc_.create_pen(static_cast<PenStyle>(style), r.i32(16), colour_from_ref(r.u32(24)));
    replace_object(p, r.u32(8), id, true);
}

void play_create_brush(Player& p, const RecordView& r) {
    constexpr uint32_t kBrushNull = 1;
    const ObjectId id = r.u32(12) == kBrushNull ? stock_object(StockObject::null_brush)
                                                 : p.dc_.create_brush(colour_from_ref(r.u32(16)));
    replace_object(p, r.u32(8), id, false);
}

void play_select_object(Player& p, const RecordView& r) {
    const uint32_t index = r.u32(8);
    if ((index & kStockObjectFlag) != 0) {
        // Pens and brushes only; stock fonts and palettes have no meaning here.
        const uint32_t stock = index & ~kStockObjectFlag;
        if (stock <= static_cast<uint32_t>(StockObject::null_pen))
            p.select(index, stock >= static_cast<uint32_t>(StockObject::white_pen));
        return;
    }
    const Player::Slot& slot = p.objects_[index];
    if (slot.id != 0) p.select(slot.id, slot.pen);
}

void play_delete_object(Player& p, const RecordView& r) {
    if ((r.u32(8) & kStockObjectFlag) != 0) return;
    replace_object(p, r.u32(8), 0, false);
}

void play_move_to(Player& p, const RecordView& r) { p.dc_.move_to(p.map(r.point(8))); }
void play_line_to(Player& p, const RecordView& r) { p.dc_.line_to(p.map(r.point(8))); }
void play_arc(Player& p, const RecordView& r) { p.dc_.arc(p.map(r.rect(8)), p.map(r.point(24)), p.map(r.point(32))); }
void play_ellipse(Player& p, const RecordView& r) { p.dc_.ellipse(p.map(r.rect(8))); }
void play_set_pixel(Player& p, const RecordView& r) { p.dc_.set_pixel(p.map(r.point(8)), colour_from_ref(r.u32(16))); }
void play_text_colour(Player& p, const RecordView& r) { p.dc_.set_text_colour(colour_from_ref(r.u32(8))); }
void play_text_align(Player& p, const RecordView& r) { p.dc_.set_text_align(r.u32(8)); }

void play_bk_mode(Player& p, const RecordView& r) {
    const uint32_t mode = r.u32(8);
    if (mode == 1 || mode == 2) p.dc_.set_bk_mode(static_cast<BkMode>(mode));
}

void play_stretch_mode(Player& p, const RecordView& r) {
    const uint32_t mode = r.u32(8);
    if (mode >= 1 && mode <= 4) p.dc_.set_stretch_mode(static_cast<StretchMode>(mode));
}

void play_map_mode(Player& p, const RecordView& r) {
    const uint32_t mode = r.u32(8);
    if (mode >= 1 && mode <= 8) p.meta_.set_map_mode(static_cast<MapMode>(mode));
    p.update_mapping();
}

void play_window_ext(Player& p, const RecordView& r) {
    p.meta_.set_window_ext({r.i32(8), r.i32(12)});
    p.update_mapping();
}

void play_window_org(Player& p, const RecordView& r) {
    p.meta_.set_window_org(r.point(8));
    p.update_mapping();
}

void play_viewport_ext(Player& p, const RecordView& r) {
    p.meta_.set_viewport_ext({r.i32(8), r.i32(12)});
    p.update_mapping();
}

void play_viewport_org(Player& p, const RecordView& r) {
    p.meta_.set_viewport_org(r.point(8));
    p.update_mapping();
}

void play_bit_blt(Player& p, const RecordView& r) {
    // Only the sourceless form (PatBlt with the brush) is drawn.
    if (r.u32(88) != 0) return;
    const Point a = r.point(24);
    const int32_t w = r.i32(32), h = r.i32(36);
    p.dc_.fill_rect(p.map(Rect{a.x, a.y, a.x + w, a.y + h}));
}

void play_stretch_dibits(Player& p, const RecordView& r) {
    if (r.u32(64) != emf::kDibRgbColours) return;
    const Point at = r.point(24);
    const int32_t w = r.i32(72), h = r.i32(76);
    const Point a = p.map(at);
    const Point b = p.map(Point{at.x + w, at.y + h});
    const Box source{r.i32(32), r.i32(36), r.i32(40), r.i32(44)};
    p.dc_.stretch_dib({a.x, a.y, b.x - a.x, b.y - a.y}, source, r.data.subspan(r.u32(48), r.u32(52)),
                      r.data.subspan(r.u32(56), r.u32(60)), r.u32(68));
}

constexpr std::array kRules{
    RecordRule{emf::kCreatePen, 28, check_new_object, play_create_pen},
    RecordRule{emf::kCreateBrushIndirect, 24, check_new_object, play_create_brush},
    RecordRule{emf::kSelectObject, 12, check_object_use, play_select_object},
    RecordRule{emf::kDeleteObject, 12, check_object_use, play_delete_object},
    RecordRule{emf::kMoveToEx, 16, nullptr, play_move_to},
    RecordRule{emf::kLineTo, 16, nullptr, play_line_to},
    RecordRule{emf::kArc, 40, nullptr, play_arc},
    RecordRule{emf::kEllipse, 24, nullptr, play_ellipse},
    RecordRule{emf::kSetPixelV, 20, nullptr, play_set_pixel},
    RecordRule{emf::kSetTextColor, 12, nullptr, play_text_colour},
    RecordRule{emf::kSetBkMode, 12, nullptr, play_bk_mode},
    RecordRule{emf::kSetTextAlign, 12, nullptr, play_text_align},
    RecordRule{emf::kSetStretchBltMode, 12, nullptr, play_stretch_mode},
    RecordRule{emf::kSetMapMode, 12, nullptr, play_map_mode},
    RecordRule{emf::kSetWindowExtEx, 16, nullptr, play_window_ext},
    RecordRule{emf::kSetWindowOrgEx, 16, nullptr, play_window_org},
    RecordRule{emf::kSetViewportExtEx, 16, nullptr, play_viewport_ext},
    RecordRule{emf::kSetViewportOrgEx, 16, nullptr, play_viewport_org},
    RecordRule{emf::kBitBlt, emf::kBitBltSize, nullptr, play_bit_blt},
    RecordRule{emf::kStretchDIBits, emf::kStretchDIBitsSize, check_stretch_dibits, play_stretch_dibits},
};

// Record types up to 127 index the rules directly (0: no rule).
constexpr uint32_t kIndexedTypes = 128;
constexpr auto kRuleIndex = [] {
    std::array<uint8_t, kIndexedTypes> index{};
    for (std::size_t i = 0; i < kRules.size(); ++i) index[kRules[i].type] = static_cast<uint8_t>(i + 1);
    return index;
}();

const RecordRule* rule_for(uint32_t type) {
    if (type >= kIndexedTypes || kRuleIndex[type] == 0) return nullptr;
    return &kRules[kRuleIndex[type] - 1];
}

// Calls `visit` for every record after the header up to EOF; false when the
// framing is broken, a known record is malformed or EOF is missing.
template <typename Visit>
bool walk_records(std::span<const uint8_t> bytes, const EmfHeader& header, Visit&& visit) {
    const std::span<const uint8_t> file = bytes.first(header.bytes);
    uint64_t offset = get_le32(file.data() + 4);
    for (uint32_t count = 1; offset + 8 <= file.size(); ++count) {
        const uint32_t type = get_le32(file.data() + offset);
        const uint32_t size = get_le32(file.data() + offset + 4);
        if (count >= kMaxEmfRecords || size < 8 || size % 4 != 0 || offset + size > file.size()) return false;
        const RecordView record{type, file.subspan(offset, size)};
        if (type == emf::kEof) return true;
        if (!visit(record)) return false;
        offset += size;
    }
    return false;
}

bool check_record(const RecordView& record, const EmfHeader& header) {
    if (record.type == emf::kHeader) return false;  // only the first record is a header
    const RecordRule* rule = rule_for(record.type);
    if (rule == nullptr) return true;  // unknown: skipped by its size
    return record.data.size() >= rule->min_size && (rule->check == nullptr || rule->check(record, header));
}

}  // namespace

std::optional<EmfHeader> read_emf_header(std::span<const uint8_t> bytes) {
    if (bytes.size() < emf::kHeaderMinSize) return std::nullopt;
    const RecordView r{emf::kHeader, bytes.first(emf::kHeaderMinSize)};
    EmfHeader h;
    h.bounds = r.rect(emf::kHeaderBounds);
    h.frame = r.rect(emf::kHeaderFrame);
    h.bytes = r.u32(emf::kHeaderBytes);
    h.records = r.u32(emf::kHeaderRecords);
    h.handles = get_le16(bytes.data() + emf::kHeaderHandles);
    h.device_px = {r.i32(emf::kHeaderDevice), r.i32(emf::kHeaderDevice + 4)};
    h.device_mm = {r.i32(emf::kHeaderMillimetres), r.i32(emf::kHeaderMillimetres + 4)};
    const uint32_t header_size = r.u32(4);
    const bool sane = r.u32(0) == emf::kHeader && r.u32(emf::kHeaderSignature) == emf::kSignature &&
                      header_size >= emf::kHeaderMinSize && header_size % 4 == 0 && h.bytes <= bytes.size() &&
                      h.bytes <= kMaxEmfBytes && header_size <= h.bytes && h.handles >= 1 &&
                      h.device_px.width > 0 && h.device_px.height > 0 && h.device_mm.width > 0 &&
                      h.device_mm.height > 0 && int64_t{h.frame.right} > h.frame.left &&
                      int64_t{h.frame.bottom} > h.frame.top;
    if (!sane) return std::nullopt;
    return h;
}

EmfStatus check_emf(std::span<const uint8_t> bytes) {
    const std::optional<EmfHeader> header = read_emf_header(bytes);
    if (!header) return EmfStatus::malformed;
    const bool ok = walk_records(bytes, *header, [&](const RecordView& r) { return check_record(r, *header); });
    return ok ? EmfStatus::ok : EmfStatus::malformed;
}

EmfStatus play_emf(std::span<const uint8_t> bytes, DrawContext& dc, const Rect& target) {
    if (check_emf(bytes) != EmfStatus::ok) return EmfStatus::malformed;
    const EmfHeader header = *read_emf_header(bytes);
    Player player(header, dc, target);
    walk_records(bytes, header, [&](const RecordView& r) {
        if (const RecordRule* rule = rule_for(r.type)) rule->play(player, r);
        return true;
    });
    player.finish();
    return EmfStatus::ok;
}

}  // namespace quelix
