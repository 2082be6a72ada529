// Bitmaps in metafiles of other programs: bit blits with and without a
// source, stretched blits, DIBs set to the device, alpha-blended,
// transparent, masked and parallelogram blits, with their raster operations.
#include "gfx/emf_play_state.h"
#include "gfx/emf_records.h"
#include "image/dib_info_header.h"

#include <algorithm>
#include <cstdlib>

namespace quelix::emf {
namespace {

constexpr uint32_t kSourceAlpha = 1;  // AC_SRC_ALPHA

// BITBLT, STRETCHBLT, MASKBLT, ALPHABLEND and TRANSPARENTBLT share their
// first fields ([MS-EMF] 2.3.1): the destination, a raster operation (or
// blend function, or transparent colour), the source point, its colour
// usage and its bitmap; the stretched ones add the source size.
constexpr uint32_t kBlitDest = 24, kBlitDestSize = 32, kBlitRop = 40, kBlitSource = 44, kBlitUsage = 80;
constexpr uint32_t kBlitBitmap = 84, kBlitSourceSize = 100;
// The BLENDFUNCTION of ALPHABLEND in the place of the raster operation.
constexpr uint32_t kBlendConstantAlpha = 42, kBlendAlphaFormat = 43;
// SETDIBITSTODEVICE.
constexpr uint32_t kSetDest = 24, kSetSource = 32, kSetSourceSize = 40, kSetBitmap = 48, kSetUsage = 64;
constexpr uint32_t kSetStartScan = 68, kSetScans = 72;
// PLGBLT: three corners of the destination parallelogram, then the source.
constexpr uint32_t kPlgCorners = 24, kPlgSource = 48, kPlgUsage = 92, kPlgBitmap = 96;

// Source rectangles of the blits count rows from the top; those of
// DrawContext::stretch_dib from the bottom of a bottom-up bitmap.
Box source_from_top(std::span<const uint8_t> info, int32_t x, int32_t y, int32_t w, int32_t h) {
    const int32_t height = ByteCursor(info).i32_at(dib_field::kHeight);
    if (height < 0) return {x, y, w, h};
    return {x, static_cast<int32_t>(int64_t{height} - y - h), w, h};
}

Box dest_box(const Player& p, Point at, int32_t w, int32_t h) {
    const Point a = p.map(at);
    const Point b = p.map(Point{static_cast<int32_t>(int64_t{at.x} + w), static_cast<int32_t>(int64_t{at.y} + h)});
    return {a.x, a.y, b.x - a.x, b.y - a.y};
}

Box blit_dest(const Player& p, const RecordView& r) {
    return dest_box(p, r.point(kBlitDest), r.i32(kBlitDestSize), r.i32(kBlitDestSize + 4));
}

bool check_blit(const RecordView& r, const EmfHeader&) {
    return !r.has_bitmap(kBlitBitmap) || r.holds_bitmap(kBlitBitmap);
}

bool drawable_source(const RecordView& r) { return r.has_bitmap(kBlitBitmap) && r.u32(kBlitUsage) == kDibRgbColours; }

void play_bit_blt(Player& p, const RecordView& r) {
    const Box dest = blit_dest(p, r);
    const uint32_t rop = r.u32(kBlitRop);
    if (!r.has_bitmap(kBlitBitmap)) {
        p.dc_.pat_blt({dest.x, dest.y, dest.x + dest.width, dest.y + dest.height}, rop);
        return;
    }
    if (!drawable_source(r)) return;
    const bool stretched = r.type == kStretchBlt;
    const std::span<const uint8_t> info = r.bitmap_info(kBlitBitmap);
    const Point from = r.point(kBlitSource);
    const Box source = source_from_top(info, from.x, from.y,
                                       stretched ? r.i32(kBlitSourceSize) : r.i32(kBlitDestSize),
                                       stretched ? r.i32(kBlitSourceSize + 4) : r.i32(kBlitDestSize + 4));
    // A masked blit draws its source; the mask's cut-outs are not kept.
    p.dc_.stretch_dib(dest, source, info, r.bitmap_bits(kBlitBitmap), r.type == kMaskBlt ? kRopSrcCopy : rop);
}

void play_alpha_or_transparent(Player& p, const RecordView& r) {
    if (!drawable_source(r)) return;
    const Box dest = blit_dest(p, r);
    const std::span<const uint8_t> info = r.bitmap_info(kBlitBitmap), bits = r.bitmap_bits(kBlitBitmap);
    const Point from = r.point(kBlitSource);
    const Box source = source_from_top(info, from.x, from.y, r.i32(kBlitSourceSize), r.i32(kBlitSourceSize + 4));
    if (r.type == kAlphaBlend)
        p.dc_.alpha_dib(dest, source, info, bits, r.u8(kBlendConstantAlpha), r.u8(kBlendAlphaFormat) == kSourceAlpha);
    else
        p.dc_.transparent_dib(dest, source, info, bits, colour_from_ref(r.u32(kBlitRop)));
}

bool check_set_dibits(const RecordView& r, const EmfHeader&) { return r.holds_bitmap(kSetBitmap); }

void play_set_dibits(Player& p, const RecordView& r) {
    if (r.u32(kSetUsage) != kDibRgbColours) return;
    const int32_t w = r.i32(kSetSourceSize), h = r.i32(kSetSourceSize + 4);
    const Box dest = dest_box(p, r.point(kSetDest), w, h);
    std::span<const uint8_t> info = r.bitmap_info(kSetBitmap);
    const int32_t height = ByteCursor(info).i32_at(dib_field::kHeight);
    const uint32_t first_scan = r.u32(kSetStartScan), scans = r.u32(kSetScans);
    const Point from = r.point(kSetSource);
    if (first_scan == 0 && scans == static_cast<uint32_t>(std::abs(int64_t{height}))) {
        p.dc_.stretch_dib(dest, {from.x, from.y, w, h}, info, r.bitmap_bits(kSetBitmap), kRopSrcCopy);
        return;
    }
    // A band of the bitmap: its rows are first_scan .. first_scan + scans.
    if (scans == 0 || height < 0) return;
    std::vector<uint8_t> band(info.begin(), info.end());
    put_le32(band.data() + dib_field::kHeight, scans);
    const Box source{from.x, static_cast<int32_t>(int64_t{from.y} - first_scan), w, h};
    p.dc_.stretch_dib(dest, source, band, r.bitmap_bits(kSetBitmap), kRopSrcCopy);
}

bool check_plg_blt(const RecordView& r, const EmfHeader&) {
    return !r.has_bitmap(kPlgBitmap) || r.holds_bitmap(kPlgBitmap);
}

void play_plg_blt(Player& p, const RecordView& r) {
    if (!r.has_bitmap(kPlgBitmap) || r.u32(kPlgUsage) != kDibRgbColours) return;
    // The parallelogram's bounding box: rotation and shear are not drawn.
    const Point a = p.map(r.point(kPlgCorners)), b = p.map(r.point(kPlgCorners + 8));
    const Point c = p.map(r.point(kPlgCorners + 16));
    const Point d{b.x + c.x - a.x, b.y + c.y - a.y};
    const int32_t left = std::min({a.x, b.x, c.x, d.x}), right = std::max({a.x, b.x, c.x, d.x});
    const int32_t top = std::min({a.y, b.y, c.y, d.y}), bottom = std::max({a.y, b.y, c.y, d.y});
    const std::span<const uint8_t> info = r.bitmap_info(kPlgBitmap);
    const Box source = source_from_top(info, r.i32(kPlgSource), r.i32(kPlgSource + 4), r.i32(kPlgSource + 8),
                                       r.i32(kPlgSource + 12));
    p.dc_.stretch_dib({left, top, right - left, bottom - top}, source, info, r.bitmap_bits(kPlgBitmap), kRopSrcCopy);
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
