#include "display/display_bitmap.h"

#include "core/byte_order.h"
#include "core/large_pages.h"
#include "gfx/emf_player.h"
#include "gfx/painter_context.h"
#include "image/colour_table.h"
#include "image/dib.h"
#include "display/display_play.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace quelix {

namespace {

constexpr int kMaxFourBitColours = 16;
constexpr int kMaxEightBitColours = ColourTable::kMaxColours;

void free_raster(void* pixels) { std::free(pixels); }

// A page-sized raster is touched whole by its first fill; asked for in huge
// pages, that takes a few faults instead of one per 4 KiB page.
QImage page_raster(int32_t w, int32_t h) {
    const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    const std::size_t whole_pages = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    void* pixels = std::aligned_alloc(kLargePage, whole_pages);
    if (pixels == nullptr) return {};
    advise_large_pages(pixels, whole_pages);
    return QImage(static_cast<uchar*>(pixels), w, h, w * 4, QImage::Format_RGB32, free_raster, pixels);
}

std::optional<QImage> play_onto_white(const DisplayView& view) {
    const int32_t w = view.view_width;
    const int32_t h = view.view_height;
    if (view.metafile.empty() || w < 1 || h < 1 || int64_t{w} * h > kMaxBitmapPixels || view.frame_width < 1 ||
        view.frame_height < 1)
        return std::nullopt;
    QImage image = page_raster(w, h);
    if (image.isNull()) return std::nullopt;
    image.fill(Qt::white);
    QPainter painter(&image);
    EmfStatus status = EmfStatus::malformed;
    {
        PainterContext dc(painter);
        status = play_display_on_white(view, dc, {w, h});
    }
    painter.end();
    if (status != EmfStatus::ok) return std::nullopt;
    return image;
}

// Header and zeroed rows of a packed bitmap; the colour table comes later.
PackedBitmap blank_packed(int32_t w, int32_t h, int bit_count) {
    const int table_entries = bit_count == 4 ? kMaxFourBitColours : bit_count == 8 ? kMaxEightBitColours : 0;
    PackedBitmap packed;
    packed.pixel_offset = static_cast<uint32_t>(kBmpInfoHeaderSize + 4 * table_entries);
    packed.bytes.assign(packed.pixel_offset + static_cast<std::size_t>(dib_stride(w, bit_count)) * h, 0);
    write_bmp_info_header(packed.bytes.data(), BmpLayout{w, h, bit_count, 0, 0, 0}, kBiRgb, 0);
    return packed;
}

// Hands each image line, bottom row first, with its row of `packed` to
// `put_row`; stops when that returns false, and says whether all were done.
template <typename PutRow>
bool rows_bottom_up(const QImage& image, PackedBitmap& packed, int bit_count, PutRow put_row) {
    const int32_t h = image.height();
    const std::size_t stride = static_cast<std::size_t>(dib_stride(image.width(), bit_count));
    for (int32_t row = 0; row < h; ++row) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(h - 1 - row));
        if (!put_row(line, packed.bytes.data() + packed.pixel_offset + static_cast<std::size_t>(row) * stride))
            return false;
    }
    return true;
}

// Each pixel's colour number as 8-bit rows, in one pass from the bottom-left
// pixel (the order the table takes its colours in); nothing once a 257th
// colour is met.
std::optional<PackedBitmap> number_pixels(const QImage& image, ColourTable& table) {
    const int32_t w = image.width();
    PackedBitmap packed = blank_packed(w, image.height(), 8);
    const bool few = rows_bottom_up(image, packed, 8, [&](const QRgb* line, uint8_t* out) {
        for (int32_t x = 0; x < w; ++x) {
            const int n = table.number(line[x]);
            if (n < 0 || n >= kMaxEightBitColours) return false;
            out[x] = static_cast<uint8_t>(n);
        }
        return true;
    });
    if (!few) return std::nullopt;
    return packed;
}

// 8-bit rows repacked in place as 4-bit rows behind a 16-entry table: two
// pixels a byte, the left one high. Every byte lands at or before the bytes
// it is made from.
void pack_four_bit(PackedBitmap& packed, int32_t w, int32_t h) {
    const std::size_t from_stride = static_cast<std::size_t>(dib_stride(w, 8));
    const std::size_t to_stride = static_cast<std::size_t>(dib_stride(w, 4));
    const auto to_offset = static_cast<uint32_t>(kBmpInfoHeaderSize + 4 * kMaxFourBitColours);
    uint8_t* bytes = packed.bytes.data();
    for (int32_t row = 0; row < h; ++row) {
        const uint8_t* in = bytes + packed.pixel_offset + static_cast<std::size_t>(row) * from_stride;
        uint8_t* out = bytes + to_offset + static_cast<std::size_t>(row) * to_stride;
        uint8_t* const end = out + to_stride;
        int32_t x = 0;
        for (; x + 1 < w; x += 2) *out++ = static_cast<uint8_t>(in[x] << 4 | in[x + 1]);
        if (x < w) *out++ = static_cast<uint8_t>(in[x] << 4);
        std::fill(out, end, uint8_t{0});
    }
    packed.pixel_offset = to_offset;
    packed.bytes.resize(to_offset + to_stride * static_cast<std::size_t>(h));
    write_bmp_info_header(bytes, BmpLayout{w, h, 4, 0, 0, 0}, kBiRgb, 0);
}

PackedBitmap pack_true_colour(const QImage& image) {
    const int32_t w = image.width();
    PackedBitmap packed = blank_packed(w, image.height(), 24);
    rows_bottom_up(image, packed, 24, [w](const QRgb* line, uint8_t* out) {
        for (int32_t x = 0; x < w; ++x, out += 3) {
            out[0] = static_cast<uint8_t>(qBlue(line[x]));
            out[1] = static_cast<uint8_t>(qGreen(line[x]));
            out[2] = static_cast<uint8_t>(qRed(line[x]));
        }
        return true;
    });
    return packed;
}

}  // namespace

std::optional<PackedBitmap> render_display_bitmap(const DisplayView& view) {
    const std::optional<QImage> image = play_onto_white(view);
    if (!image) return std::nullopt;
    ColourTable table;
    std::optional<PackedBitmap> packed = number_pixels(*image, table);
    if (!packed) return pack_true_colour(*image);
    const std::vector<uint32_t>& colours = table.colours();
    if (colours.size() <= kMaxFourBitColours) pack_four_bit(*packed, image->width(), image->height());
    for (std::size_t i = 0; i < colours.size(); ++i)  // 0x00RRGGBB is blue, green, red, 0
        put_le32(packed->bytes.data() + kBmpInfoHeaderSize + 4 * i, colours[i]);
    return packed;
}

}  // namespace quelix
