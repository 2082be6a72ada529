#include "image/rle.h"

#include "core/byte_order.h"

#include <algorithm>
#include <new>

namespace quelix {

namespace {

// Headroom of the compressed block over the uncompressed bitmap.
constexpr std::size_t kCompressSlack = 10000;
constexpr uint8_t kEscape = 0;
constexpr uint8_t kEndOfLine = 0;
constexpr uint8_t kEndOfBitmap = 1;
constexpr uint8_t kDelta = 2;

std::size_t longest_count(RleMode mode) { return mode == kRle8 ? 255 : 127; }
// Pixels in `bytes` bytes: two a byte in RLE4, but only one in a last byte
// that is half padding (a row of odd width); other readers take the count
// as it stands and would carry the padding into the next row.
uint8_t pixel_count(std::size_t bytes, RleMode mode, bool half_last = false) {
    if (mode == kRle8) return static_cast<uint8_t>(bytes);
    return static_cast<uint8_t>(2 * bytes - (half_last ? 1 : 0));
}

std::size_t run_length(std::span<const uint8_t> row, std::size_t i, std::size_t limit) {
    std::size_t k = 1;
    while (k < limit && i + k < row.size() && row[i + k] == row[i]) ++k;
    return k;
}

// A literal starting at i: it grows while each byte differs from the next;
// a byte equal to its successor is left to start the next run, unless the
// literal has just filled up or reached the end of the row.
std::size_t literal_length(std::span<const uint8_t> row, std::size_t i, std::size_t limit) {
    const std::size_t n = row.size();
    std::size_t length = 1;
    while (length < limit && i + length < n) {
        ++length;
        if (length == limit || i + length == n) break;
        if (row[i + length - 1] == row[i + length]) {
            --length;
            break;
        }
    }
    return length;
}

void set_pixel(std::span<uint8_t> row, int32_t x, uint8_t value, RleMode mode) {
    if (mode == kRle8) {
        row[static_cast<std::size_t>(x)] = value;
        return;
    }
    uint8_t& byte = row[static_cast<std::size_t>(x / 2)];
    byte = (x % 2 == 0) ? static_cast<uint8_t>((byte & 0x0f) | (value << 4)) : static_cast<uint8_t>((byte & 0xf0) | value);
}

// Colour of pixel j of a run or literal: RLE4 bytes give high nibble first.
uint8_t nibble_or_byte(uint8_t byte, int32_t j, RleMode mode) {
    if (mode == kRle8) return byte;
    return (j % 2 == 0) ? static_cast<uint8_t>(byte >> 4) : static_cast<uint8_t>(byte & 0x0f);
}

}  // namespace

void rle_encode_row(std::span<const uint8_t> row, RleMode mode, int32_t width, std::vector<uint8_t>& out) {
    const std::size_t limit = longest_count(mode);
    const std::size_t n = row.size();
    const bool half_last = mode == kRle4 && width % 2 == 1;
    // Whether `bytes` bytes from byte `at` end the row on a half-padding byte.
    const auto ends_half = [&](std::size_t at, std::size_t bytes) { return half_last && at + bytes == n; };
    std::size_t i = 0;
    while (i < n) {
        const uint8_t c = row[i];
        if (i + 1 < n && row[i + 1] == c) {
            const std::size_t k = run_length(row, i, limit);
            out.insert(out.end(), {pixel_count(k, mode, ends_half(i, k)), c});
            i += k;
            continue;
        }
        if (i + 1 == n) {
            out.insert(out.end(), {pixel_count(1, mode, ends_half(i, 1)), c});
            break;
        }
        std::size_t length = literal_length(row, i, limit);
        // A half byte goes as a run of its own: some readers (Pillow) take an
        // odd literal count one pixel short.
        if (length >= 3 && ends_half(i, length)) --length;
        if (length < 3) {
            for (std::size_t j = 0; j < length; ++j)
                out.insert(out.end(), {pixel_count(1, mode, ends_half(i + j, 1)), row[i + j]});
        } else {
            out.insert(out.end(), {kEscape, pixel_count(length, mode, ends_half(i, length))});
            out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(i),
                       row.begin() + static_cast<std::ptrdiff_t>(i + length));
            if (length % 2 == 1) out.push_back(0);
        }
        i += length;
    }
    out.insert(out.end(), {kEscape, kEndOfLine});
}

namespace {

std::optional<std::vector<uint8_t>> compress_rows(std::span<const uint8_t> image, DibInfo& info) {
    const RleMode mode = info.bit_count == 8 ? kRle8 : kRle4;
    const std::size_t limit = std::max<std::size_t>(info.file_size, image.size()) + kCompressSlack;
    const std::size_t off_bits = kBmpHeadersSize + 4 * static_cast<std::size_t>(info.colours);
    std::vector<uint8_t> out(off_bits, 0);
    out.reserve(std::min(limit, image.size()));
    std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(info.palette), 4 * info.colours,
                out.begin() + kBmpHeadersSize);
    for (int32_t row = 0; row < info.height; ++row) {
        const std::size_t at = info.bits + static_cast<std::size_t>(row) * info.stride;
        rle_encode_row(image.subspan(at, static_cast<std::size_t>(info.row_bytes)), mode, info.width, out);
        if (out.size() + 2 > limit) return std::nullopt;
    }
    out.insert(out.end(), {kEscape, kEndOfBitmap});
    const BmpLayout layout{info.width, info.height, info.bit_count, info.colours, 0, 0};
    write_bmp_file_header(out.data(), static_cast<uint32_t>(out.size()), static_cast<uint32_t>(off_bits));
    write_bmp_info_header(out.data() + kBmpFileHeaderSize, layout, mode == kRle8 ? kBiRle8 : kBiRle4,
                          static_cast<uint32_t>(out.size() - off_bits));
    info = parse_dib(out);
    return out;
}

}  // namespace

