/*
 * Produces bitmaps from the current document and draws bitmap documents. document_to_bitmap
 * chooses by the shown document type. A bitmap document's own bytes are copied. Plots, printer
 * graphics and metafiles are rendered from the display state as a packed DIB and, when asked,
 * given a file header. draw_bitmap_document plays a BMP file image into a new display metafile.
 * Out-of-memory and render failures are reported to the host and yield nothing.
 */
#include "image/bitmap_document.h"

#include "core/byte_order.h"
#include "core/document_type.h"
#include "gfx/draw_context.h"
#include "image/dib.h"
#include "image/display_bitmap.h"
#include "plot/display_metafile.h"

#include <new>

namespace quelix {

namespace {

constexpr std::string_view kCopyOutOfMemory = "Out of memory copying bitmap";
constexpr std::string_view kConvertOutOfMemory = "Out of memory converting bitmap";

std::optional<std::vector<uint8_t>> copy_bitmap(ProgramState& state, bool with_file_header) {
    const std::span<const uint8_t> doc = state.document.bytes();
    // The document is a full file image, so dropping its first 14 bytes leaves the packed DIB; min
    // keeps the start inside a shorter buffer.
    const std::size_t from = with_file_header ? 0 : std::min(kBmpFileHeaderSize, doc.size());
    try {
        return std::vector<uint8_t>(doc.begin() + static_cast<std::ptrdiff_t>(from), doc.end());
    } catch (const std::bad_alloc&) {
        report_failure(state.host, kCopyOutOfMemory);
        return std::nullopt;
    }
}

std::optional<std::vector<uint8_t>> render_display(ProgramState& state, bool with_file_header) {
    std::optional<PackedBitmap> packed;
    try {
        packed = render_display_bitmap(state.display);
    } catch (const std::bad_alloc&) {
        packed.reset();
    }
    // An allocation failure while rendering is reported the same way as a failed render.
    if (!packed) {
        report_failure(state.host, kRenderFailedMessage);
        return std::nullopt;
    }
    if (!with_file_header) return std::move(packed->bytes);
    try {
        std::vector<uint8_t> image(kBmpFileHeaderSize + packed->bytes.size());
        // pixel_offset counts from the start of the packed DIB, so the 14-byte file header is
        // added to it to give bfOffBits.
        write_bmp_file_header(image.data(), static_cast<uint32_t>(image.size()),
                              static_cast<uint32_t>(packed->pixel_offset + kBmpFileHeaderSize));
        std::copy(packed->bytes.begin(), packed->bytes.end(), image.begin() + kBmpFileHeaderSize);
        return image;
    } catch (const std::bad_alloc&) {
        report_failure(state.host, kConvertOutOfMemory);
        return std::nullopt;
    }
}

}  // namespace

void draw_bitmap_document(ProgramState& state, std::span<const uint8_t> image) {
    const DibInfo info = parse_dib(image);
    if (info.invalid != 0) return;
    DrawContext* dc = create_display_metafile(state, info.width, info.height, info.width, info.height);
    if (dc != nullptr) {
        const bool page = info.width == kRenderedPageWidth && info.height == kRenderedPageHeight;
        dc->set_stretch_mode(page ? StretchMode::black_on_white : StretchMode::colour_on_colour);
        const Box whole{0, 0, info.width, info.height};
        // Source and destination boxes are equal, so the DIB is drawn unscaled. The header and
        // table span runs from offset 14 up to the pixel offset.
        dc->stretch_dib(whole, whole, image.subspan(info.info, info.bits - info.info), image.subspan(info.bits),
                        kRopSrcCopy);
    }
    // Reached for every valid bitmap, whether or not a drawing context was made.
    close_display_metafile(state);
}

std::optional<std::vector<uint8_t>> document_to_bitmap(ProgramState& state, bool with_file_header) {
    switch (shown_document_type(state)) {
    case kCaptureBitmap: return copy_bitmap(state, with_file_header);
    case kCapturePlot:
    case kCapturePrinterGraphics:
    case kDocumentWmf:
    case kDocumentEmf: return render_display(state, with_file_header);
    default: return std::nullopt;
    }
}

}  // namespace quelix
