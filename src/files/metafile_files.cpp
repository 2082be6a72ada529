/*
 * Writes the display metafile to disk in two forms: its own EMF bytes, or Windows metafile records
 * behind a 22-byte placeable header whose box and units come from the display frame. Both paths
 * end in write_checked. The WMF path builds the whole file in memory first, so a conversion or
 * allocation failure is reported before the file is touched.
 */
#include "files/metafile_files.h"

#include "core/byte_order.h"
#include "program/program_state.h"
#include "files/document_writer.h"
#include "gfx/wmf_records.h"
#include "gfx/wmf_recorder.h"

#include <new>
#include <optional>
#include <vector>

namespace quelix {
namespace {

constexpr std::string_view kOutOfMemory = "Out of memory for placeable metafile";
// A metafile our converter cannot turn into Windows metafile records.
constexpr std::string_view kNotConvertible = "Error converting display";
// The picture is 7.5 inches wide.
constexpr double kPictureInches = 7.5;

}  // namespace

std::array<uint8_t, kPlaceableHeaderSize> make_placeable_header(int32_t frame_width, int32_t frame_height) {
    std::array<uint8_t, kPlaceableHeaderSize> h{};
    put_le32(h.data(), wmf::kPlaceableKey);
    put_le16(h.data() + 10, static_cast<uint16_t>(frame_width));
    put_le16(h.data() + 12, static_cast<uint16_t>(frame_height));
    // Units per inch are the frame width spread over 7.5 inches, so a frame 1500 units wide gives
    // 200. The handle and the box's left and top stay 0 from the zeroed array.
    put_le16(h.data() + 14, static_cast<uint16_t>(static_cast<int32_t>(frame_width / kPictureInches)));
    uint16_t checksum = 0;
    // The checksum is the XOR of the ten 16-bit words in bytes 0 to 19, so it must come after
    // every other field is set.
    for (std::size_t at = 0; at < 20; at += 2) checksum ^= get_le16(h.data() + at);
    put_le16(h.data() + 20, checksum);
    return h;
}

int write_emf_file(ProgramState& state, const std::filesystem::path& file) {
    return write_checked(state.host, file, state.display.metafile);
}

int write_wmf_file(ProgramState& state, const std::filesystem::path& file) {
    const DisplayView& view = state.display;
    std::vector<uint8_t> bytes;
    try {
        const std::optional<std::vector<uint8_t>> records =
            emf_to_wmf(view.metafile, view.frame_width, view.frame_height);
        if (!records) {
            report_failure(state.host, kNotConvertible);
            return 0;
        }
        const auto header = make_placeable_header(view.frame_width, view.frame_height);
        bytes.reserve(header.size() + records->size());
        bytes.assign(header.begin(), header.end());
        bytes.insert(bytes.end(), records->begin(), records->end());
    } catch (const std::bad_alloc&) {
        report_failure(state.host, kOutOfMemory);
        return 0;
    }
    return write_checked(state.host, file, bytes);
}

}  // namespace quelix
