// A serial device for a GPIB adapter on USB: raw bytes, 8 data bits, no
// parity, one stop bit, no flow control of either kind.
#pragma once

#include <cstdint>
#include <string>

namespace quelix {

// Opens `path` non-blocking (it never becomes our controlling terminal) at
// `baud` (a rate the system does not list keeps 115200; adapters on USB
// ignore it anyway) and drops whatever both directions still held. The
// descriptor, or -1.
int open_serial_port(const std::string& path, uint32_t baud);

}  // namespace quelix
