/*
 * Turns the display metafile into a packed DIB or a BMP file image, reporting each failure to the
 * host, and draws a stored DIB into a fresh display metafile. A failed render, including one that
 * runs out of memory, gets one message; only building the file image has its own.
 */
#include "display/bitmap_document.h"

#include "core/byte_order.h"
#include "gfx/draw_context.h"
#include "image/dib.h"
#include "display/display_bitmap.h"
#include "display/display_metafile.h"

#include <new>

namespace quelix {

namespace {

constexpr std::string_view kConvertOutOfMemory = "Out of memory converting bitmap";

}  // namespace

std::optional<std::vector<uint8_t>> render_display(const DisplayView& view, Host& host, bool with_file_header) {
    std::optional<PackedBitmap> packed;
    try {
        packed = render_display_bitmap(view);
    } catch (const std::bad_alloc&) {
        packed.reset();
    }
    if (!packed) {
        report_failure(host, kRenderFailedMessage);
        return std::nullopt;
    }
    // Without the header, the packed bytes are moved out rather than copied.
    if (!with_file_header) return std::move(packed->bytes);
    try {
        std::vector<uint8_t> image(kBmpFileHeaderSize + packed->bytes.size());
        write_bmp_file_header(image.data(), static_cast<uint32_t>(image.size()),
                              static_cast<uint32_t>(packed->pixel_offset + kBmpFileHeaderSize));
        std::copy(packed->bytes.begin(), packed->bytes.end(), image.begin() + kBmpFileHeaderSize);
        return image;
    } catch (const std::bad_alloc&) {
        report_failure(host, kConvertOutOfMemory);
        return std::nullopt;
    }
}

void draw_bitmap_document(const DisplayContext& ctx, std::span<const uint8_t> image) {
    const DibInfo info = parse_dib(image);
    if (info.invalid != 0) return;
    DrawContext* dc = create_display_metafile(ctx, info.width, info.height, info.width, info.height);
    if (dc != nullptr) {
        // Only an exact 1280 by 1734 bitmap counts as a rendered page; anything else is drawn
        // colour on colour.
        const bool page = info.width == kRenderedPageWidth && info.height == kRenderedPageHeight;
        dc->set_stretch_mode(page ? StretchMode::black_on_white : StretchMode::colour_on_colour);
        const Box whole{0, 0, info.width, info.height};
        // The source and destination boxes are the same, so the copy is 1:1. The span from info to
        // bits holds the header and colour table, and the rest holds the pixel rows.
        dc->stretch_dib(whole, whole, image.subspan(info.info, info.bits - info.info), image.subspan(info.bits),
                        kRopSrcCopy);
    }
    // Called even when creating the metafile returned null.
    close_display_metafile(ctx);
}

}  // namespace quelix
