/*
 * Implements the XDR filters for the VXI-11 messages declared in the protocol header. Each filter
 * walks its struct field by field in wire order and stops at the first field that fails. The same
 * routine encodes, decodes or frees, depending on the stream's operation, so client and server
 * share one description of each message.
 */
#include "link/vxi11_protocol.h"

namespace quelix::vxi11 {

namespace {

// Adapters from the fixed-width field types to libtirpc's int and u_int filters.
bool_t xdr_i32(XDR* xdrs, int32_t* v) { return xdr_int(xdrs, v); }
bool_t xdr_u32(XDR* xdrs, uint32_t* v) { return xdr_u_int(xdrs, v); }

}  // namespace

bool_t xdr_create_link_parms(XDR* xdrs, CreateLinkParms* p) {
    // The device name is capped at 256 characters; on decoding, XDR allocates it when device is
    // null.
    return xdr_i32(xdrs, &p->client_id) && xdr_bool(xdrs, &p->lock_device) &&
           xdr_u32(xdrs, &p->lock_timeout) && xdr_string(xdrs, &p->device, 256);
}

bool_t xdr_create_link_resp(XDR* xdrs, CreateLinkResp* p) {
    // Field order must match the wire layout exactly; abort_port still takes a full four-byte XDR
    // unit.
    return xdr_i32(xdrs, &p->error) && xdr_i32(xdrs, &p->lid) && xdr_u_short(xdrs, &p->abort_port) &&
           xdr_u32(xdrs, &p->max_recv_size);
}

bool_t xdr_device_write_parms(XDR* xdrs, DeviceWriteParms* p) {
    // kMaxWriteDecode caps the byte array, so a decoded write can make XDR allocate at most that
    // much.
    return xdr_i32(xdrs, &p->lid) && xdr_u32(xdrs, &p->io_timeout) && xdr_u32(xdrs, &p->lock_timeout) &&
           xdr_i32(xdrs, &p->flags) && xdr_bytes(xdrs, &p->data, &p->data_len, kMaxWriteDecode);
}

bool_t xdr_device_write_resp(XDR* xdrs, DeviceWriteResp* p) {
    return xdr_i32(xdrs, &p->error) && xdr_u32(xdrs, &p->size);
}

bool_t xdr_device_read_parms(XDR* xdrs, DeviceReadParms* p) {
    return xdr_i32(xdrs, &p->lid) && xdr_u32(xdrs, &p->request_size) && xdr_u32(xdrs, &p->io_timeout) &&
           xdr_u32(xdrs, &p->lock_timeout) && xdr_i32(xdrs, &p->flags) && xdr_i32(xdrs, &p->term_char);
}

bool_t xdr_device_read_resp(XDR* xdrs, DeviceReadResp* p) {
    // On decoding xdr_bytes fills the given buffer and refuses a length
    // above the capacity, so a lying reply cannot overrun it.
    return xdr_i32(xdrs, &p->error) && xdr_i32(xdrs, &p->reason) &&
           xdr_bytes(xdrs, &p->data, &p->data_len, p->capacity);
}

bool_t xdr_device_generic_parms(XDR* xdrs, DeviceGenericParms* p) {
    return xdr_i32(xdrs, &p->lid) && xdr_i32(xdrs, &p->flags) && xdr_u32(xdrs, &p->lock_timeout) &&
           xdr_u32(xdrs, &p->io_timeout);
}

bool_t xdr_device_lock_parms(XDR* xdrs, DeviceLockParms* p) {
    return xdr_i32(xdrs, &p->lid) && xdr_i32(xdrs, &p->flags) && xdr_u32(xdrs, &p->lock_timeout);
}

bool_t xdr_device_readstb_resp(XDR* xdrs, DeviceReadStbResp* p) {
    return xdr_i32(xdrs, &p->error) && xdr_u32(xdrs, &p->stb);
}

bool_t xdr_device_link(XDR* xdrs, int32_t* lid) { return xdr_i32(xdrs, lid); }
bool_t xdr_device_error(XDR* xdrs, int32_t* error) { return xdr_i32(xdrs, error); }
// Accepts any stream without touching it, for a procedure whose result carries no data.
bool_t xdr_nothing(XDR*, void*) { return TRUE; }

}  // namespace quelix::vxi11
