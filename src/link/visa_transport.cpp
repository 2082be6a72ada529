// No VISA library is wired in yet: the resource manager never opens, so
// every session open fails as it does on a machine without VISA.
#include "link/visa_transport.h"

#include "link/block_header.h"
#include "link/link_control.h"

namespace quelix {

namespace {
// VI_ERROR_LIBRARY_NFOUND
constexpr int32_t kVisaLibraryNotFound = static_cast<int32_t>(0xBFFF009Eu);
}  // namespace

int32_t visa_open_default_rm(LinkContext&) { return kVisaLibraryNotFound; }

void visa_close_default_rm(LinkContext&) {}

uint16_t open_visa_session(LinkContext& ctx) {
    start_visa(ctx);  // fails and reports "Can't load the VISA DLL"
    close_visa_session(ctx);
    return 1;
}

void close_visa_session(LinkContext& ctx) { ctx.link.visa_session_open = 0; }

uint16_t visa_send_command(LinkContext&, std::string_view) { return 1; }

int32_t visa_read_line(LinkContext&, std::span<char>) { return 0; }

int32_t visa_read_block_into(LinkContext&, std::span<uint8_t>) { return -1; }

int32_t visa_read_new_block(LinkContext&, std::vector<uint8_t>& block) {
    release_block(block);
    return -1;
}

}  // namespace quelix
