// PGR files: a printer-graphics page's bitmap followed, when the page has
// header text, by the marker "##OPGR" and that text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quelix {

inline constexpr std::string_view kPgrMarker = "##OPGR";

// A loaded header holds at most this many characters; a longer trailer is
// taken as damaged.
inline constexpr std::size_t kPgrLoadedHeaderMax = 1800;

// The header text after the bitmap of `file`, whose bfSize is `bitmap_size`
// (at most the file's length). The marker is recognised on its first five
// characters, case ignored; a missing marker, an empty text or one longer
// than kPgrLoadedHeaderMax gives an empty header.
std::string split_pgr_header(std::span<const uint8_t> file, std::size_t bitmap_size);

}  // namespace quelix
