// A USB instrument ("USB0::vendor::product::serial::INSTR") for the built-in
// VISA backend, through the Linux usbtmc driver: the device node is found in
// sysfs by vendor, product and serial number.
#pragma once

#include "link/visa_instrument.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace quelix {

struct UsbtmcPaths {
    std::filesystem::path sysfs_class = "/sys/class/usbmisc";
    std::filesystem::path dev = "/dev";
};

// The node (e.g. /dev/usbtmc0) of the instrument with these IDs and serial.
std::optional<std::filesystem::path> find_usbtmc_node(const UsbtmcPaths& paths, uint32_t vendor_id,
                                                      uint32_t product_id, const std::string& serial);

class UsbtmcInstrument final : public VisaInstrument {
public:
    static std::unique_ptr<UsbtmcInstrument> open(const UsbtmcPaths& paths, uint32_t vendor_id, uint32_t product_id,
                                                  const std::string& serial, ViStatus& status);
    explicit UsbtmcInstrument(int fd) : fd_(fd) {}
    ~UsbtmcInstrument() override;
    UsbtmcInstrument(const UsbtmcInstrument&) = delete;
    UsbtmcInstrument& operator=(const UsbtmcInstrument&) = delete;

    VisaTransfer write(std::span<const uint8_t> bytes, bool end, std::chrono::milliseconds budget) override;
    VisaTransfer read(std::span<uint8_t> into, std::chrono::milliseconds budget) override;
    void abort() override;

private:
    int fd_;
};

}  // namespace quelix
