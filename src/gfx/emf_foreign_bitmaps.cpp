// Bitmaps in metafiles of other programs: bit blits with and without a
// source, stretched blits, DIBs set to the device, alpha-blended,
// transparent, masked and parallelogram blits, with their raster operations.
#include "gfx/emf_play_state.h"
#include "gfx/emf_records.h"

#include <algorithm>
#include <cstdlib>

namespace quelix::emf {
namespace {

constexpr uint32_t kSourceAlpha = 1;  // AC_SRC_ALPHA

// Source rectangles of the blits count rows from the top; those of
// DrawContext::stretch_dib from the bottom of a bottom-up bitmap.
Box source_from_top(std::span<const uint8_t> info, int32_t x, int32_t y, int32_t w, int32_t h) {
    const int32_t height = static_cast<int32_t>(get_le32(info.data() + 8));
    if (height < 0) return {x, y, w, h};
    return {x, static_cast<int32_t>(int64_t{height} - y - h), w, h};
}

Box dest_box(const Player& p, Point at, int32_t w, int32_t h) {
    const Point a = p.map(at);
    const Point b = p.map(Point{static_cast<int32_t>(int64_t{at.x} + w), static_cast<int32_t>(int64_t{at.y} + h)});
    return {a.x, a.y, b.x - a.x, b.y - a.y};
}

// BITBLT, STRETCHBLT, ALPHABLEND, TRANSPARENTBLT and MASKBLT share their
// first fields: destination at 24, source point at 44, usage at 80 and the
// bitmap fields from 84.
bool check_blit(const RecordView& r, const EmfHeader&) { return r.u32(88) == 0 || r.holds_bitmap(84); }

bool drawable_source(const RecordView& r) { return r.u32(88) != 0 && r.u32(80) == kDibRgbColours; }

void play_bit_blt(Player& p, const RecordView& r) {
    const Box dest = dest_box(p, r.point(24), r.i32(32), r.i32(36));
    const uint32_t rop = r.u32(40);
    if (r.u32(88) == 0) {
        p.dc_.pat_blt({dest.x, dest.y, dest.x + dest.width, dest.y + dest.height}, rop);
        return;
    }
    if (!drawable_source(r)) return;
    const bool stretched = r.type == kStretchBlt;
    const std::span<const uint8_t> info = r.part(84, 88);
    const Box source = source_from_top(info, r.i32(44), r.i32(48), stretched ? r.i32(100) : r.i32(32),
                                       stretched ? r.i32(104) : r.i32(36));
    // A masked blit draws its source; the mask's cut-outs are not kept.
    p.dc_.stretch_dib(dest, source, info, r.part(92, 96), r.type == kMaskBlt ? kRopSrcCopy : rop);
}

void play_alpha_or_transparent(Player& p, const RecordView& r) {
    if (!drawable_source(r)) return;
    const Box dest = dest_box(p, r.point(24), r.i32(32), r.i32(36));
    const std::span<const uint8_t> info = r.part(84, 88);
    const Box source = source_from_top(info, r.i32(44), r.i32(48), r.i32(100), r.i32(104));
    if (r.type == kAlphaBlend)
        p.dc_.alpha_dib(dest, source, info, r.part(92, 96), r.u8(42), r.u8(43) == kSourceAlpha);
    else
        p.dc_.transparent_dib(dest, source, info, r.part(92, 96), colour_from_ref(r.u32(40)));
}

bool check_set_dibits(const RecordView& r, const EmfHeader&) { return r.holds_bitmap(48); }

void play_set_dibits(Player& p, const RecordView& r) {
    if (r.u32(64) != kDibRgbColours) return;
    const int32_t w = r.i32(40), h = r.i32(44);
    const Box dest = dest_box(p, r.point(24), w, h);
    std::span<const uint8_t> info = r.part(48, 52);
    const int32_t height = static_cast<int32_t>(get_le32(info.data() + 8));
    const uint32_t first_scan = r.u32(68), scans = r.u32(72);
    if (first_scan == 0 && scans == static_cast<uint32_t>(std::abs(int64_t{height}))) {
        p.dc_.stretch_dib(dest, {r.i32(32), r.i32(36), w, h}, info, r.part(56, 60), kRopSrcCopy);
        return;
    }
    // A band of the bitmap: its rows are first_scan .. first_scan + scans.
    if (scans == 0 || height < 0) return;
    std::vector<uint8_t> band(info.begin(), info.end());
    put_le32(band.data() + 8, scans);
    const Box source{r.i32(32), static_cast<int32_t>(int64_t{r.i32(36)} - first_scan), w, h};
    p.dc_.stretch_dib(dest, source, band, r.part(56, 60), kRopSrcCopy);
}

bool check_plg_blt(const RecordView& r, const EmfHeader&) { return r.u32(100) == 0 || r.holds_bitmap(96); }

void play_plg_blt(Player& p, const RecordView& r) {
    if (r.u32(100) == 0 || r.u32(92) != kDibRgbColours) return;
    // The parallelogram's bounding box: rotation and shear are not drawn.
    const Point a = p.map(r.point(24)), b = p.map(r.point(32)), c = p.map(r.point(40));
    const Point d{b.x + c.x - a.x, b.y + c.y - a.y};
    const int32_t left = std::min({a.x, b.x, c.x, d.x}), right = std::max({a.x, b.x, c.x, d.x});
    const int32_t top = std::min({a.y, b.y, c.y, d.y}), bottom = std::max({a.y, b.y, c.y, d.y});
    const std::span<const uint8_t> info = r.part(96, 100);
    const Box source = source_from_top(info, r.i32(48), r.i32(52), r.i32(56), r.i32(60));
    p.dc_.stretch_dib({left, top, right - left, bottom - top}, source, info, r.part(104, 108), kRopSrcCopy);
}

constexpr std::array kBitmapRules{
    RecordRule{kBitBlt, kBitBltSize, check_blit, play_bit_blt},
    RecordRule{kStretchBlt, 108, check_blit, play_bit_blt},
    RecordRule{kMaskBlt, 128, check_blit, play_bit_blt},
    RecordRule{kAlphaBlend, 108, check_blit, play_alpha_or_transparent},
    RecordRule{kTransparentBlt, 108, check_blit, play_alpha_or_transparent},
    RecordRule{kSetDIBitsToDevice, 76, check_set_dibits, play_set_dibits},
    RecordRule{kPlgBlt, 140, check_plg_blt, play_plg_blt},
};

}  // namespace

std::span<const RecordRule> bitmap_record_rules() { return kBitmapRules; }

}  // namespace quelix::emf
