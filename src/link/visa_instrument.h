// One instrument connection of the built-in VISA backend (VXI-11 or USBTMC).
// Every call returns within about its budget, so the backend's jobs can run
// a slice at a time inside viWaitOnEvent on the one thread.
#pragma once

#include "link/visa_api.h"

#include <chrono>
#include <cstdint>
#include <span>

namespace quelix {

struct VisaTransfer {
    ViStatus status = VI_SUCCESS;  // VI_ERROR_TMO: nothing more moved within the budget
    uint32_t count = 0;            // bytes moved by this call
    bool end = false;              // a read met the instrument's END
};

class VisaInstrument {
public:
    virtual ~VisaInstrument() = default;
    // Writes some of `bytes`; `end` marks the last byte of the message as END.
    virtual VisaTransfer write(std::span<const uint8_t> bytes, bool end, std::chrono::milliseconds budget) = 0;
    virtual VisaTransfer read(std::span<uint8_t> into, std::chrono::milliseconds budget) = 0;
    // Stops what the instrument is doing for this connection.
    virtual void abort() = 0;
};

}  // namespace quelix
