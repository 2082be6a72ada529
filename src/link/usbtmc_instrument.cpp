/*
 * Finds a USBTMC instrument's device node by scanning sysfs class entries named "usbtmc…" and
 * matching the parent USB device's idVendor, idProduct and serial files, then opens that node
 * non-blocking and drives it with write, read and ioctl calls. Before each transfer the driver
 * timeout is set from the caller's budget, never below 100 ms. errno is mapped to VISA statuses:
 * EAGAIN, ETIMEDOUT and EINTR become a timeout, ENODEV a lost connection, and anything else an I/O
 * error. The object owns the descriptor and closes it when destroyed.
 */
#include "link/usbtmc_instrument.h"

#include <fcntl.h>
#include <linux/usb/tmc.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fstream>

namespace quelix {

namespace {

// The driver refuses shorter timeouts.
constexpr uint32_t kMinDriverTimeoutMs = 100;

// Returns the first line without its line feed, or an empty string when the file cannot be opened
// or is empty.
std::string first_line(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// Accepts one to eight hex digits in either case with no prefix; "0483" gives 0x483 = 1155. Any
// other character or length gives nullopt, which never equals a wanted ID. Eight digits cannot
// overflow uint32_t.
std::optional<uint32_t> hex_id(const std::filesystem::path& file) {
    const std::string text = first_line(file);
    if (text.empty() || text.size() > 8) return std::nullopt;
    uint32_t value = 0;
    for (char c : text) {
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : (c >= 'a' && c <= 'f')                     ? c - 'a' + 10
                          : (c >= 'A' && c <= 'F')                     ? c - 'A' + 10
                                                                       : -1;
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return value;
}

// Negative budgets become 0, and anything beyond INT_MAX becomes INT_MAX, so the value fits both
// poll and the driver timeout.
int timeout_ms(std::chrono::milliseconds budget) {
    return static_cast<int>(std::clamp<long long>(budget.count(), 0, INT_MAX));
}

// Waits for the node when the read would block (drivers that do not block
// themselves; a pseudo-terminal in tests).
bool wait_readable(int fd, std::chrono::milliseconds budget) {
    // poll returns 1 when the single descriptor reports any event, including an error or hang-up;
    // the caller's second read then reports that. A timeout (0) or a failure (-1) gives false.
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeout_ms(budget)) == 1;
}

}  // namespace

// The first matching entry in directory order wins. The error_code form makes a missing class
// directory yield no entries, so the result is nullopt instead of an exception.
std::optional<std::filesystem::path> find_usbtmc_node(const UsbtmcPaths& paths, uint32_t vendor_id,
                                                      uint32_t product_id, const std::string& serial) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(paths.sysfs_class, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("usbtmc", 0) != 0) continue;
        // class/usbtmcN/device is the USB interface; its parent the device.
        const std::filesystem::path interface = std::filesystem::canonical(entry.path() / "device", error);
        if (error) continue;
        const std::filesystem::path device = interface.parent_path();
        // Comparing an optional with a value is false for nullopt, so a device with an unreadable
        // ID never matches.
        if (hex_id(device / "idVendor") == vendor_id && hex_id(device / "idProduct") == product_id &&
            first_line(device / "serial") == serial) {
            return paths.dev / name;
        }
    }
    return std::nullopt;
}

std::unique_ptr<UsbtmcInstrument> UsbtmcInstrument::open(const UsbtmcPaths& paths, uint32_t vendor_id,
                                                         uint32_t product_id, const std::string& serial,
                                                         ViStatus& status) {
    const auto node = find_usbtmc_node(paths, vendor_id, product_id, serial);
    if (!node) {
        status = VI_ERROR_RSRC_NFOUND;
        return nullptr;
    }
    // O_NONBLOCK lets read return EAGAIN instead of blocking past the budget. O_NOCTTY keeps a
    // pseudo-terminal used as the node from becoming the controlling terminal. A node that fails
    // to open is reported the same as one not found.
    const int fd = ::open(node->c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        status = VI_ERROR_RSRC_NFOUND;
        return nullptr;
    }
    status = VI_SUCCESS;
    return std::make_unique<UsbtmcInstrument>(fd);
}

UsbtmcInstrument::~UsbtmcInstrument() { ::close(fd_); }

VisaTransfer UsbtmcInstrument::write(std::span<const uint8_t> bytes, bool end, std::chrono::milliseconds budget) {
    // Older drivers always send END; they answer this ioctl with ENOTTY.
    uint8_t eom = end ? 1 : 0;
    ::ioctl(fd_, USBTMC_IOCTL_EOM_ENABLE, &eom);
    // Example: a 30 ms budget gives a 100 ms driver timeout, and 5000 ms stays 5000. The ioctl
    // results are not checked.
    uint32_t driver_timeout = std::max<uint32_t>(kMinDriverTimeoutMs, static_cast<uint32_t>(timeout_ms(budget)));
    ::ioctl(fd_, USBTMC_IOCTL_SET_TIMEOUT, &driver_timeout);
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    // A short non-negative count is a success; the job writes the rest in a later call.
    if (n >= 0) return VisaTransfer{VI_SUCCESS, static_cast<uint32_t>(n), false};
    if (errno == EAGAIN || errno == ETIMEDOUT || errno == EINTR) return VisaTransfer{VI_ERROR_TMO, 0, false};
    return VisaTransfer{errno == ENODEV ? VI_ERROR_CONN_LOST : VI_ERROR_IO, 0, false};
}

VisaTransfer UsbtmcInstrument::read(std::span<uint8_t> into, std::chrono::milliseconds budget) {
    uint32_t driver_timeout = std::max<uint32_t>(kMinDriverTimeoutMs, static_cast<uint32_t>(timeout_ms(budget)));
    ::ioctl(fd_, USBTMC_IOCTL_SET_TIMEOUT, &driver_timeout);
    ssize_t n = ::read(fd_, into.data(), into.size());
    // Only one retry is made. When poll times out, errno still holds EAGAIN from the first read,
    // so the result below is a timeout.
    if (n < 0 && errno == EAGAIN && wait_readable(fd_, budget)) n = ::read(fd_, into.data(), into.size());
    if (n < 0) {
        if (errno == EAGAIN || errno == ETIMEDOUT || errno == EINTR) return VisaTransfer{VI_ERROR_TMO, 0, false};
        return VisaTransfer{errno == ENODEV ? VI_ERROR_CONN_LOST : VI_ERROR_IO, 0, false};
    }
    // The driver ends a read at the instrument's END (EOM) or at the count:
    // a read that came back short met END.
    return VisaTransfer{VI_SUCCESS, static_cast<uint32_t>(n), static_cast<std::size_t>(n) < into.size()};
}

// The ioctl's result is ignored, so an abort that fails goes unreported.
void UsbtmcInstrument::abort() { ::ioctl(fd_, USBTMC_IOCTL_ABORT_BULK_IN); }

}  // namespace quelix
