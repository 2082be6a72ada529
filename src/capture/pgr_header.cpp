/*
 * Gets the printer-graphics header text in one of two ways, chosen by identity.use_header_query.
 * The first sends " OHDR " and reads the reply as a block. The second sends "*CLS; ODAT" and cuts
 * the header out of the tabular dump with extract_pgr_header, prefixing it with "VNA: " and the
 * model name. Both paths cut the text to kPgrHeaderTextMax and return 0 on success or 1 on
 * failure.
 */
#include "capture/pgr_header.h"

#include "core/host.h"
#include "link/command_io.h"
#include "link/link_messages.h"

#include <algorithm>
#include <vector>

namespace quelix {

namespace {

constexpr std::string_view kHeaderQuery = " OHDR ";  // the blanks are part of the command
constexpr std::string_view kTabularQuery = "*CLS; ODAT";
constexpr std::size_t kHeaderReadSize = kPgrHeaderTextMax + 1;

std::string_view model_name_text(const AnalyserIdentity& identity) {
    const auto& name = identity.model_name;
    // If model_name has no NUL, the whole array is taken as the name.
    return {name.data(), static_cast<std::size_t>(std::find(name.begin(), name.end(), '\0') - name.begin())};
}

uint16_t read_header_block(LinkContext& ctx, std::string& header) {
    const uint16_t address = ctx.settings.gpib_address;
    if (send_command(ctx, address, kHeaderQuery) != 0) return 1;
    std::vector<uint8_t> buffer(kHeaderReadSize);
    const int32_t count = read_block_into(ctx, address, buffer);
    // A zero-byte block fails just like a negative count, and `header` is left untouched.
    if (count <= 0) return 1;
    header.assign(buffer.begin(), buffer.begin() + std::min<std::size_t>(static_cast<std::size_t>(count), kPgrHeaderTextMax));
    return 0;
}

uint16_t read_header_from_tabular(LinkContext& ctx, const AnalyserIdentity& identity, std::string& header) {
    const uint16_t address = ctx.settings.gpib_address;
    if (send_command(ctx, address, kTabularQuery) != 0) return 1;
    std::vector<uint8_t> block;
    const int32_t count = ibnyinput(ctx, address, block);
    if (count <= 0) return 1;
    // The tabular text is cut before the search, so markers that lie beyond the first
    // kPgrHeaderTextMax bytes are never found.
    header.assign(block.begin(), block.begin() + std::min<std::size_t>(static_cast<std::size_t>(count), kPgrHeaderTextMax));
    // When the extraction fails the copied tabular text stays.
    std::optional<std::string> extracted = extract_pgr_header(header, identity);
    if (!extracted) {
        report_link_failure(ctx, kTextNoPgrHeader);
        return 1;
    }
    header = std::move(*extracted);
    return 0;
}

}  // namespace

std::optional<std::string> extract_pgr_header(std::string_view tabular, const AnalyserIdentity& identity) {
    const std::size_t model = tabular.find("MODEL");
    std::size_t delay = tabular.find("DELAY APERTURE");
    if (delay == std::string_view::npos) return std::nullopt;
    // The search for GATING starts at DELAY APERTURE, so only a GATING that follows it moves the
    // line end.
    if (const std::size_t gating = tabular.find("GATING", delay); gating != std::string_view::npos) delay = gating;
    const std::size_t line_end = tabular.find("\r\n", delay);
    // For "MODEL X\r\nDELAY APERTURE 1\r\n" the result is "VNA: <name> MODEL X\r\nDELAY APERTURE
    // 1". The final CR LF is left out.
    if (line_end == std::string_view::npos || model == std::string_view::npos || model > line_end) return std::nullopt;
    std::string header = "VNA: ";
    header += model_name_text(identity);
    header += ' ';
    header += tabular.substr(model, line_end - model);
    // The cut applies after the prefix, so a longer model name leaves less room for tabular text.
    if (header.size() > kPgrHeaderTextMax) header.resize(kPgrHeaderTextMax);
    return header;
}

uint16_t query_pgr_header(LinkContext& ctx, const AnalyserIdentity& identity, std::string& header) {
    // Any value other than 1 takes the tabular path.
    return identity.use_header_query == 1 ? read_header_block(ctx, header)
                                          : read_header_from_tabular(ctx, identity, header);
}

}  // namespace quelix
