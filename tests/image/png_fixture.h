// PNG files of any colour type and depth for the reader tests, written with
// libpng directly (our writer makes only RGB and palette images).
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <vector>

namespace quelix::test {

// Everything write_png passes to libpng. The rows are read straight through row pointers, so there
// must be at least height of them, each holding the packed bytes of one row.
struct PngShape {
    uint32_t width = 0;
    uint32_t height = 0;
    int colour_type = PNG_COLOR_TYPE_RGB;
    int bit_depth = 8;
    std::vector<std::vector<uint8_t>> rows;  // packed PNG rows, top first
    std::vector<png_color> palette;
    // Written as a palette tRNS chunk whenever it is not empty.
    std::vector<uint8_t> trns;  // palette alpha values
    // When set, grey_trns_value is written as the grey key of a tRNS chunk, so pixels of that
    // value count as transparent.
    bool grey_trns = false;
    uint16_t grey_trns_value = 0;
};

inline PngShape png_shape(uint32_t width, uint32_t height, int colour_type, int bit_depth,
                        std::vector<std::vector<uint8_t>> rows) {
    PngShape shape;
    shape.width = width;
    shape.height = height;
    shape.colour_type = colour_type;
    shape.bit_depth = bit_depth;
    shape.rows = std::move(rows);
    return shape;
}

namespace detail {
inline void append_png(png_structp png, png_bytep data, png_size_t length) {
    // libpng's write callback, which appends each block to the vector registered as the I/O
    // pointer.
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
inline void no_flush(png_structp) {}
inline bool write_png(const PngShape& shape, std::vector<uint8_t>& out, std::vector<png_bytep>& rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng long-jumps back here on any error; the structs are freed and false is returned, after
    // which make_png gives an empty vector.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, append_png, no_flush);
    png_set_IHDR(png, info, shape.width, shape.height, shape.bit_depth, shape.colour_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!shape.palette.empty())
        png_set_PLTE(png, info, shape.palette.data(), static_cast<int>(shape.palette.size()));
    if (!shape.trns.empty()) png_set_tRNS(png, info, shape.trns.data(), static_cast<int>(shape.trns.size()), nullptr);
    if (shape.grey_trns) {
        png_color_16 key{};
        key.gray = shape.grey_trns_value;
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    // Writes every row in order from the pointer list, top row first.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
}  // namespace detail

// The shape is taken by value, so the row pointers collected below point into its own row buffers,
// and those buffers live until write_png returns.
inline std::vector<uint8_t> make_png(PngShape shape) {
    std::vector<png_bytep> rows;
    for (auto& r : shape.rows) rows.push_back(r.data());
    std::vector<uint8_t> out;
    if (!detail::write_png(shape, out, rows)) out.clear();
    return out;
}

}  // namespace quelix::test
