// JPEG bytes <-> BMP file images, in memory, with libjpeg(-turbo).
//
// Writing takes 8- and 24-bit bitmaps with a 12-byte header or an info
// header of 40 bytes or more (the caller widens 1- and 4-bit ones with
// expand_to_8bit). Pixels per metre become a JFIF density in dots per
// centimetre.
// Reading gives a 24-bit bitmap for colour images and an 8-bit one with a
// grey ramp for greyscale images. CMYK and YCCK images are converted to RGB
// (Adobe files store inverted CMYK). A JFIF density in dots per centimetre
// comes back as pixels per metre. Corrupt data, including data that libjpeg
// could only decode by guessing (a truncated or damaged stream), is refused;
// stray bytes before a marker, which libjpeg skips without loss, are not.
// Library errors never end the program: both directions return 1 and leave
// their input as it was; only a read that runs out of memory throws
// std::bad_alloc, so the caller can say so instead of calling the file corrupt.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace quelix {

// Replaces a BMP file image by JPEG bytes at `quality` (0 to 100). Fails
// when `stop` (asked before every row) says to stop.
int bmp_to_jpeg(std::vector<uint8_t>& image, int quality, const std::function<bool()>& stop = {});

// Replaces JPEG bytes by a BMP file image.
int jpeg_to_bmp(std::vector<uint8_t>& bytes);

}  // namespace quelix
