// VXI-11 (TCP/IP Instrument Protocol) on ONC RPC: program and procedure
// numbers, flags, error codes and the XDR forms of the core and abort
// channel messages, shared by our client and the simulator's server.
#pragma once

#include <rpc/rpc.h>

#include <cstdint>

namespace quelix::vxi11 {

inline constexpr u_long kDeviceCore = 0x0607AF;
inline constexpr u_long kDeviceAsync = 0x0607B0;
inline constexpr u_long kDeviceIntr = 0x0607B1;
inline constexpr u_long kVersion = 1;

enum Procedure : u_long {
    kDeviceAbort = 1,  // on the abort channel
    kCreateLink = 10,
    kDeviceWrite = 11,
    kDeviceRead = 12,
    kDeviceReadstb = 13,
    kDeviceTrigger = 14,
    kDeviceClear = 15,
    kDeviceRemote = 16,
    kDeviceLocal = 17,
    kDeviceLock = 18,
    kDeviceUnlock = 19,
    kDeviceEnableSrq = 20,
    kDeviceDocmd = 22,
    kDestroyLink = 23,
    kCreateIntrChan = 25,
    kDestroyIntrChan = 26,
};

inline constexpr int32_t kFlagWaitLock = 1;
inline constexpr int32_t kFlagEnd = 8;
inline constexpr int32_t kFlagTermCharSet = 128;

inline constexpr int32_t kReasonRequestCount = 1;
inline constexpr int32_t kReasonTermChar = 2;
inline constexpr int32_t kReasonEnd = 4;

enum Error : int32_t {
    kNoError = 0,
    kSyntaxError = 1,
    kNotAccessible = 3,
    kInvalidLink = 4,
    kParameterError = 5,
    kChannelNotEstablished = 6,
    kNotSupported = 8,
    kOutOfResources = 9,
    kLockedByAnother = 11,
    kNoLockHeld = 12,
    kIoTimeout = 15,
    kIoError = 17,
    kInvalidAddress = 21,
    kAbort = 23,
    kChannelAlreadyEstablished = 29,
};

// The smallest maxRecvSize a device may announce.
inline constexpr uint32_t kMinMaxRecvSize = 1024;

struct CreateLinkParms {
    int32_t client_id = 0;
    bool_t lock_device = 0;
    uint32_t lock_timeout = 0;
    char* device = nullptr;  // decoded: allocated by XDR, freed with xdr_free
};

struct CreateLinkResp {
    int32_t error = 0;
    int32_t lid = 0;
    u_short abort_port = 0;
    uint32_t max_recv_size = 0;
};

// Write data is not copied: it points into the caller's bytes (encoding) or
// into memory XDR allocates (decoding, up to kMaxWriteDecode).
struct DeviceWriteParms {
    int32_t lid = 0;
    uint32_t io_timeout = 0;
    uint32_t lock_timeout = 0;
    int32_t flags = 0;
    u_int data_len = 0;
    char* data = nullptr;
};

struct DeviceWriteResp {
    int32_t error = 0;
    uint32_t size = 0;
};

struct DeviceReadParms {
    int32_t lid = 0;
    uint32_t request_size = 0;
    uint32_t io_timeout = 0;
    uint32_t lock_timeout = 0;
    int32_t flags = 0;
    int32_t term_char = 0;  // a char sent as one XDR unit
};

// Read data: on decoding it lands in `data` (the caller's buffer of
// `capacity` bytes); more than that fails the decode.
struct DeviceReadResp {
    int32_t error = 0;
    int32_t reason = 0;
    u_int data_len = 0;
    char* data = nullptr;
    u_int capacity = 0;
};

struct DeviceGenericParms {
    int32_t lid = 0;
    int32_t flags = 0;
    uint32_t lock_timeout = 0;
    uint32_t io_timeout = 0;
};

struct DeviceLockParms {
    int32_t lid = 0;
    int32_t flags = 0;
    uint32_t lock_timeout = 0;
};

struct DeviceReadStbResp {
    int32_t error = 0;
    uint32_t stb = 0;  // an unsigned char sent as one XDR unit
};

// The largest write the server decodes; a larger one fails to decode.
inline constexpr u_int kMaxWriteDecode = 64u << 20;

bool_t xdr_create_link_parms(XDR* xdrs, CreateLinkParms* p);
bool_t xdr_create_link_resp(XDR* xdrs, CreateLinkResp* p);
bool_t xdr_device_write_parms(XDR* xdrs, DeviceWriteParms* p);
bool_t xdr_device_write_resp(XDR* xdrs, DeviceWriteResp* p);
bool_t xdr_device_read_parms(XDR* xdrs, DeviceReadParms* p);
bool_t xdr_device_read_resp(XDR* xdrs, DeviceReadResp* p);
bool_t xdr_device_generic_parms(XDR* xdrs, DeviceGenericParms* p);
bool_t xdr_device_lock_parms(XDR* xdrs, DeviceLockParms* p);
bool_t xdr_device_readstb_resp(XDR* xdrs, DeviceReadStbResp* p);
// Device_Link (destroy_link, device_abort, device_unlock) and Device_Error.
bool_t xdr_device_link(XDR* xdrs, int32_t* lid);
bool_t xdr_device_error(XDR* xdrs, int32_t* error);
// The empty result of the null procedure.
bool_t xdr_nothing(XDR* xdrs, void* unused);

// libtirpc takes every XDR routine through this one variadic type.
template <typename T>
xdrproc_t xdr_proc(bool_t (*fn)(XDR*, T*)) {
    return reinterpret_cast<xdrproc_t>(fn);
}

}  // namespace quelix::vxi11
