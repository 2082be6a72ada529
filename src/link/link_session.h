// The link's one state record, shared by the transports, the command layer
// and the main window's abort handling.
#pragma once

#include "link/gpib_driver.h"
#include "link/visa_library.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <netinet/in.h>
#include <string>

namespace quelix {

using ViSession = uint32_t;
class LinkTrace;

// Which system library the link needs, derived from the `protocol` setting
// by the transport table.
enum LinkKind : uint16_t {
    kLinkGpib = 0,
    kLinkVisa = 1,
    kLinkSocket = 2,
    kLinkAdapter = 3,
};

enum class StrayBytes : uint8_t {
    none_seen,      // the reply came whole, nothing after it
    line_begun,     // bytes after the reply ended inside a line
    maybe_coming,   // the reply line came in pieces: a second line may follow as slowly
};

struct LinkSession {
    uint16_t link_kind = 0;
    int16_t gpib_descriptor = -1;
    uint16_t hs488_use_flag = 1;
    int32_t ibsta = 0;
    int32_t iberr = 0;
    int32_t ibcntl = 0;
    int socket_handle = -1;
    uint16_t winsock_started = 0;
    sockaddr_in peer_address{};
    uint16_t socket_error_code = 0;
    int32_t socket_count = 0;
    ViSession visa_rm = 0;
    uint16_t visa_rm_open = 0;
    ViSession visa_session = 0;
    uint16_t visa_session_open = 0;
    uint16_t visa_error_code = 0;
    uint32_t visa_count = 0;
    // The GPIB adapter: its descriptor (a TCP socket or a serial device),
    // the GPIB address it was last given (-1: none yet), the version it
    // answered with, and the error of its last failed step.
    int adapter_handle = -1;
    bool adapter_on_socket = false;
    int32_t adapter_address = -1;
    std::string adapter_version;
    int32_t adapter_error_code = 0;
    uint16_t operation_code = 0;
    uint16_t link_wait = 0;
    uint16_t abort_request = 0;
    uint16_t opening_link = 0;
    uint16_t quiet_link_errors = 0;
    // What came after the last socket reply, for the drain before the next
    // command (socket_transport.h).
    StrayBytes stray_bytes = StrayBytes::none_seen;
    // How long a wait may go without a byte before it ends with "Terminated
    // on timeout"; zero waits for ever, as the window does. Only the
    // command-line tool sets it.
    std::chrono::milliseconds idle_limit{0};
    // Where the link's events are written; none when null.
    std::shared_ptr<LinkTrace> trace;
    // The driver libraries, loaded on first use and released with the session.
    GpibDriver gpib_driver;
    VisaLibrary visa_library;
};

}  // namespace quelix
