// VXI-11 replies as the client decodes them: the first byte picks the
// message, the rest is its XDR body. A read reply decodes into a fixed
// buffer and must never write past it.
#include "link/vxi11_protocol.h"

#include <cstdint>
#include <cstring>
#include <vector>

using namespace quelix::vxi11;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::vector<char> body(data + 1, data + size);
    XDR xdrs;
    xdrmem_create(&xdrs, body.data(), static_cast<u_int>(body.size()), XDR_DECODE);
    switch (data[0] % 4) {
    case 0: {
        std::vector<uint8_t> into(64);
        DeviceReadResp resp;
        resp.data = reinterpret_cast<char*>(into.data());
        resp.capacity = static_cast<u_int>(into.size());
        if (xdr_device_read_resp(&xdrs, &resp) && resp.data_len > resp.capacity) __builtin_trap();
        break;
    }
    case 1: {
        CreateLinkResp resp;
        xdr_create_link_resp(&xdrs, &resp);
        break;
    }
    case 2: {
        DeviceWriteResp resp;
        xdr_device_write_resp(&xdrs, &resp);
        break;
    }
    default: {
        int32_t error = 0;
        xdr_device_error(&xdrs, &error);
        break;
    }
    }
    xdr_destroy(&xdrs);
    return 0;
}
