// Operation and error codes of the link, their texts, the fixed failure
// texts, and the three-line failure reports of the three link kinds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quelix {

struct LinkContext;

// The step in progress, stored in LinkSession::operation_code before it runs.
enum OperationCode : uint16_t {
    kOpInputingString = 0,
    kOpOutputingString = 1,
    kOpOutputingBinary = 2,
    kOpReceivingData = 3,
    kOpSendingEndMessage = 4,
    kOpSendingInterfaceClear = 5,
    kOpSendingListenAddress = 6,
    kOpSendingDeviceClear = 7,
    kOpSendingTalkAddress = 8,
    kOpSettingBoardAddress = 9,
    kOpSettingTimeout = 10,
    kOpDisablingAutopoll = 11,
    kOpDisablingAutoEoi = 12,
    kOpSettingNoAutoEos = 13,
    kOpSettingNoSecondaryAddress = 14,
    kOpSettingRemoteEnableFalse = 15,
    kOpSettingRemoteEnableTrue = 16,
    kOpSettingSlowTiming = 17,
    kOpTakingControl = 18,
    kOpConnectingSocket = 34,
};

// Error codes above the NI-488.2 range are the program's own.
inline constexpr int32_t kErrorTerminatedOnTimeout = 128;
inline constexpr int32_t kErrorTerminatedFromKeyboard = 129;
inline constexpr int32_t kErrorNotAllBytesTransmitted = 130;
inline constexpr int32_t kErrorSocketWaitFailed = 131;
inline constexpr int32_t kErrorConnectionClosed = 132;
inline constexpr int32_t kErrorConnectionReset = 133;
inline constexpr int32_t kErrorTransferFailed = 134;
// Replies that are not what the read asked for.
inline constexpr int32_t kErrorNotABlock = 135;
inline constexpr int32_t kErrorShortBlock = 136;
inline constexpr int32_t kErrorBlockTooLong = 137;

// Fixed failure texts, reported directly rather than as a three-line report.
inline constexpr std::string_view kTextCantLoadVisa = "Can't load the VISA DLL";
inline constexpr std::string_view kTextCantFindGpibBoard = "Can't Find GPIB Board";
inline constexpr std::string_view kTextCantOpenSocket = "Can't Open An Ethernet Socket";
inline constexpr std::string_view kTextCantOpenVisaConnection = "Can't open a new VISA connection";
inline constexpr std::string_view kTextOutOfMemoryIbnyinput = "Out of memory in ibnyinput";

// Every report is composed in a buffer of this size; longer text is cut.
inline constexpr std::size_t kLinkReportBufferSize = 512;

std::string_view operation_phrase(uint16_t code);
std::string_view link_error_text(int32_t code);

std::string gpib_report_text(uint16_t operation_code, int32_t iberr);
std::string socket_report_text(uint16_t operation_code, uint16_t error_code);
std::string visa_report_text(uint16_t protocol, uint16_t operation_code, uint16_t error_code);

// The one way the link reports a failure: through the host, and into the
// link's trace.
void report_link_failure(LinkContext& ctx, std::string_view text);

// Show the socket or VISA report for the session's current codes; nothing
// when the error code is 0.
void report_socket_error(LinkContext& ctx);
void report_visa_error(LinkContext& ctx);

// A reply the link received but cannot use: the report of the link in use
// for the current operation, with `error_code`'s text as its second line.
void report_reply_error(LinkContext& ctx, int32_t error_code);

}  // namespace quelix
