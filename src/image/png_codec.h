// PNG bytes <-> BMP file images, in memory, with libpng.
//
// Reading: greyscale becomes 24-bit RGB (low depths expanded, their tRNS
// turned into alpha), 16-bit samples keep their high byte, palette images
// keep their palette and depth (2-bit palettes are widened to 4 bits, which
// BMP can hold), and alpha is composited over grey (64, 64, 64). A palette's
// tRNS and the tRNS of 8/16-bit grey and RGB images are ignored. A palette
// image whose pixels name entries past its palette is refused.
// Writing: 24-bit bitmaps as 8-bit RGB, 1/4/8-bit bitmaps as palette images
// of the same depth. How hard the rows are compressed depends on what they
// show (see png_codec.cpp); any PNG reader decodes the same pixels.
// libpng errors end the conversion cleanly (status 1); a PNG read then
// leaves its input as it was. A read that runs out of memory for its own buffers throws
// std::bad_alloc instead, so the caller can say so; a write returns 1.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace quelix {

// A tEXt chunk: a keyword of 1 to 79 Latin-1 characters and its text
// (printable, no NUL).
struct PngText {
    std::string keyword;
    std::string text;
};

// Replaces PNG bytes by a BMP file image. Returns 0, or 1 when the bytes are
// not a PNG, are corrupt, or describe more than kMaxBitmapPixels pixels.
int png_to_bmp(std::vector<uint8_t>& bytes);

// What a bitmap shows, for the choice of compression.
enum class PngContent {
    picture,  // anything: captured screens, pages, rendered metafiles
    plot,     // a rendered plotter drawing
};

// As png_to_bmp for a PNG inside another file (the bitmap of a metafile
// record): it is taken once its rows are read, as other readers take it,
// whatever chunks come after them.
int embedded_png_to_bmp(std::vector<uint8_t>& bytes);

// Writes a canonical uncompressed BMP file image (1, 4, 8 or 24 bits) as
// PNG bytes into `png`. Returns 0, or 1 when the bitmap cannot be written as
// PNG or the options' `stop` says to stop; `png` is then left as it was (it
// may be the bitmap's own vector).
struct PngWriteOptions {
    PngContent content = PngContent::picture;
    std::span<const PngText> texts;  // tEXt chunks before the image data
    std::function<bool()> stop;      // asked after every row
};
int bmp_to_png(std::span<const uint8_t> bitmap, std::vector<uint8_t>& png, const PngWriteOptions& options = {});

}  // namespace quelix
