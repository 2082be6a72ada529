// The BMP source of the JPEG compressor: feeds an in-memory BMP file image
// (a core header or an info header of 40 bytes or more, kJpegSourceHeaderRule
// of image/dib_info_header.h; 8 or 24 bits) to libjpeg as RGB rows, top row
// first. Internal to the JPEG writer (image/jpeg_codec.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

namespace quelix {

struct BmpSource {
    // Reads the headers and colour map and sets the compressor's input
    // parameters; 0 on success, 1 for a bitmap this source does not take.
    int (*start_input)(j_compress_ptr cinfo, BmpSource* source);
    // Converts the next row into `buffer[0]`; returns the number of rows (1).
    JDIMENSION (*get_pixel_rows)(j_compress_ptr cinfo, BmpSource* source);
    JSAMPARRAY buffer;

    // Private to the module.
    const uint8_t* input;
    std::size_t input_size;
    std::size_t pixels;       // offset of the first stored row
    JSAMPARRAY colour_map;    // 3 x 256: red, green, blue
    std::size_t row_stride;   // stored row width, padded to 4
    JDIMENSION next_row;      // rows handed out so far
    int bit_count;
};

// Allocated in the compressor's image pool; the input is not read yet.
BmpSource* jinit_read_bmp(j_compress_ptr cinfo, const uint8_t* bmp, std::size_t size);

}  // namespace quelix
