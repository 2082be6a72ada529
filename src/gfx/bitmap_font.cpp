#include "gfx/bitmap_font.h"

#include "core/byte_order.h"
#include "image/dib_info_header.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quelix {
namespace {

constexpr std::size_t kMaxHorizontalChars = 174;  // (174 + 0) * 32 bytes fit the buffer
constexpr std::size_t kMaxVerticalChars = 87;     // 87 * 64 bytes fit the buffer

// BITMAPINFOHEADER for a one-bit image, then the ink and white entries.
std::array<uint8_t, 48> glyph_image_info(int32_t width, int32_t height, Colour ink) {
    std::array<uint8_t, 48> info{};
    using namespace dib_field;
    put_le32(info.data() + kSize, kBmpInfoHeaderSize);
    put_le32(info.data() + kWidth, static_cast<uint32_t>(width));
    put_le32(info.data() + kHeight, static_cast<uint32_t>(height));
    put_le16(info.data() + kPlanes, 1);
    put_le16(info.data() + kBitCount, 1);
    put_le32(info.data() + kClrUsed, 2);
    put_le32(info.data() + kClrImportant, 2);
    info[kBmpInfoHeaderSize] = ink.b;
    info[kBmpInfoHeaderSize + 1] = ink.g;
    info[kBmpInfoHeaderSize + 2] = ink.r;
    info[kBmpInfoHeaderSize + 4] = info[kBmpInfoHeaderSize + 5] = info[kBmpInfoHeaderSize + 6] = 255;
    return info;
}

// Device coordinates stay in GDI's range whatever the sizes multiply to.
int32_t clamp_coordinate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -(1 << 27), (1 << 27) - 1)); }

void draw_horizontal(DrawContext& dc, int32_t x, int32_t y, int32_t w, int32_t h, std::string_view text, Colour ink,
                     std::array<uint8_t, kGlyphBufferSize>& buffer) {
    const std::size_t n = text.size();
    const std::size_t m = n + (n % 2);  // rows of whole 4-byte groups
    const std::size_t row_bytes = m * 2;
    std::fill_n(buffer.begin(), m * 32, 255);
    for (std::size_t i = 0; i < n; ++i) {
        const Glyph& g = horizontal_glyph(static_cast<unsigned char>(text[i]));
        for (std::size_t j = 0; j < kGlyphSize; ++j) {
            buffer[j * row_bytes + 2 * i] = g[2 * j];
            buffer[j * row_bytes + 2 * i + 1] = g[2 * j + 1];
        }
    }
    const auto width = static_cast<int32_t>(n * kGlyphSize);
    const auto info = glyph_image_info(width, kGlyphSize, ink);
    dc.set_stretch_mode(StretchMode::black_on_white);
    const int32_t length = clamp_coordinate(int64_t{w} * static_cast<int64_t>(n));
    dc.stretch_dib({x, y, length, h}, {0, 0, width, kGlyphSize}, info, std::span(buffer.data(), m * 32), kRopSrcCopy);
    dc.label_text({x, y, clamp_coordinate(int64_t{x} + length), clamp_coordinate(int64_t{y} + h)}, text, false);
}

void draw_vertical(DrawContext& dc, int32_t x, int32_t y, int32_t w, int32_t h, std::string_view text, Colour ink,
                   std::array<uint8_t, kGlyphBufferSize>& buffer) {
    const std::size_t n = text.size();
    std::fill_n(buffer.begin(), n * 64, 255);
    // Bottom-up image: the last character fills the first rows.
    for (std::size_t k = 0; k < n; ++k) {
        const Glyph& g = vertical_glyph(static_cast<unsigned char>(text[n - 1 - k]));
        for (std::size_t j = 0; j < kGlyphSize; ++j) {
            buffer[(16 * k + j) * 4] = g[2 * j];
            buffer[(16 * k + j) * 4 + 1] = g[2 * j + 1];
        }
    }
    const auto height = static_cast<int32_t>(n * kGlyphSize);
    const auto info = glyph_image_info(kGlyphSize, height, ink);
    // The tops of the turned characters point right: (x, y) is the image's
    // top-right corner, and the cell is h across, as upright text is h high.
    const auto left = clamp_coordinate(int64_t{x} - h);
    dc.set_stretch_mode(StretchMode::black_on_white);
    const int32_t length = clamp_coordinate(int64_t{w} * static_cast<int64_t>(n));
    dc.stretch_dib({left, y, h, length}, {0, 0, kGlyphSize, height}, info, std::span(buffer.data(), n * 64), kRopSrcCopy);
    dc.label_text({left, y, clamp_coordinate(int64_t{left} + h), clamp_coordinate(int64_t{y} + length)}, text, true);
}