std::optional<std::vector<uint8_t>> rle_compress(std::span<const uint8_t> image, DibInfo& info) {
    if (info.invalid != 0 || info.rle_candidate == 0) return std::nullopt;
    // Without memory for the copy the bitmap is written uncompressed.
    try {
        return compress_rows(image, info);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

RleRowResult rle_decode_row(ByteCursor& in, std::span<uint8_t> row, RleMode mode, int32_t& x) {
    const int32_t capacity = static_cast<int32_t>(row.size()) * (mode == kRle8 ? 1 : 2);
    for (;;) {
        if (in.remaining() == 0) return {RleRowEnd::end_of_bitmap};
        const uint8_t count = in.u8();
        const uint8_t second = in.u8();
        if (in.failed()) return {RleRowEnd::corrupt};
        if (count != 0) {
            if (count > capacity - x) return {RleRowEnd::corrupt};
            if (mode == kRle8 || (x % 2 == 0 && count % 2 == 0)) {
                // Whole bytes: a fill.
                const int32_t at = mode == kRle8 ? x : x / 2;
                std::fill_n(row.begin() + at, mode == kRle8 ? count : count / 2, second);
                x += count;
                continue;
            }
            for (int32_t j = 0; j < count; ++j) set_pixel(row, x++, nibble_or_byte(second, j, mode), mode);
            continue;
        }
        switch (second) {
        case kEndOfLine: return {RleRowEnd::end_of_line};
        case kEndOfBitmap: return {RleRowEnd::end_of_bitmap};
        case kDelta: {
            const uint8_t dx = in.u8();
            const uint8_t dy = in.u8();
            if (in.failed()) return {RleRowEnd::corrupt};
            return {RleRowEnd::delta, dx, dy};
        }
        default: {
            const int32_t pixels = second;
            const std::size_t bytes = mode == kRle8 ? pixels : (pixels + 1) / 2;
            const std::span<const uint8_t> data = in.take(bytes + bytes % 2);
            if (in.failed() || pixels > capacity - x) return {RleRowEnd::corrupt};
            if (mode == kRle8) {
                std::copy_n(data.begin(), pixels, row.begin() + x);
                x += pixels;
                continue;
            }
            for (int32_t j = 0; j < pixels; ++j) {
                const uint8_t byte = data[static_cast<std::size_t>(mode == kRle8 ? j : j / 2)];
                set_pixel(row, x++, nibble_or_byte(byte, j, mode), mode);
            }
        }
        }
    }
}

int64_t rle_expand(std::vector<uint8_t>& image, DibInfo& info) {
    // RLE implies 4 or 8 bits and bottom-up rows (parse_dib checks both).
    if (info.invalid != 0 || info.header_size < kBmpInfoHeaderSize ||
        (info.compression != kBiRle8 && info.compression != kBiRle4))
        return -1;
    const RleMode mode = info.compression == kBiRle8 ? kRle8 : kRle4;
    const int32_t colours = info.colours;
    std::vector<uint8_t> out = make_bmp_image({info.width, info.height, info.bit_count, colours, 0, 0});
    if (out.empty()) return -1;
    std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(info.palette), 4 * colours,
                out.begin() + kBmpHeadersSize);
    const std::size_t bits = kBmpHeadersSize + 4 * static_cast<std::size_t>(colours);
    const std::size_t stride = static_cast<std::size_t>(info.stride);
    // Codes may fill a row up to its padding (some writers do); the padding
    // is cleared again afterwards.
    const int32_t capacity = info.stride * (mode == kRle8 ? 1 : 2);
    ByteCursor in(image, info.bits);
    int32_t row = 0;
    int32_t x = 0;
    while (row < info.height) {
        const RleRowResult r = rle_decode_row(in, std::span<uint8_t>(out.data() + bits + row * stride, stride), mode, x);
        if (r.end == RleRowEnd::corrupt) return -1;
        if (r.end == RleRowEnd::end_of_bitmap) break;
        if (r.end == RleRowEnd::end_of_line) {
            ++row;
            x = 0;
            continue;
        }
        // A delta stays inside the image; one to just past the last row
        // ends it.
        x += r.dx;
        row += r.dy;
        if (x > capacity || row > info.height) return -1;
    }
    for (int32_t r = 0; r < info.height; ++r)
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(bits + r * stride + info.row_bytes),
                  out.begin() + static_cast<std::ptrdiff_t>(bits + (r + 1) * stride), 0);
    image = std::move(out);
    info = parse_dib(image);
    return info.file_size;
}

}  // namespace quelix
