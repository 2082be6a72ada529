// SVG and PDF files of the display metafile: the same records that the
// window and the bitmaps show, played through Qt's SVG generator and PDF
// writer. Lines, shapes and arcs stay vector paths, one-pixel lines one
// pixel of the view wide; bitmaps and the bitmap font's labels become
// embedded images. One page, 7.5 inches wide (as a placeable WMF of the
// picture says), as high as the frame's proportions. A captured document
// says where and when it came from: an SVG in its title and description,
// a PDF in its document information.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace quelix {

struct CaptureMetadata;
struct DisplayView;
struct ProgramState;

// The file's bytes; nothing without a display metafile or when the
// metafile is refused. `capture` is null for a document that was loaded.
std::optional<std::vector<uint8_t>> display_to_svg(const DisplayView& view, const CaptureMetadata* capture);
std::optional<std::vector<uint8_t>> display_to_pdf(const DisplayView& view, const CaptureMetadata* capture);

// Returns 1 when written, 0 after a reported failure ("Error converting
// display", or the disk error of a failed write).
int write_svg_file(ProgramState& state, const std::filesystem::path& file);
int write_pdf_file(ProgramState& state, const std::filesystem::path& file);

}  // namespace quelix
