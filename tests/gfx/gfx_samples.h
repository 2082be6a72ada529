// Small drawings and bitmaps shared by the gfx tests.
#pragma once

#include "core/byte_order.h"
#include "gfx/draw_context.h"

#include <cstdint>
#include <vector>

namespace quelix::test {

// A one-bit DIB (header, two colours, rows bottom-up) of width x height, all
// white except the pixels for which ink(x, y) is true (y counted from the top).
struct OneBitDib {
    std::vector<uint8_t> info;
    std::vector<uint8_t> bits;
};

template <typename Ink>
OneBitDib one_bit_dib(int width, int height, Ink ink) {
    OneBitDib dib;
    dib.info.assign(48, 0);
    put_le32(dib.info.data(), 40);
    put_le32(dib.info.data() + 4, static_cast<uint32_t>(width));
    put_le32(dib.info.data() + 8, static_cast<uint32_t>(height));
    put_le16(dib.info.data() + 12, 1);
    put_le16(dib.info.data() + 14, 1);
    put_le32(dib.info.data() + 32, 2);
    put_le32(dib.info.data() + 44, 0x00FFFFFF);  // entry 0 black (ink), entry 1 white
    const int stride = ((width + 31) / 32) * 4;
    dib.bits.assign(static_cast<std::size_t>(stride * height), 0xFF);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (ink(x, y)) dib.bits[static_cast<std::size_t>((height - 1 - y) * stride + x / 8)] &= ~(0x80 >> (x % 8));
    return dib;
}

// Touches every call the recorder writes.
inline void draw_sample(DrawContext& dc, const OneBitDib& dib) {
    dc.set_map_mode(MapMode::anisotropic);
    dc.set_text_align(kTextAlignLeftTop);
    dc.set_bk_mode(BkMode::transparent);
    dc.set_text_colour({1, 2, 3});
    const ObjectId pen = dc.create_pen(PenStyle::dash, 1, {10, 20, 30});
    const ObjectId before = dc.select_object(pen);
    dc.move_to({10, 20});
    dc.line_to({300, 400});
    dc.line_to({50, 60});
    dc.arc({100, 100, 200, 200}, {200, 150}, {150, 100});
    dc.ellipse({10, 10, 50, 40});
    dc.set_pixel({5, 6}, {200, 100, 50});
    fill_rect_with_colour(dc, {0, 0, 100, 50}, {255, 0, 0});
    dc.set_stretch_mode(StretchMode::black_on_white);
    dc.stretch_dib({10, 20, 96, 32}, {0, 0, 16, 16}, dib.info, dib.bits, kRopSrcCopy);
    dc.select_object(before);
    dc.delete_object(pen);
}

}  // namespace quelix::test
