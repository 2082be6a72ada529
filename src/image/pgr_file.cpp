/*
 * Returns the text following a PGR file's bitmap after its marker, or empty when no usable trailer
 * exists.
 */
#include "image/pgr_file.h"

#include "core/byte_cursor.h"
#include "core/file_names.h"

namespace quelix {

std::string split_pgr_header(std::span<const uint8_t> file, std::size_t bitmap_size) {
    const std::span<const uint8_t> trailer = ByteCursor(file).bytes_from(bitmap_size);
    // Using <= also refuses a bare marker, whose text would be empty.
    if (trailer.size() <= kPgrMarker.size()) return {};
    const std::string_view text(reinterpret_cast<const char*>(trailer.data()), trailer.size());
    if (!extension_matches(text, kPgrMarker, static_cast<int>(kPgrMarker.size()))) return {};
    if (trailer.size() - kPgrMarker.size() > kPgrLoadedHeaderMax) return {};
    return std::string(text.substr(kPgrMarker.size()));
}

}  // namespace quelix
