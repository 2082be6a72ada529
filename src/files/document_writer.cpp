/*
 * Writes one document file by save code: the metafile, SVG and PDF writers work from the state,
 * the text codes go through the text export, and every other code writes the given bytes. Those
 * bytes may first be RLE-compressed for BMP and PGR, and a PGR page gets the marker and the header
 * text appended after its bitmap. The wait cursor is set before the switch and restored after it
 * on every branch.
 */
#include "files/document_writer.h"

#include "core/checked_write.h"
#include "program/document_type.h"
#include "program/program_state.h"
#include "files/metafile_files.h"
#include "files/save_codes.h"
#include "files/vector_files.h"
#include "image/dib.h"
#include "image/pgr_file.h"
#include "image/rle.h"
#include "textview/text_export.h"

#include <optional>
#include <vector>

namespace quelix {
namespace {

// The bitmap of a BMP or PGR file, RLE-compressed when the option asks for
// it and the bitmap can be; otherwise nothing and the bytes go out as given.
std::optional<std::vector<uint8_t>> compressed_bitmap(const Settings& settings, std::span<const uint8_t> data) {
    if (settings.compress_bitmaps == 0) return std::nullopt;
    DibInfo info = parse_dib(data);
    // Bitmaps that do not parse or cannot take RLE are written unchanged.
    if (info.invalid != 0 || info.rle_candidate == 0) return std::nullopt;
    return rle_compress(data, info);
}

int write_bitmap_or_bytes(ProgramState& state, const std::filesystem::path& file, uint16_t code,
                          std::span<const uint8_t> data) {
    std::optional<std::vector<uint8_t>> compressed;
    // Only BMP and PGR are compressed; other codes write their bytes as given.
    if (code == kSaveBmp || code == kSavePgr) compressed = compressed_bitmap(state.settings, data);
    // The span points into the compressed buffer, which lives until the function returns.
    const std::span<const uint8_t> body = compressed ? std::span<const uint8_t>(*compressed) : data;
    // A PGR file without header text is just its bitmap.
    if (code != kSavePgr || state.pgr_header_text.empty()) return write_checked(state.host, file, body);

    // A copy, so that the marker and header text follow the bitmap bytes.
    std::vector<uint8_t> page(body.begin(), body.end());
    page.insert(page.end(), kPgrMarker.begin(), kPgrMarker.end());
    page.insert(page.end(), state.pgr_header_text.begin(), state.pgr_header_text.end());
    return write_checked(state.host, file, page);
}

}  // namespace

int write_document_file(ProgramState& state, const std::filesystem::path& file, uint16_t code,
                        std::span<const uint8_t> data) {
    state.host.set_wait_cursor();
    int written = 0;
    switch (code) {
        case kSaveEmf: written = write_emf_file(state, file); break;
        case kSaveWmf: written = write_wmf_file(state, file); break;
        case kSaveSvg: written = write_svg_file(state, file); break;
        case kSavePdf: written = write_pdf_file(state, file); break;
        case kSaveTxt:
        case kSaveTab:
            // A negative export result counts as a failure, 0; any other result as written, 1.
            written = export_text(text_context(state), &file, code, shown_document_type(state)) >= 0 ? 1 : 0;
            break;
        default:
            written = write_bitmap_or_bytes(state, file, code, data);
            break;
    }
    state.host.restore_cursor();
    return written;
}

}  // namespace quelix
