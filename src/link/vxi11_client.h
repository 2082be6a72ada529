// A VXI-11 client: finds the device's core channel through the portmapper,
// creates a link to one device ("inst0"), writes and reads with the END
// flag, aborts on the abort channel and destroys the link. Each call blocks
// for at most its io_timeout plus kRpcMargin.
#pragma once

#include "link/vxi11_protocol.h"

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

namespace quelix {

// A failed RPC (no answer, connection lost, undecodable reply), in place of
// a VXI-11 error code.
inline constexpr int32_t kVxi11RpcFailed = -1;
inline constexpr uint16_t kPortmapperPort = 111;

struct Vxi11WriteResult {
    int32_t error = kVxi11RpcFailed;
    uint32_t size = 0;
};

struct Vxi11ReadResult {
    int32_t error = kVxi11RpcFailed;
    int32_t reason = 0;
    uint32_t count = 0;
};

class Vxi11Client {
public:
    static constexpr std::chrono::seconds kRpcMargin{25};

    Vxi11Client() = default;
    ~Vxi11Client();
    Vxi11Client(const Vxi11Client&) = delete;
    Vxi11Client& operator=(const Vxi11Client&) = delete;

    // Connects to `host` (IPv4 address or name) within `timeout` and creates
    // the link. `core_port` 0 asks the portmapper. Returns a VXI-11 error
    // code, kVxi11RpcFailed when the device could not be reached.
    int32_t open(const std::string& host, const std::string& device, std::chrono::milliseconds timeout,
                 uint16_t core_port = 0);
    bool is_open() const { return core_ != nullptr; }

    // One device_write of at most max_recv_size() bytes; `end` sets the END flag.
    Vxi11WriteResult write(std::span<const uint8_t> data, bool end, uint32_t io_timeout_ms);
    // One device_read of at most `capacity` bytes into `into`.
    Vxi11ReadResult read(uint8_t* into, uint32_t capacity, uint32_t io_timeout_ms, int term_char = -1);
    // device_abort on the abort channel (connected on first use).
    int32_t abort();
    // destroy_link and close both channels; safe to call twice.
    void close();

    uint32_t max_recv_size() const { return max_recv_size_; }
    int32_t link_id() const { return lid_; }

private:
    int32_t call(CLIENT* client, u_long procedure, xdrproc_t args_fn, void* args, xdrproc_t result_fn,
                 void* result, std::chrono::milliseconds timeout);

    sockaddr_in peer_{};
    CLIENT* core_ = nullptr;
    CLIENT* abort_ = nullptr;
    int32_t lid_ = 0;
    uint16_t abort_port_ = 0;
    uint32_t max_recv_size_ = vxi11::kMinMaxRecvSize;
    std::chrono::milliseconds connect_timeout_{0};
};

// The TCP port of `program` version 1 on `peer` from its portmapper (GETPORT
// version 2); 0 when it has none or cannot be asked within `timeout`.
uint16_t portmapper_lookup(sockaddr_in peer, u_long program, std::chrono::milliseconds timeout);

}  // namespace quelix
