/*
 * Opens a serial device for a GPIB adapter in raw mode, mapping the requested baud rate to a
 * termios speed through a fixed table.
 */
#include "link/serial_port.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace quelix {

namespace {

struct BaudRate {
    uint32_t rate;
    speed_t code;
};

constexpr BaudRate kBaudRates[] = {
    {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},
    {38400, B38400},   {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800},
    {500000, B500000}, {921600, B921600}, {1000000, B1000000},
};

speed_t speed_for(uint32_t baud) {
    for (const BaudRate& b : kBaudRates) {
        if (b.rate == baud) return b.code;
    }
    // A rate missing from the table, 250000 for instance, gets 115200.
    return B115200;
}

}  // namespace

int open_serial_port(const std::string& path, uint32_t baud) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    termios mode{};
    if (::tcgetattr(fd, &mode) != 0) {
        ::close(fd);
        return -1;
    }
    ::cfmakeraw(&mode);
    // After cfmakeraw, size, parity, two stop bits and hardware flow control are cleared before
    // CS8 is set. CLOCAL ignores the modem lines and CREAD enables the receiver.
    mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    mode.c_cflag |= CS8 | CLOCAL | CREAD;
    mode.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // With VMIN and VTIME both 0, a read returns at once with whatever is waiting.
    mode.c_cc[VMIN] = 0;
    mode.c_cc[VTIME] = 0;
    ::cfsetispeed(&mode, speed_for(baud));
    ::cfsetospeed(&mode, speed_for(baud));
    if (::tcsetattr(fd, TCSANOW, &mode) != 0) {
        ::close(fd);
        return -1;
    }
    ::tcflush(fd, TCIOFLUSH);
    return fd;
}

}  // namespace quelix
