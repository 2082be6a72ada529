/*
 * Turns device-independent bitmaps into RGB32 QImages and shrinks images for painting
 * StretchDIBits. split_packed_dib measures the header and colour table of a packed DIB to cut it
 * into info and rows. dib_to_image checks the header against the rows and pads short palettes. It
 * hands JPEG and PNG payloads to the project's own codecs; for the other formats it puts a BMP
 * file header in front of info and rows so that Qt's BMP reader decodes them. Both functions read
 * the header through packed_header, under the same rule. shrink_image reduces columns, then rows,
 * by keeping or ANDing pixels.
 */
#include "gfx/dib_image.h"

#include "core/byte_cursor.h"
#include "image/dib.h"
#include "image/dib_info_header.h"
#include "image/jpeg_codec.h"
#include "image/png_codec.h"

#include <QByteArray>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace quelix {
namespace {

// An info header of exactly 40 bytes is followed by the three masks of a
// bit-field bitmap; the longer ones hold them.
constexpr uint64_t kMaskEntries = 3;
// The three masks take 3 × 4 = 12 bytes. They are counted only when a bare 40-byte header does not
// carry them itself.
constexpr uint64_t kMaskBytes = kMaskEntries * 4;

// The splitter and the decoder both read the header under this one rule.
std::optional<DibInfoHeader> packed_header(std::span<const uint8_t> info) {
    return read_dib_info_header(info, kPackedDibHeaderRule);
}

}  // namespace

std::optional<std::pair<std::span<const uint8_t>, std::span<const uint8_t>>> split_packed_dib(
    std::span<const uint8_t> dib, bool palette_indexes) {
    const std::optional<DibInfoHeader> h = packed_header(dib);
    if (!h) return std::nullopt;
    // Depths 1 to 8 have a palette of colours_used entries, or 2^bit_count entries when that is 0.
    // Deeper images carry only the colours_used entries they declare. Example: 4 bits with
    // colours_used 0 gives 16 entries, 64 bytes at 4 bytes each.
    const uint64_t table =
        h->bit_count >= 1 && h->bit_count <= 8 ? (h->colours_used != 0 ? h->colours_used : 1u << h->bit_count)
                                               : h->colours_used;
    const uint64_t entry = palette_indexes ? 2 : 4;
    uint64_t table_bytes = table * entry;
    if (h->compression == kBiBitfields && h->size == kBmpInfoHeaderSize) table_bytes += kMaskBytes;
    // The table is rounded up to a multiple of 4 bytes, which matters only for 2-byte palette
    // indexes. Example: 3 entries take 6 bytes and become 8, so a 40-byte header gives info_size
    // 48.
    const uint64_t info_size = h->size + ((table_bytes + 3) & ~uint64_t{3});
    const ByteCursor in(dib);
    // Only the info part has to fit; the rows span may be empty.
    if (!in.holds(0, info_size)) return std::nullopt;
    return std::pair{in.bytes_at(0, info_size), in.bytes_from(info_size)};
}

// A buffer too short to hold the height counts as bottom-up. Otherwise a positive height means
// bottom row first and a negative one means top row first.
bool dib_is_bottom_up(std::span<const uint8_t> info) {
    const ByteCursor in(info);
    return !in.holds(dib_field::kHeight, 4) || in.i32_at(dib_field::kHeight) > 0;
}

