/*
 * Turns the link's numeric operation and error codes into text and composes the three-line failure
 * reports of the GPIB, socket and VISA links. Two tables map codes to phrases, each ending in a
 * catch-all entry; look_up scans them and compose formats the result into a bounded buffer. Every
 * report goes out through report_link_failure, which writes it to the trace and hands it to the
 * host.
 */
#include "link/link_messages.h"

#include "link/link_context.h"
#include "link/link_trace.h"
#include "link/transports.h"

#include <array>
#include <cstdio>

namespace quelix {

namespace {

// One row of a code table: a code and its text, both fixed at compile time.
template <typename Code>
struct CodeText {
    Code code;
    std::string_view text;
};

// The last entry answers every code not listed before it.
constexpr std::array<CodeText<uint16_t>, 21> kOperationPhrases{{
    {0, "inputing a string"},
    {1, "outputing a string"},
    {2, "outputing binary data"},
    {3, "receiving data bytes"},
    {4, "sending the end message"},
    {5, "sending interface clear"},
    {6, "sending the listen address"},
    {7, "sending selected device clear"},
    {8, "sending the talk address"},
    {9, "setting board address"},
    {10, "setting timeout"},
    {11, "disabling autopoll feature"},
    {12, "disabling auto EOI"},
    {13, "setting no auto eos features"},
    {14, "setting no secondary address"},
    {15, "setting remote enable false"},
    {16, "setting remote enable true"},
    {17, "setting slow timing"},
    {18, "taking control"},
    {34, "connecting socket"},
    {255, "performing unknown operation"},
}};

// Codes below 128 are NI-488.2 error codes; 128 and up are the program's own.
constexpr std::array<CodeText<int32_t>, 25> kErrorTexts{{
    {0, "DOS error"},
    {1, "Function requires GPIB board to be CIC"},
    {2, "Write function detected no Listeners"},
    {3, "Interface board not addressed correctly"},
    {4, "Invalid argument to function call"},
    {5, "Function requires GPIB board to be SAC"},
    {6, "I/O operation aborted"},
    {7, "Non-existent interface board"},
    {10, "I/O operation started before previous operation completed"},
    {11, "No capability for intended operation"},
    {12, "File system operation error"},
    {14, "Command error during device call"},
    {15, "Serial poll status byte lost"},
    {16, "SRQ remains asserted"},
    {20, "The return buffer is full"},
    {kErrorTerminatedFromKeyboard, "Terminated from keyboard"},
    {kErrorTerminatedOnTimeout, "Terminated on timeout"},
    {kErrorNotAllBytesTransmitted, "Not all bytes transmitted"},
    {kErrorConnectionClosed, "Connection closed by the analyser"},
    {kErrorConnectionReset, "Connection reset by the analyser"},
    {kErrorTransferFailed, "Send or receive failed"},
    {kErrorNotABlock, "Reply is not a definite-length block"},
    {kErrorShortBlock, "Block ended before its announced length"},
    {kErrorBlockTooLong, "Block longer than the reply buffer"},
    {255, "Undefined IBERR value"},
}};

template <typename Code, std::size_t N>
std::string_view look_up(const std::array<CodeText<Code>, N>& table, Code code) {
    // The scan stops before the last entry, which is never compared: any code not found, for
    // example 19 or 255 itself, gets that entry's text.
    for (std::size_t i = 0; i + 1 < N; ++i) {
        if (table[i].code == code) return table[i].text;
    }
    return table[N - 1].text;
}

// snprintf into the report buffer, which cuts an over-long report.
template <typename... Args>
std::string compose(const char* format, Args... args) {
    // The buffer is zero-filled and holds 512 bytes: snprintf cuts a longer report to 511
    // characters plus its terminator, and the string copies up to that terminator.
    std::array<char, kLinkReportBufferSize> buffer{};
    std::snprintf(buffer.data(), buffer.size(), format, args...);
    return std::string(buffer.data());
}

// These copy into std::string so that %s gets a NUL-terminated pointer. The temporaries last until
// the end of the full expression that calls compose, so the pointers stay valid while it formats.
std::string phrase_arg(uint16_t code) { return std::string(operation_phrase(code)); }
std::string error_arg(int32_t code) { return std::string(link_error_text(code)); }

}  // namespace

std::string_view operation_phrase(uint16_t code) { return look_up(kOperationPhrases, code); }

std::string_view link_error_text(int32_t code) { return look_up(kErrorTexts, code); }

std::string gpib_report_text(uint16_t operation_code, int32_t iberr) {
    return compose(
        "GPIB error while %s\n%s\nEnsure that:\n(1) The VNA GPIB cable is connected\n"
        "(2) The VNA GPIB address is set correctly",
        phrase_arg(operation_code).c_str(), error_arg(iberr).c_str());
}

std::string socket_report_text(uint16_t operation_code, uint16_t error_code) {
    return compose(
        "TCP/IP error while %s\n%s\nEnsure that:\n(1) The TCP/IP cable is connected\n"
        "(2) The TCP/IP address is set correctly",
        phrase_arg(operation_code).c_str(), error_arg(error_code).c_str());
}

std::string visa_report_text(uint16_t protocol, uint16_t operation_code, uint16_t error_code) {
    // USB reports name the USB cable; every other VISA protocol is reported as VXI-11 with an
    // Ethernet cable.
    const bool usb = protocol == kProtocolUsb;
    const char* link_name = usb ? "USB" : "VXI-11";
    const char* cable = usb ? "USB" : "Ethernet";
    return compose(
        "%s error while %s\n%s\nEnsure that:\n(1) The %s cable is connected\n"
        "(2) The %s address is set correctly",
        link_name, phrase_arg(operation_code).c_str(), error_arg(error_code).c_str(), cable, cable);
}

void report_link_failure(LinkContext& ctx, std::string_view text) {
    // The trace gets the same text the user sees, escaped onto one line.
    trace_failure(ctx, text);
    report_failure(ctx.host, text);
}

void report_socket_error(LinkContext& ctx) {
    // A code of 0 means no error was recorded, so nothing is shown or traced.
    if (ctx.link.socket_error_code == 0) return;
    report_link_failure(ctx, socket_report_text(ctx.link.operation_code, ctx.link.socket_error_code));
}

void report_reply_error(LinkContext& ctx, int32_t error_code) {
    // The text comes from the transport serving the current protocol, so an unusable reply is
    // reported in the same form as that link's other failures.
    report_link_failure(ctx, transport_for(ctx.settings.protocol).report_text(ctx, error_code));
}

void report_visa_error(LinkContext& ctx) {
    if (ctx.link.visa_error_code == 0) return;
    report_link_failure(ctx, visa_report_text(ctx.settings.protocol, ctx.link.operation_code,
                                              ctx.link.visa_error_code));
}

}  // namespace quelix
