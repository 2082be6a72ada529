// The analyser's frame buffer: one palette index per pixel, top row first,
// with the few drawing operations its display firmware needs.
#pragma once

#include "engine/model.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace quelix::sim {

class Raster {
public:
    Raster(int width, int height, uint8_t background);

    int width() const { return width_; }
    int height() const { return height_; }
    uint8_t at(int x, int y) const { return pixels_[index(x, y)]; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }

    void set(int x, int y, uint8_t colour);  // clipped
    void line(int x0, int y0, int x1, int y1, uint8_t colour);
    void dotted_line(int x0, int y0, int x1, int y1, uint8_t colour, int period);
    void fill(int x, int y, int w, int h, uint8_t colour);
    void frame(int x, int y, int w, int h, uint8_t colour);
    // Text in the 5 x 7 font, one character cell every 6 x scale pixels.
    void text(int x, int y, std::string_view s, uint8_t colour, int scale = 1);

private:
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
    }

    int width_;
    int height_;
    std::vector<uint8_t> pixels_;
};

// A rendered screen: the frame buffer and the colours of its indices.
struct Screen {
    Raster raster;
    std::vector<Rgb> palette;  // at most 256 entries
};

// Complete BMP file images, bottom row first, rows padded to 4 bytes.
std::vector<uint8_t> encode_bmp_indexed(const Screen& screen);  // 8 bits, 256-entry table
std::vector<uint8_t> encode_bmp_rgb(const Screen& screen);      // 24 bits

}  // namespace quelix::sim
