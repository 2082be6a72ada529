// The link's life: preparing the library of the link kind, opening one
// connection per capture, closing it, and the changes the Interface dialog
// and program end make.
#pragma once

#include "link/link_context.h"

#include <chrono>
#include <cstdint>

namespace quelix {

inline constexpr std::chrono::milliseconds kVisaReleasePause{100};

// Socket support needs no library on this platform; the flag keeps the
// described life of the socket link (a capture without it fails at its first
// wait). Releases VISA first. Returns 0.
uint16_t start_winsock(LinkContext& ctx);
void release_winsock(LinkContext& ctx);
// Opens the VISA resource manager (releasing the socket link first); reports
// "Can't load the VISA DLL" and returns the negative VISA status on failure.
int32_t start_visa(LinkContext& ctx);
void release_visa(LinkContext& ctx);

// The link kind serving `protocol`; any other value leaves `link_kind`
// unchanged.
void link_kind_for_protocol(uint16_t protocol, uint16_t& link_kind);

// Opens the connection chosen by `protocol`; the transport reports failures.
uint16_t open_link(LinkContext& ctx);

// Program start, after the settings were loaded and the link kind derived.
void prepare_link_library(LinkContext& ctx);

// After the Interface dialog ended with OK; `before` holds the settings as
// they were when it opened.
void apply_interface_change(LinkContext& ctx, const Settings& before);

// The start of a capture: forgets any board descriptor, opens the link with
// GPIB failures kept quiet, and lets them speak again once it is open.
uint16_t open_capture_link(LinkContext& ctx);

// The end of every capture that opened its link: every connection closed.
void close_link(LinkContext& ctx);

// Program end: every connection closed and both libraries released quietly.
void shut_down_link(LinkContext& ctx);

}  // namespace quelix