// Whether [a, a + size) (size of either sign) meets [low, high).
bool meets(int64_t a, int64_t size, int64_t low, int64_t high) {
    const int64_t from = std::min(a, a + size), to = std::max(a, a + size);
    return to > low && from < high && size != 0;
}

}  // namespace

CharacterRun characters_on_page(int32_t x, int32_t y, int32_t w, int32_t h, std::size_t n, int32_t orientation,
                                const Rect& page) {
    // Where draw_horizontal and draw_vertical put the images: along the
    // text each character takes w, across it the image is h (or 0.9 h,
    // left of x) thick.
    const bool across = orientation == 0;
    const int64_t along_start = across ? x : y;
    const int64_t along_low = across ? page.left : page.top, along_high = across ? page.right : page.bottom;
    const bool band = across ? meets(y, h, page.top, page.bottom)
                             : meets(int64_t{x} - static_cast<int64_t>(3.34f * static_cast<float>(w)),
                                     static_cast<int64_t>(0.9f * static_cast<float>(h)), page.left, page.right);
    CharacterRun run;
    if (!band) return run;
    for (std::size_t k = 0; k < n; ++k) {
        const bool on = meets(along_start + int64_t{w} * static_cast<int64_t>(k), w, along_low, along_high);
        if (on && run.count == 0) run.first = k;
        if (on) ++run.count;
        else if (run.count != 0) break;
    }
    return run;
}

std::size_t draw_bitmap_text_on_page(DrawContext& dc, int32_t x, int32_t y, int32_t w, int32_t h, std::string_view text,
                                     int32_t orientation, Colour ink, const Rect& page, std::size_t limit) {
    const CharacterRun run = characters_on_page(x, y, w, h, text.size(), orientation, page);
    const std::size_t count = std::min(run.count, limit);
    if (count == 0) return 0;
    const int64_t shift = int64_t{w} * static_cast<int64_t>(run.first);
    if (orientation == 0) x = clamp_coordinate(x + shift);
    else y = clamp_coordinate(y + shift);
    draw_bitmap_text(dc, x, y, w, h, text.substr(run.first, count), orientation, ink);
    return count;
}

std::size_t label_character_budget(int32_t w, int32_t page_width, int32_t page_height) {
    const double diagonal = std::hypot(static_cast<double>(page_width), static_cast<double>(page_height));
    return static_cast<std::size_t>(std::ceil(diagonal / std::max(std::abs(static_cast<double>(w)), 1.0))) + 1;
}

void draw_bitmap_text(DrawContext& dc, int32_t x, int32_t y, int32_t w, int32_t h, std::string_view text,
                      int32_t orientation, Colour ink) {
    std::array<uint8_t, kGlyphBufferSize> buffer;
    // A text longer than one image holds is drawn as consecutive images,
    // each where its characters would have been in one image.
    const std::size_t part = orientation == 0 ? kMaxHorizontalChars : kMaxVerticalChars;
    for (std::size_t start = 0; start < text.size(); start += part) {
        const std::string_view piece = text.substr(start, part);
        const int64_t advance = int64_t{w} * static_cast<int64_t>(start);
        if (orientation == 0) draw_horizontal(dc, clamp_coordinate(x + advance), y, w, h, piece, ink, buffer);
        else draw_vertical(dc, x, clamp_coordinate(y + advance), w, h, piece, ink, buffer);
    }
}

}  // namespace quelix
