// Loaded metafile documents: an enhanced metafile (type 24) or a Windows
// metafile (type 23) becomes the display metafile, with its frame taken from
// the file (a Windows metafile without the placeable header: from the window
// its records set, else from what they draw) and a view size chosen from the
// frame's proportions.
#pragma once

#include "gfx/draw_types.h"

#include <cstdint>
#include <optional>
#include <span>

namespace quelix {

struct DisplayView;

inline constexpr int32_t kPlaceableHeaderLength = 22;

// The placeable header's bounding box (left, top, right, bottom as the
// file's signed 16-bit values) when the bytes start with the placeable key.
std::optional<Rect> placeable_box(std::span<const uint8_t> bytes);

// 22 (the header length) when the placeable key matches, and then the frame
// is the bounding box's width and height; else 0 and nothing changes.
int32_t is_placeable_wmf(DisplayView& view, std::span<const uint8_t> bytes);

// 1 when the enhanced-metafile signature is at offset 40, else 0.
int is_emf(std::span<const uint8_t> bytes);

// The display metafile from an EMF file's bytes, with the frame from its
// header (the picture frame in pixels of the device it was made on), or none
// when the bytes are refused.
void load_enhanced_metafile(DisplayView& view, std::span<const uint8_t> bytes);

// The display metafile from the records after a placeable header, replayed
// into an enhanced metafile with the box's left and top as the origin.
void load_windows_metafile(DisplayView& view, const Rect& box, std::span<const uint8_t> records);

// 640 x 480 for a 4:3 landscape frame, else 1280 wide in the frame's
// proportions.
void choose_view_size(DisplayView& view);

// The display dispatch for types 23 and 24: makes the display metafile
// from the document's bytes when there is none yet.
void show_metafile_document(DisplayView& view, std::span<const uint8_t> document, uint16_t document_type);

}  // namespace quelix
