// A VXI-11 instrument ("TCPIP::host::INSTR") for the built-in VISA backend.
#pragma once

#include "link/visa_instrument.h"
#include "link/vxi11_client.h"

#include <memory>
#include <string>

namespace quelix {

class Vxi11Instrument final : public VisaInstrument {
public:
    // Connects and creates the link; null with a VISA status on failure.
    static std::unique_ptr<Vxi11Instrument> open(const std::string& host, const std::string& device,
                                                 std::chrono::milliseconds timeout, ViStatus& status);

    VisaTransfer write(std::span<const uint8_t> bytes, bool end, std::chrono::milliseconds budget) override;
    VisaTransfer read(std::span<uint8_t> into, std::chrono::milliseconds budget) override;
    void abort() override;

private:
    Vxi11Client client_;
};

}  // namespace quelix
