// Small metafiles built record by record, as other programs write them, and
// a renderer for looking at the picture they make.
#pragma once

#include "core/byte_order.h"
#include "gfx/emf_player.h"
#include "gfx/painter_context.h"

#include <QImage>
#include <QPainter>

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace quelix::test {

inline void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

inline void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

inline uint32_t f32(float f) { return std::bit_cast<uint32_t>(f); }

// An enhanced metafile of a frame of width x height reference pixels
// (1920 x 1440 pixels on 508 x 381 mm, as our recorder writes).
class EmfBuilder {
public:
    EmfBuilder(int32_t width, int32_t height, uint16_t handles = 8) : width_(width), height_(height), handles_(handles) {}

    // Words after the type and size; `data` appended and padded to 4 bytes.
    EmfBuilder& add(uint32_t type, std::initializer_list<uint32_t> words, std::vector<uint8_t> data = {}) {
        std::vector<uint8_t> record;
        put32(record, type);
        put32(record, 0);
        for (const uint32_t w : words) put32(record, w);
        record.insert(record.end(), data.begin(), data.end());
        record.resize((record.size() + 3) & ~std::size_t{3}, 0);
        put_le32(record.data() + 4, static_cast<uint32_t>(record.size()));
        records_.insert(records_.end(), record.begin(), record.end());
        ++count_;
        return *this;
    }

    std::vector<uint8_t> finish(bool with_eof = true) {
        if (with_eof) add(14, {0, 16, 20});
        std::vector<uint8_t> out;
        put32(out, 1);
        put32(out, 108);
        for (const uint32_t v : {0u, 0u, static_cast<uint32_t>(width_ - 1), static_cast<uint32_t>(height_ - 1)}) put32(out, v);
        put32(out, 0);
        put32(out, 0);
        put32(out, static_cast<uint32_t>(int64_t{width_} * 50800 / 1920));
        put32(out, static_cast<uint32_t>(int64_t{height_} * 38100 / 1440));
        put32(out, 0x464D4520);
        put32(out, 0x10000);
        put32(out, static_cast<uint32_t>(108 + records_.size()));
        put32(out, count_ + 1);
        put16(out, handles_);
        put16(out, 0);
        for (int i = 0; i < 3; ++i) put32(out, 0);  // description, palette
        for (const uint32_t v : {1920u, 1440u, 508u, 381u, 0u, 0u, 0u, 508000u, 381000u}) put32(out, v);
        out.insert(out.end(), records_.begin(), records_.end());
        return out;
    }

private:
    int32_t width_, height_;
    uint16_t handles_;
    uint32_t count_ = 0;
    std::vector<uint8_t> records_;
};

// A Windows metafile of 16-bit records (without a placeable header).
class WmfBuilder {
public:
    WmfBuilder& add(uint16_t function, std::initializer_list<uint16_t> words, std::vector<uint8_t> data = {}) {
        data.resize((data.size() + 1) & ~std::size_t{1}, 0);
        put32(records_, static_cast<uint32_t>(3 + words.size() + data.size() / 2));
        put16(records_, function);
        for (const uint16_t w : words) put16(records_, w);
        records_.insert(records_.end(), data.begin(), data.end());
        return *this;
    }

    std::vector<uint8_t> finish(uint16_t objects = 8) {
        add(0, {});
        std::vector<uint8_t> out;
        put16(out, 1);
        put16(out, 9);
        put16(out, 0x300);
        put32(out, static_cast<uint32_t>((18 + records_.size()) / 2));
        put16(out, objects);
        put32(out, 0);
        put16(out, 0);
        out.insert(out.end(), records_.begin(), records_.end());
        return out;
    }

private:
    std::vector<uint8_t> records_;
};

// A placeable header for a bounding box, checksum included.
inline std::vector<uint8_t> placeable_header(int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t inch) {
    std::vector<uint8_t> h;
    put32(h, 0x9AC6CDD7);
    put16(h, 0);
    for (const int16_t v : {left, top, right, bottom}) put16(h, static_cast<uint16_t>(v));
    put16(h, inch);
    put32(h, 0);
    uint16_t sum = 0;
    for (std::size_t i = 0; i < 20; i += 2) sum ^= get_le16(h.data() + i);
    put16(h, sum);
    return h;
}

// The metafile played onto an image of width x height pixels filled with
// `background` (white unless asked).
inline QImage render_emf(const std::vector<uint8_t>& emf, int width, int height, EmfStatus* status = nullptr,
                         QRgb background = 0xFFFFFFFF) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(background);
    {
        QPainter painter(&image);
        PainterContext dc(painter);
        const EmfStatus s = play_emf(emf, dc, {0, 0, width, height});
        if (status != nullptr) *status = s;
    }
    return image;
}

// How many pixels are not of the background colour.
inline int ink_pixels(const QImage& image, QRgb background = 0xFFFFFFFF) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) count += row[x] != background;
    }
    return count;
}

}  // namespace quelix::test
