// The chunks of a PNG file in order, for tests that look at what a writer
// put around the image data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quelix::test {

struct PngChunk {
    std::string type;
    std::string data;
};

inline std::vector<PngChunk> png_chunks(const std::vector<uint8_t>& png) {
    std::vector<PngChunk> chunks;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t length = std::size_t{png[at]} << 24 | std::size_t{png[at + 1]} << 16 |
                                   std::size_t{png[at + 2]} << 8 | png[at + 3];
        if (at + 12 + length > png.size()) break;
        const char* bytes = reinterpret_cast<const char*>(png.data()) + at + 4;
        chunks.push_back({std::string(bytes, 4), std::string(bytes + 4, length)});
        at += 12 + length;
    }
    return chunks;
}

}  // namespace quelix::test
