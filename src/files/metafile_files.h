// EMF and placeable WMF files of the display metafile.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>

namespace quelix {

struct ProgramState;

inline constexpr std::size_t kPlaceableHeaderSize = 22;

// The placeable header of a picture frame_width x frame_height units: box
// from 0, 0, units per inch for a picture 7.5 inches wide, checksum last.
std::array<uint8_t, kPlaceableHeaderSize> make_placeable_header(int32_t frame_width, int32_t frame_height);

// The display metafile's bytes; the caller has made sure there is one.
// Returns 1 when written, 0 after a reported failure.
int write_emf_file(ProgramState& state, const std::filesystem::path& file);

// The display metafile as a placeable WMF (our EMF to WMF conversion). A
// metafile that cannot be converted, or no memory for it, is reported and
// nothing is written: the file stays as it was.
int write_wmf_file(ProgramState& state, const std::filesystem::path& file);

}  // namespace quelix
