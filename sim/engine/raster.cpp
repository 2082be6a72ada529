/*
 * Draws into an 8-bit indexed pixel grid and encodes it as a BMP file. Raster keeps one palette
 * index per pixel, row-major from the top, and clips its drawing calls to the grid. The two
 * encoders take a Screen's raster and palette. One writes an 8-bit file with a 256-entry colour
 * table; the other writes a 24-bit file, looking each index up in the palette.
 */
#include "engine/raster.h"

#include "core/byte_order.h"
#include "engine/glyphs.h"

#include <algorithm>
#include <cstdlib>

namespace quelix::sim {

namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kPelsPerMetre = 2835;  // 72 dpi
constexpr uint32_t kTableEntries = 256;

// Rows are padded to a multiple of four bytes: 801 becomes 804.
uint32_t padded_row(uint32_t bytes) { return (bytes + 3u) & ~3u; }

std::vector<uint8_t> bmp_headers(const Raster& raster, uint16_t bit_count, uint32_t table_entries,
                                 uint32_t stride) {
    // Pixel data follows the 14-byte file header, the 40-byte info header and four bytes per table
    // entry. That gives an offset of 1078 for the 8-bit file and 54 for the 24-bit one.
    uint32_t offset = kFileHeaderSize + kInfoHeaderSize + 4 * table_entries;
    uint32_t image_size = stride * static_cast<uint32_t>(raster.height());
    // The buffer is zero-filled, so row padding and unused colour table entries stay zero.
    std::vector<uint8_t> out(offset + image_size, 0);
    uint8_t* p = out.data();
    p[0] = 'B';
    p[1] = 'M';
    put_le32(p + 2, offset + image_size);
    put_le32(p + 10, offset);
    put_le32(p + 14, kInfoHeaderSize);
    put_le32(p + 18, static_cast<uint32_t>(raster.width()));
    // A positive height means the rows are stored bottom-up, which is why both encoders write the
    // top raster row last.
    put_le32(p + 22, static_cast<uint32_t>(raster.height()));
    put_le16(p + 26, 1);
    put_le16(p + 28, bit_count);
    put_le32(p + 30, 0);
    put_le32(p + 34, image_size);
    put_le32(p + 38, kPelsPerMetre);
    put_le32(p + 42, kPelsPerMetre);
    // The colours-used field equals the table size, which is 0 for the 24-bit file because it has
    // no table.
    put_le32(p + 46, table_entries);
    put_le32(p + 50, 0);
    return out;
}

}  // namespace

Raster::Raster(int width, int height, uint8_t background)
    : width_(width), height_(height),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), background) {}

void Raster::set(int x, int y, uint8_t colour) {
    // Points off the grid are dropped silently, so lines and text may run past the edges.
    if (x >= 0 && y >= 0 && x < width_ && y < height_) pixels_[index(x, y)] = colour;
}

void Raster::line(int x0, int y0, int x1, int y1, uint8_t colour) { dotted_line(x0, y0, x1, y1, colour, 1); }

void Raster::dotted_line(int x0, int y0, int x1, int y1, uint8_t colour, int period) {
    // Bresenham; with a period above 1 only every period-th pixel is set.
    int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    // err tracks both axes at once, with dx positive and dy negative; e2 decides whether to step
    // in x, y or both. With period 3, the pixels at steps 0, 3, 6 and so on are set, so the end
    // point is drawn only when its step falls on the period. A period of 0 or less acts as 1.
    int err = dx + dy;
    for (int step = 0;; ++step) {
        if (step % std::max(period, 1) == 0) set(x0, y0, colour);
        if (x0 == x1 && y0 == y1) break;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void Raster::fill(int x, int y, int w, int h, uint8_t colour) {
    // Clipped to the grid on every side; a zero or negative width or height fills nothing.
    for (int row = std::max(y, 0); row < std::min(y + h, height_); ++row) {
        for (int col = std::max(x, 0); col < std::min(x + w, width_); ++col) pixels_[index(col, row)] = colour;
    }
}

void Raster::frame(int x, int y, int w, int h, uint8_t colour) {
    // The rectangle covers x to x + w - 1 and y to y + h - 1, so frame(0, 0, 10, 5) puts its right
    // edge at column 9.
    line(x, y, x + w - 1, y, colour);
    line(x, y + h - 1, x + w - 1, y + h - 1, colour);
    line(x, y, x, y + h - 1, colour);
    line(x + w - 1, y, x + w - 1, y + h - 1, colour);
}

void Raster::text(int x, int y, std::string_view s, uint8_t colour, int scale) {
    for (char c : s) {
        const auto& rows = glyph(c);
        for (int r = 0; r < kGlyphHeight; ++r) {
            for (int col = 0; col < kGlyphWidth; ++col) {
                // Column 0 tests bit 4 (0x10) and column 4 tests bit 0. Each lit bit becomes a
                // square of scale by scale pixels.
                if (rows[static_cast<std::size_t>(r)] & (0x10 >> col)) fill(x + col * scale, y + r * scale, scale, scale, colour);
            }
        }
        // Each character advances six cells, leaving one blank column between glyphs; text does
        // not wrap.
        x += (kGlyphWidth + 1) * scale;
    }
}

std::vector<uint8_t> encode_bmp_indexed(const Screen& screen) {
    const Raster& raster = screen.raster;
    uint32_t stride = padded_row(static_cast<uint32_t>(raster.width()));
    std::vector<uint8_t> out = bmp_headers(raster, 8, kTableEntries, stride);
    uint8_t* table = out.data() + kFileHeaderSize + kInfoHeaderSize;
    // Table entries are stored as blue, green, red, with the fourth byte left zero. Palette
    // entries past 256 are ignored.
    for (std::size_t i = 0; i < screen.palette.size() && i < kTableEntries; ++i) {
        table[4 * i] = screen.palette[i].b;
        table[4 * i + 1] = screen.palette[i].g;
        table[4 * i + 2] = screen.palette[i].r;
    }
    // Reads back the pixel-data offset just written at byte 10.
    uint8_t* bits = out.data() + get_le32(out.data() + 10);
    for (int y = 0; y < raster.height(); ++y) {
        const uint8_t* src = raster.pixels().data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(raster.width());
        std::copy(src, src + raster.width(), bits + static_cast<std::size_t>(raster.height() - 1 - y) * stride);
    }
    return out;
}

std::vector<uint8_t> encode_bmp_rgb(const Screen& screen) {
    const Raster& raster = screen.raster;
    // Three bytes per pixel before padding: a width of 641 gives 1923, padded to 1924.
    uint32_t stride = padded_row(3u * static_cast<uint32_t>(raster.width()));
    std::vector<uint8_t> out = bmp_headers(raster, 24, 0, stride);
    uint8_t* bits = out.data() + get_le32(out.data() + 10);
    for (int y = 0; y < raster.height(); ++y) {
        uint8_t* row = bits + static_cast<std::size_t>(raster.height() - 1 - y) * stride;
        for (int x = 0; x < raster.width(); ++x) {
            uint8_t index = raster.at(x, y);
            // An index with no palette entry is written as black.
            Rgb c = index < screen.palette.size() ? screen.palette[index] : Rgb{};
            row[3 * x] = c.b;
            row[3 * x + 1] = c.g;
            row[3 * x + 2] = c.r;
        }
    }
    return out;
}

}  // namespace quelix::sim
