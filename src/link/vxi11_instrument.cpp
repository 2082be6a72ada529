/*
 * Adapts a Vxi11Client to the VisaInstrument interface. open creates the client link and reports a
 * VISA status. write, read and abort forward to the client, clamp the millisecond budget into the
 * RPC's 32-bit io_timeout, and turn VXI-11 error codes into the VISA status of the returned
 * VisaTransfer.
 */
#include "link/vxi11_instrument.h"

#include <algorithm>

namespace quelix {

namespace {

// The VISA status for a VXI-11 error code.
ViStatus visa_status(int32_t error) {
    // Any code not listed, such as kIoError or kInvalidLink, becomes VI_ERROR_IO; kVxi11RpcFailed
    // is reported as a lost connection.
    switch (error) {
    case vxi11::kNoError:
        return VI_SUCCESS;
    case vxi11::kIoTimeout:
        return VI_ERROR_TMO;
    case vxi11::kAbort:
        return VI_ERROR_ABORT;
    case kVxi11RpcFailed:
        return VI_ERROR_CONN_LOST;
    default:
        return VI_ERROR_IO;
    }
}

uint32_t io_timeout(std::chrono::milliseconds budget) {
    // Negative budgets become 0 and large ones stop one below VI_TMO_INFINITE, so a finite budget
    // never turns into the infinite timeout; 2500 ms gives 2500.
    return static_cast<uint32_t>(std::clamp<long long>(budget.count(), 0, VI_TMO_INFINITE - 1));
}

}  // namespace

std::unique_ptr<Vxi11Instrument> Vxi11Instrument::open(const std::string& host, const std::string& device,
                                                       std::chrono::milliseconds timeout, ViStatus& status) {
    auto instrument = std::make_unique<Vxi11Instrument>();
    const int32_t error = instrument->client_.open(host, device, timeout);
    if (error != vxi11::kNoError) {
        // Any link failure, whatever its VXI-11 error, is reported as resource not found, and the
        // half-built instrument is destroyed on return.
        status = VI_ERROR_RSRC_NFOUND;
        return nullptr;
    }
    status = VI_SUCCESS;
    return instrument;
}

VisaTransfer Vxi11Instrument::write(std::span<const uint8_t> bytes, bool end, std::chrono::milliseconds budget) {
    // The END flag goes only with the chunk that holds the last byte.
    const bool last = bytes.size() <= client_.max_recv_size();
    // A span longer than max_recv_size goes without END even when end was asked for.
    const Vxi11WriteResult r = client_.write(bytes, end && last, io_timeout(budget));
    return VisaTransfer{visa_status(r.error), r.size, false};
}

VisaTransfer Vxi11Instrument::read(std::span<uint8_t> into, std::chrono::milliseconds budget) {
    // The byte count is capped to fit the 32-bit RPC request size.
    const uint32_t capacity = static_cast<uint32_t>(std::min<std::size_t>(into.size(), VI_TMO_INFINITE));
    const Vxi11ReadResult r = client_.read(into.data(), capacity, io_timeout(budget));
    // A timed-out read may still bring the bytes that did arrive.
    return VisaTransfer{visa_status(r.error), r.count, (r.reason & vxi11::kReasonEnd) != 0};
}

void Vxi11Instrument::abort() { client_.abort(); }

}  // namespace quelix
