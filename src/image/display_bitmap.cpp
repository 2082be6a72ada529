/*
 * Renders a metafile display view onto a white RGB image and packs it as a DIB without a file
 * header: info header, colour table, then bottom-up rows, at the smallest depth its colours allow.
 * render_display_bitmap first counts distinct colours in the same bottom-up order that pack writes
 * rows, so colour numbers follow first appearance from the bottom-left pixel. At most 16 colours
 * give 4 bits, at most 256 give 8, and more give 24. pack then turns each pixel into its index
 * through a copy of that table.
 */
#include "image/display_bitmap.h"

#include "core/byte_order.h"
#include "gfx/emf_player.h"
#include "gfx/painter_context.h"
#include "image/dib.h"
#include "plot/display_play.h"

#include <QImage>
#include <QPainter>

#include <array>

namespace quelix {

namespace {

constexpr int kMaxFourBitColours = 16;
constexpr int kMaxEightBitColours = 256;

// Colours in the order first met, with a small open-addressing index so
// that each pixel costs one probe or two instead of a walk of the table.
class ColourTable {
public:
    ColourTable() { slots_.fill(-1); }

    // The colour's number, adding it when new; -1 for a new colour once the
    // table holds 257.
    int number(QRgb rgb) {
        // Alpha is masked off, so colours that differ only in alpha share a number; keys fit in 24
        // bits, which is why the all-ones initial last_key_ never matches.
        const uint32_t key = rgb & 0xffffffu;
        if (key == last_key_) return last_number_;
        // Multiplying by the odd constant and keeping the top 10 bits spreads keys over the 1024
        // slots, and collisions step on with wraparound. At most 257 slots ever fill, so the probe
        // always reaches a match or an empty slot.
        uint32_t slot = (key * 2654435761u) >> (32 - kSlotBits);
        while (slots_[slot] >= 0) {
            if (colours_[static_cast<std::size_t>(slots_[slot])] == key) return remember(key, slots_[slot]);
            slot = (slot + 1) & (kSlots - 1);
        }
        // The size is checked before adding, so the table grows to 257 colours, one past 8-bit
        // capacity, which lets callers tell "more than 256" apart.
        if (colours_.size() > kMaxEightBitColours) return -1;
        slots_[slot] = static_cast<int>(colours_.size());
        colours_.push_back(key);
        return remember(key, slots_[slot]);
    }
    const std::vector<uint32_t>& colours() const { return colours_; }

private:
    static constexpr int kSlotBits = 10;
    static constexpr uint32_t kSlots = 1u << kSlotBits;

    int remember(uint32_t key, int number) {
        last_key_ = key;
        last_number_ = number;
        return number;
    }

    std::array<int, kSlots> slots_;
    std::vector<uint32_t> colours_;
    uint32_t last_key_ = 0xffffffffu;  // never a colour key
    int last_number_ = -1;
};

std::optional<QImage> play_onto_white(const DisplayView& view) {
    const int32_t w = view.view_width;
    const int32_t h = view.view_height;
    // Rejects an empty metafile, an empty view or frame, and a view above kMaxBitmapPixels before
    // the image is allocated.
    if (view.metafile.empty() || w < 1 || h < 1 || int64_t{w} * h > kMaxBitmapPixels || view.frame_width < 1 ||
        view.frame_height < 1)
        return std::nullopt;
    QImage image(w, h, QImage::Format_RGB32);
    if (image.isNull()) return std::nullopt;
    image.fill(Qt::white);
    QPainter painter(&image);
    EmfStatus status = EmfStatus::malformed;
    {
        PainterContext dc(painter);
        status = play_display_on_white(view, dc, {w, h});
    }
    painter.end();
    if (status != EmfStatus::ok) return std::nullopt;
    return image;
}

// Rows bottom-up, walked from the bottom-left pixel.
template <typename PutPixel>
void for_each_pixel_bottom_up(const QImage& image, PutPixel put) {
    for (int32_t row = 0; row < image.height(); ++row) {
        // Row 0 is the image's bottom scan line, matching the bottom-up row order of a DIB.
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(image.height() - 1 - row));
        for (int32_t x = 0; x < image.width(); ++x) put(row, x, line[x]);
    }
}

PackedBitmap pack(const QImage& image, int bit_count, const ColourTable& table) {
    const int32_t w = image.width();
    const int32_t h = image.height();
    const int table_entries = bit_count == 4 ? kMaxFourBitColours : bit_count == 8 ? kMaxEightBitColours : 0;
    const std::size_t stride = static_cast<std::size_t>(dib_stride(w, bit_count));
    PackedBitmap packed;
    // Rows start after the info header and 4 bytes per table entry: 104 for 4 bits, 1064 for 8
    // bits, and 40 for 24 bits.
    packed.pixel_offset = static_cast<uint32_t>(kBmpInfoHeaderSize + 4 * table_entries);
    // The zero fill leaves row padding and unused table entries at 0, and it is what lets 4-bit
    // pixels be ORed into place.
    packed.bytes.assign(packed.pixel_offset + stride * static_cast<std::size_t>(h), 0);
    BmpLayout layout{w, h, bit_count, 0, 0, 0};
    write_bmp_info_header(packed.bytes.data(), layout, kBiRgb, 0);
    const std::vector<uint32_t>& colours = table.colours();
    for (std::size_t i = 0; i < colours.size() && static_cast<int>(i) < table_entries; ++i)
        put_le32(packed.bytes.data() + kBmpInfoHeaderSize + 4 * i, colours[i]);  // 0x00RRGGBB is blue, green, red, 0
    uint8_t* bits = packed.bytes.data() + packed.pixel_offset;
    // number() updates its last-hit cache, so it runs on a mutable copy of the const table; every
    // colour is already in it, so only existing numbers come back.
    ColourTable numbers = table;
    for_each_pixel_bottom_up(image, [&](int32_t row, int32_t x, QRgb rgb) {
        uint8_t* line = bits + static_cast<std::size_t>(row) * stride;
        if (bit_count == 24) {
            line[3 * x] = static_cast<uint8_t>(qBlue(rgb));
            line[3 * x + 1] = static_cast<uint8_t>(qGreen(rgb));
            line[3 * x + 2] = static_cast<uint8_t>(qRed(rgb));
        } else if (bit_count == 8) {
            line[x] = static_cast<uint8_t>(numbers.number(rgb));
        } else {
            const auto n = static_cast<uint8_t>(numbers.number(rgb));
            // Even x takes the high nibble: x = 3 lands in the low nibble of byte 1.
            line[x / 2] |= (x % 2 == 0) ? static_cast<uint8_t>(n << 4) : n;
        }
    });
    return packed;
}

}  // namespace

std::optional<PackedBitmap> render_display_bitmap(const DisplayView& view) {
    const std::optional<QImage> image = play_onto_white(view);
    if (!image) return std::nullopt;
    // Count colours in the order met; stop once there are 257.
    ColourTable table;
    const auto many = [&] { return table.colours().size() > kMaxEightBitColours; };
    for (int32_t row = 0; row < image->height() && !many(); ++row) {
        const auto* line = reinterpret_cast<const QRgb*>(image->constScanLine(image->height() - 1 - row));
        for (int32_t x = 0; x < image->width() && !many(); ++x) table.number(line[x]);
    }
    // For example, 3 colours give 4 bits and 200 give 8. Reaching 257 stops the count and gives 24
    // bits with no colour table.
    const int bit_count = many() ? 24 : table.colours().size() <= kMaxFourBitColours ? 4 : 8;
    return pack(*image, bit_count, table);
}

}  // namespace quelix
