#include "image/png_codec.h"

#include "image/colour_table.h"
#include "image/dib.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>
#include <span>

namespace quelix {

namespace {

constexpr std::size_t kPngSignatureSize = 8;
constexpr uint8_t kAlphaBackground = 64;

// libpng reports through these; an error jumps back to the setjmp of the
// call that started the conversion, so nothing is printed and nothing exits.
void png_quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_quiet_warning(png_structp, png_const_charp) {}

// What the decoder collects; it lives outside the function that calls
// setjmp so that a longjmp leaves no C++ object half-alive.
struct PngReadState {
    std::span<const uint8_t> input;
    std::size_t position = kPngSignatureSize;
    bool check_end = true;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bit_depth = 0;
    int colour_type = 0;
    int channels = 0;
    std::size_t row_size = 0;
    std::vector<uint8_t> table;  // BMP colour table entries
    std::vector<uint8_t> pixels;
    std::vector<png_bytep> rows;
};

void read_from_memory(png_structp png, png_bytep out, png_size_t length) {
    auto* s = static_cast<PngReadState*>(png_get_io_ptr(png));
    if (length > s->input.size() - s->position) png_error(png, "read past the end of the data");
    std::memcpy(out, s->input.data() + s->position, length);
    s->position += length;
}

void request_transformations(PngReadState& s) {
    if (s.colour_type == PNG_COLOR_TYPE_GRAY && s.bit_depth < 8) png_set_expand(s.png);
    if (s.bit_depth == 16) png_set_strip_16(s.png);
    if (s.colour_type == PNG_COLOR_TYPE_GRAY || s.colour_type == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(s.png);
    png_set_interlace_handling(s.png);
}

void take_palette(PngReadState& s) {
    png_colorp palette = nullptr;
    int count = 0;
    if (png_get_PLTE(s.png, s.info, &palette, &count) == 0) png_error(s.png, "palette image without a palette");
    count = std::min(count, 1 << s.bit_depth);
    for (int i = 0; i < count; ++i)
        s.table.insert(s.table.end(), {palette[i].blue, palette[i].green, palette[i].red, 0});
}

// All libpng calls of one read. Only the state object is touched, so a jump
// out of libpng leaves nothing to unwind here.
bool decode_png(PngReadState& s) {
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_quiet_error, png_quiet_warning);
    if (s.png == nullptr) return false;
    s.info = png_create_info_struct(s.png);
    if (s.info == nullptr) return false;
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_set_user_limits(s.png, kMaxDibSide, kMaxDibSide);
    png_set_crc_action(s.png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    // We use no ancillary chunk but tRNS: skip the rest unread instead of
    // buffering whatever length a file claims for them.
    png_set_keep_unknown_chunks(s.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_read_fn(s.png, &s, read_from_memory);
    png_set_sig_bytes(s.png, kPngSignatureSize);
    png_read_info(s.png, s.info);
    int interlace = 0;
    png_get_IHDR(s.png, s.info, &s.width, &s.height, &s.bit_depth, &s.colour_type, &interlace, nullptr, nullptr);
    if (int64_t{s.width} * s.height > kMaxBitmapPixels) return false;
    request_transformations(s);
    png_read_update_info(s.png, s.info);
    s.row_size = png_get_rowbytes(s.png, s.info);
    s.channels = png_get_channels(s.png, s.info);
    if (s.colour_type == PNG_COLOR_TYPE_PALETTE) take_palette(s);
    s.pixels.resize(s.row_size * s.height);
    s.rows.resize(s.height);
    for (png_uint_32 y = 0; y < s.height; ++y) s.rows[y] = s.pixels.data() + y * s.row_size;
    png_read_image(s.png, s.rows.data());
    if (s.check_end) png_read_end(s.png, nullptr);
    return true;
}

uint8_t composite(uint8_t c, uint8_t a) {
    if (a == 255) return c;
    if (a == 0) return kAlphaBackground;
    const unsigned t = c * a + kAlphaBackground * (255u - a) + 128u;
    return static_cast<uint8_t>((t + t / 256) / 256);
}

// One decoded row into one BMP row.
void convert_row(const PngReadState& s, const uint8_t* src, uint8_t* dst) {
    if (s.colour_type == PNG_COLOR_TYPE_PALETTE && s.bit_depth == 2) {
        // Four 2-bit pixels per byte become two 4-bit bytes.
        for (png_uint_32 x = 0; x < s.width; ++x) {
            const uint8_t v = (src[x / 4] >> (6 - 2 * (x % 4))) & 3;
            dst[x / 2] |= (x % 2 == 0) ? static_cast<uint8_t>(v << 4) : v;
        }
    } else if (s.colour_type == PNG_COLOR_TYPE_PALETTE) {
        std::memcpy(dst, src, s.row_size);
    } else if (s.channels == 3) {
        for (png_uint_32 x = 0; x < s.width; ++x, src += 3, dst += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
    } else {
        for (png_uint_32 x = 0; x < s.width; ++x, src += 4, dst += 3) {
            dst[0] = composite(src[2], src[3]);
            dst[1] = composite(src[1], src[3]);
            dst[2] = composite(src[0], src[3]);
        }
    }
}

std::vector<uint8_t> build_bmp(const PngReadState& s) {
    const bool palette = s.colour_type == PNG_COLOR_TYPE_PALETTE;
    if (!palette && s.channels != 3 && s.channels != 4) return {};
    BmpLayout layout;
    layout.width = static_cast<int32_t>(s.width);
    layout.height = static_cast<int32_t>(s.height);
    layout.bit_count = palette ? (s.bit_depth == 2 ? 4 : s.bit_depth) : 24;
    layout.colours = static_cast<int32_t>(s.table.size() / 4);
    std::vector<uint8_t> image = make_bmp_image(layout);
    if (image.empty()) return {};
    std::copy(s.table.begin(), s.table.end(), image.begin() + kBmpHeadersSize);
    const std::size_t bits = kBmpHeadersSize + s.table.size();
    const std::size_t stride = static_cast<std::size_t>(dib_stride(layout.width, layout.bit_count));
    for (png_uint_32 y = 0; y < s.height; ++y)
        convert_row(s, s.rows[y], image.data() + bits + (s.height - 1 - y) * stride);
    return image;
}

// `check_end`: whether what follows the image rows is read and checked too.
int decode_to_bmp(std::vector<uint8_t>& bytes, bool check_end) {
    if (bytes.size() < kPngSignatureSize || png_sig_cmp(bytes.data(), 0, kPngSignatureSize) != 0) return 1;
    PngReadState s;
    s.input = bytes;
    s.check_end = check_end;
    bool decoded = false;
    try {
        decoded = decode_png(s);
    } catch (const std::bad_alloc&) {
        // Our own buffers, allocated between libpng calls: the caller
        // reports running out of memory, not a corrupt file.
        png_destroy_read_struct(&s.png, s.info == nullptr ? nullptr : &s.info, nullptr);
        throw;
    }
    png_destroy_read_struct(s.png == nullptr ? nullptr : &s.png, s.info == nullptr ? nullptr : &s.info, nullptr);
    if (!decoded) return 1;
    std::vector<uint8_t> image = build_bmp(s);
    if (image.empty() || !dib_indexes_within_table(image, parse_dib(image))) return 1;
    bytes = std::move(image);
    return 0;
}

}  // namespace

int png_to_bmp(std::vector<uint8_t>& bytes) { return decode_to_bmp(bytes, true); }

int embedded_png_to_bmp(std::vector<uint8_t>& bytes) { return decode_to_bmp(bytes, false); }

namespace {

// zlib level, strategy and row filters by what the image shows, chosen on
// real-world plots, pages and metafiles. Level 9 searches hardest for
// repeats, which is slow on the long repetitive rows of drawings, but some
// line drawings come out up to a quarter larger at any lower level: palette
// images keep it, except plots, which level 8 keeps within a tenth of it in
// half the time. Colour rows gain more from the filter than from the level:
// Paeth on every row at level 6 comes within 4 % of None, Up and Paeth chosen
// per row at level 7 on every colour render of the corpus, in 60 % of the
// time (choosing costs a trial of each). Colour pages of few flat colours
// (screens and pages saved in 24 bits) are mostly rows equal to the row
// above: Up turns them into zeros, which run-length matching packs as
// tightly as level 7 in a fifth of the time. Renders with smoothed edges
// have too many colours for runs to pay.
struct DeflateChoice {
    int level;
    int filters;
    int strategy;
};
constexpr DeflateChoice kPaletteDeflate{9, PNG_FILTER_NONE, Z_DEFAULT_STRATEGY};
constexpr DeflateChoice kPalettePlotDeflate{8, PNG_FILTER_NONE, Z_DEFAULT_STRATEGY};
constexpr DeflateChoice kColourDeflate{6, PNG_FILTER_PAETH, Z_DEFAULT_STRATEGY};
constexpr DeflateChoice kFlatColourDeflate{9, PNG_FILTER_UP, Z_RLE};

// Whether a 24-bit bitmap uses at most 256 colours.
bool few_colours(std::span<const uint8_t> image, const DibInfo& info) {
    ColourTable table;
    for (int32_t row = 0; row < info.height; ++row) {
        const uint8_t* p = image.data() + info.bits + static_cast<std::size_t>(row) * info.stride;
        for (int32_t x = 0; x < info.width; ++x, p += 3)
            if (!table.fits(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16)) return false;
    }
    return true;
}

DeflateChoice deflate_choice(std::span<const uint8_t> image, const DibInfo& info, PngContent content) {
    if (info.bit_count == 24) return few_colours(image, info) ? kFlatColourDeflate : kColourDeflate;
    return content == PngContent::plot ? kPalettePlotDeflate : kPaletteDeflate;
}

struct PngWriteState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<uint8_t> output;  // grows as libpng writes
    std::vector<png_color> palette;
    std::vector<png_const_bytep> rows;
    std::vector<png_text> texts;  // pointing into the caller's PngText
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bit_depth = 0;
    int colour_type = 0;
    DeflateChoice deflate{};
};

// No exception may pass through libpng: running out of memory here becomes
// a libpng error, and the encoder fails.
void write_to_memory(png_structp png, png_bytep data, png_size_t length) {
    auto* s = static_cast<PngWriteState*>(png_get_io_ptr(png));
    try {
        s->output.insert(s->output.end(), data, data + length);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

void flush_memory(png_structp) {}

bool encode_png(PngWriteState& s, const std::function<bool()>& stop) {
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_quiet_error, png_quiet_warning);
    if (s.png == nullptr) return false;
    s.info = png_create_info_struct(s.png);
    if (s.info == nullptr) return false;
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_set_write_fn(s.png, &s, write_to_memory, flush_memory);
    png_set_compression_level(s.png, s.deflate.level);
    png_set_filter(s.png, PNG_FILTER_TYPE_BASE, s.deflate.filters);
    png_set_compression_strategy(s.png, s.deflate.strategy);
    png_set_IHDR(s.png, s.info, s.width, s.height, s.bit_depth, s.colour_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Bitmap rows are blue-green-red; libpng swaps them in its own row copy.
    if (s.colour_type == PNG_COLOR_TYPE_RGB) png_set_bgr(s.png);
    if (!s.palette.empty()) png_set_PLTE(s.png, s.info, s.palette.data(), static_cast<int>(s.palette.size()));
    if (!s.texts.empty()) png_set_text(s.png, s.info, s.texts.data(), static_cast<int>(s.texts.size()));
    png_write_info(s.png, s.info);
    for (png_const_bytep row : s.rows) {
        if (stop && stop()) return false;
        png_write_row(s.png, row);
    }
    png_write_end(s.png, nullptr);
    return true;
}

int encode_bitmap(std::span<const uint8_t> image, std::vector<uint8_t>& png, const PngWriteOptions& options) {
    const DibInfo info = parse_dib(image);
    if (!info.canonical() || info.compression != kBiRgb) return 1;
    PngWriteState s;
    s.deflate = deflate_choice(image, info, options.content);
    for (const PngText& t : options.texts) {
        png_text chunk{};
        chunk.compression = PNG_TEXT_COMPRESSION_NONE;
        chunk.key = const_cast<char*>(t.keyword.c_str());
        chunk.text = const_cast<char*>(t.text.c_str());
        chunk.text_length = t.text.size();
        s.texts.push_back(chunk);
    }
    s.width = static_cast<png_uint_32>(info.width);
    s.height = static_cast<png_uint_32>(info.height);
    s.bit_depth = info.bit_count == 24 ? 8 : info.bit_count;
    s.rows.resize(s.height);
    if (info.bit_count == 24) {
        s.colour_type = PNG_COLOR_TYPE_RGB;
    } else {
        s.colour_type = PNG_COLOR_TYPE_PALETTE;
        for (int i = 0; i < info.colours; ++i) {
            const Bgr c = dib_palette_colour(image, info, i);
            s.palette.push_back({c.r, c.g, c.b});
        }
    }
    for (png_uint_32 y = 0; y < s.height; ++y)
        s.rows[y] = image.data() + info.bits + static_cast<std::size_t>(s.height - 1 - y) * info.stride;
    const bool encoded = encode_png(s, options.stop);
    png_destroy_write_struct(s.png == nullptr ? nullptr : &s.png, s.info == nullptr ? nullptr : &s.info);
    if (!encoded) return 1;
    png = std::move(s.output);
    return 0;
}

}  // namespace

int bmp_to_png(std::span<const uint8_t> bitmap, std::vector<uint8_t>& png, const PngWriteOptions& options) {
    try {
        return encode_bitmap(bitmap, png, options);
    } catch (const std::bad_alloc&) {
        return 1;
    }
}

}  // namespace quelix
