// The simulated GPIB adapter's two ends: a TCP port, one client at a time,
// and a pseudo-terminal that stands for a serial device. Each is an adapter
// of its own in front of the same analyser; each keeps its state across
// clients, as the device would.
#pragma once

#include "engine/adapter_emulation.h"
#include "server/stop_signal.h"

#include <memory>
#include <string>

namespace quelix::sim {

class AdapterTcpFrontEnd {
public:
    // Listens on host:port (0 picks a free port); nothing on failure.
    static std::unique_ptr<AdapterTcpFrontEnd> open(const std::string& host, int port, AdapterEmulation adapter,
                                                    std::string& error);
    ~AdapterTcpFrontEnd();
    AdapterTcpFrontEnd(const AdapterTcpFrontEnd&) = delete;
    AdapterTcpFrontEnd& operator=(const AdapterTcpFrontEnd&) = delete;

    int port() const { return port_; }
    int poll_fd() const { return connection_ >= 0 ? connection_ : listener_; }
    void on_readable(StopSignal& stop);

private:
    AdapterTcpFrontEnd(int listener, int port, AdapterEmulation adapter)
        : listener_(listener), port_(port), adapter_(std::move(adapter)) {}
    void carry_out(const std::vector<Action>& actions, StopSignal& stop);
    void close_connection();

    int listener_;
    int port_;
    int connection_ = -1;
    AdapterEmulation adapter_;
};

class AdapterPtyFrontEnd {
public:
    // A new pseudo-terminal in raw mode; nothing on failure.
    static std::unique_ptr<AdapterPtyFrontEnd> open(AdapterEmulation adapter, StopSignal& stop, std::string& error);
    ~AdapterPtyFrontEnd();
    AdapterPtyFrontEnd(const AdapterPtyFrontEnd&) = delete;
    AdapterPtyFrontEnd& operator=(const AdapterPtyFrontEnd&) = delete;

    // The device a client opens.
    const std::string& path() const { return path_; }
    int poll_fd() const { return master_; }
    void on_readable(StopSignal& stop);

private:
    AdapterPtyFrontEnd(int master, int slave, std::string path, AdapterEmulation adapter)
        : master_(master), slave_(slave), path_(std::move(path)), adapter_(std::move(adapter)) {}
    void carry_out(const std::vector<Action>& actions, StopSignal& stop);

    int master_;
    // Held open so that the terminal lives on between clients (with no
    // client the master would report a hang-up on every poll).
    int slave_;
    std::string path_;
    AdapterEmulation adapter_;
};

}  // namespace quelix::sim