QImage dib_to_image(std::span<const uint8_t> info, std::span<const uint8_t> bits) {
    const std::optional<DibInfoHeader> h = packed_header(info);
    if (!h) return {};
    const int32_t width = h->width;
    // A negative height only marks top-down rows; its magnitude is the row count.
    const int64_t height = std::llabs(static_cast<int64_t>(h->height));
    const uint16_t bit_count = h->bit_count;
    const uint32_t compression = h->compression;
    // The product is taken in 64 bits, so 70000 × 70000 cannot wrap before it is compared with
    // kMaxDibPixels.
    if (width <= 0 || height == 0 || int64_t{width} * height > kMaxDibPixels) return {};
    if (compression == kBiJpeg || compression == kBiPng) {
        // The rows are a whole JPEG or PNG file of the header's size. Our own
        // decoders take it: they refuse damage quietly, where Qt's print
        // libpng's complaints on stderr.
        std::vector<uint8_t> bmp(bits.begin(), bits.end());
        // Afterwards bmp is read as a BMP file; a nonzero return from either codec gives a null
        // image.
        if ((compression == kBiPng ? embedded_png_to_bmp(bmp) : jpeg_to_bmp(bmp)) != 0) return {};
        QImage image = QImage::fromData(bmp.data(), static_cast<int>(bmp.size()), "BMP");
        // A decoded picture whose size differs from the header's is refused.
        if (image.isNull() || image.width() != width || image.height() != height) return {};
        return image.convertToFormat(QImage::Format_RGB32);
    }
    const bool indexed = bit_count == 1 || bit_count == 4 || bit_count == 8;
    if (!indexed && bit_count != 16 && bit_count != 24 && bit_count != 32) return {};
    // Only 1, 4 and 8 bits take a palette, and a declared colours_used above 2^bit_count is
    // refused. For bit fields with a bare 40-byte header, the three masks take the place of a
    // table.
    uint64_t table = indexed ? (h->colours_used != 0 ? h->colours_used : 1u << bit_count) : 0;
    if (indexed && table > (1u << bit_count)) return {};
    if (compression == kBiBitfields && h->size == kBmpInfoHeaderSize) table = kMaskEntries;
    std::vector<uint8_t> padded;
    // Example: an 8-bit image with colours_used 0 needs 256 entries, 40 + 1024 bytes. If info
    // holds only 40 + 64 bytes, its 16 stored colours are copied and the other 240 are
    // zero-filled. padded is declared outside the if because info refers to it afterwards.
    if (h->size + table * 4 > info.size()) {
        // Some writers leave biClrUsed 0 and store fewer colours than the
        // depth holds: the colours missing are black.
        const uint64_t stored = info.size() >= h->size ? (info.size() - h->size) / 4 : 0;
        // Padding applies only to an implicit palette that has at least one stored colour.
        if (!indexed || h->colours_used != 0 || stored == 0) return {};
        padded.assign(info.begin(), info.begin() + static_cast<std::ptrdiff_t>(h->size + stored * 4));
        padded.resize(h->size + table * 4, 0);
        info = padded;
    }
    const bool rle = compression == kBiRle8 || compression == kBiRle4;
    // Run-length rows must be bottom-up and match their depth: RLE8 needs 8 bits, RLE4 needs 4.
    if (rle && (h->height < 0 || bit_count != (compression == kBiRle8 ? 8 : 4))) return {};
    if (compression == kBiBitfields && bit_count != 16 && bit_count != 32) return {};
    if (!rle && compression != kBiRgb && compression != kBiBitfields) return {};
    // Each row is padded to 32 bits. Example: width 10 at 24 bits is 240 bits, rounded up to 256,
    // a stride of 32 bytes. Compressed rows have no fixed length, so only uncompressed rows are
    // checked against stride × height.
    const uint64_t stride = ((uint64_t{static_cast<uint32_t>(width)} * bit_count + 31) / 32) * 4;
    if (!rle && bits.size() < stride * static_cast<uint64_t>(height)) return {};

    // Qt's BMP reader does the pixel work once it sees a whole file.
    const uint32_t offset = static_cast<uint32_t>(kBmpFileHeaderSize + info.size());
    QByteArray file(static_cast<qsizetype>(offset + bits.size()), '\0');
    auto* out = reinterpret_cast<uint8_t*>(file.data());
    write_bmp_file_header(out, static_cast<uint32_t>(file.size()), offset);
    std::copy(info.begin(), info.end(), out + kBmpFileHeaderSize);
    std::copy(bits.begin(), bits.end(), out + offset);
    QImage image = QImage::fromData(file, "BMP");
    if (image.isNull() || image.width() != width || image.height() != height) return {};
    return image.convertToFormat(QImage::Format_RGB32);
}

// A target size outside 1 to the source size returns the converted source at full size. Output
// index x covers source indices from x·sw/width up to (x+1)·sw/width. Example: 5 columns shrunk to
// 2 gives columns 0–1 and columns 2–4.
QImage shrink_image(const QImage& image, int width, int height, bool keep_dark) {
    const QImage src = image.convertToFormat(QImage::Format_RGB32);
    const int sw = src.width(), sh = src.height();
    if (width <= 0 || height <= 0 || width > sw || height > sh) return src;
    // Columns first, then rows; each output pixel ANDs the run that maps to it.
    QImage narrow(width, sh, QImage::Format_RGB32);
    for (int y = 0; y < sh; ++y) {
        const auto* in = reinterpret_cast<const uint32_t*>(src.constScanLine(y));
        auto* row = reinterpret_cast<uint32_t*>(narrow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int from = static_cast<int>(int64_t{x} * sw / width);
            const int to = static_cast<int>(int64_t{x + 1} * sw / width);
            uint32_t v = in[from];
            // ANDing clears a bit if any pixel in the run has it clear, so a dark pixel darkens
            // the whole run.
            if (keep_dark)
                for (int i = from + 1; i < to; ++i) v &= in[i];
            row[x] = v;
        }
    }
    QImage out(width, height, QImage::Format_RGB32);
    std::vector<uint32_t> acc(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        const int from = static_cast<int>(int64_t{y} * sh / height);
        const int to = static_cast<int>(int64_t{y + 1} * sh / height);
        // acc starts as all ones, the identity for AND. Without keep_dark the loop reads only row
        // from, so acc becomes a copy of that row.
        std::fill(acc.begin(), acc.end(), 0xFFFFFFFFu);
        for (int r = from; r < (keep_dark ? to : from + 1); ++r) {
            const auto* in = reinterpret_cast<const uint32_t*>(narrow.constScanLine(r));
            for (int x = 0; x < width; ++x) acc[static_cast<std::size_t>(x)] &= in[x];
        }
        std::copy(acc.begin(), acc.end(), reinterpret_cast<uint32_t*>(out.scanLine(y)));
    }
    return out;
}

}  // namespace quelix
