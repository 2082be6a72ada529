// The VISA operations the link uses, as one table: a system VISA library
// (visa_system.h) or our built-in backend (visa_builtin.h) answers them.
// Types, values and operation names are those of the VISA standard.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quelix {

using ViSession = uint32_t;  // also declared by link_session.h
using ViStatus = int32_t;
using ViObject = uint32_t;
using ViEvent = uint32_t;
using ViJobId = uint32_t;
using ViAttr = uint32_t;
using ViEventType = uint32_t;
// 64 bits on 64-bit platforms, as VISA 5 and later define it.
using ViAttrState = uint64_t;

// Completion codes are zero or positive. Every error below has its top bit set, so it is negative
// as a ViStatus, and callers such as run_job tell errors apart with status < 0.
inline constexpr ViStatus VI_SUCCESS = 0;
inline constexpr ViStatus VI_SUCCESS_MAX_CNT = 0x3FFF0006;
inline constexpr ViStatus VI_SUCCESS_QUEUE_NEMPTY = 0x3FFF0080;
inline constexpr ViStatus VI_SUCCESS_EVENT_EN = 0x3FFF0002;
inline constexpr ViStatus VI_SUCCESS_EVENT_DIS = 0x3FFF0003;
// The casts are needed because these literals exceed INT32_MAX. The conversion keeps the bit
// pattern, which makes each value negative.
inline constexpr ViStatus VI_ERROR_SYSTEM_ERROR = static_cast<ViStatus>(0xBFFF0000);
inline constexpr ViStatus VI_ERROR_INV_OBJECT = static_cast<ViStatus>(0xBFFF000E);
inline constexpr ViStatus VI_ERROR_RSRC_NFOUND = static_cast<ViStatus>(0xBFFF0011);
inline constexpr ViStatus VI_ERROR_INV_RSRC_NAME = static_cast<ViStatus>(0xBFFF0012);
inline constexpr ViStatus VI_ERROR_TMO = static_cast<ViStatus>(0xBFFF0015);
inline constexpr ViStatus VI_ERROR_INV_JOB_ID = static_cast<ViStatus>(0xBFFF001C);
inline constexpr ViStatus VI_ERROR_NSUP_ATTR = static_cast<ViStatus>(0xBFFF001D);
inline constexpr ViStatus VI_ERROR_NSUP_ATTR_STATE = static_cast<ViStatus>(0xBFFF001E);
inline constexpr ViStatus VI_ERROR_INV_EVENT = static_cast<ViStatus>(0xBFFF0026);
inline constexpr ViStatus VI_ERROR_INV_MECH = static_cast<ViStatus>(0xBFFF0027);
inline constexpr ViStatus VI_ERROR_NENABLED = static_cast<ViStatus>(0xBFFF002F);
inline constexpr ViStatus VI_ERROR_ABORT = static_cast<ViStatus>(0xBFFF0030);
inline constexpr ViStatus VI_ERROR_IO = static_cast<ViStatus>(0xBFFF003E);
inline constexpr ViStatus VI_ERROR_NSUP_OPER = static_cast<ViStatus>(0xBFFF0067);
inline constexpr ViStatus VI_ERROR_INV_PARAMETER = static_cast<ViStatus>(0xBFFF0078);
inline constexpr ViStatus VI_ERROR_LIBRARY_NFOUND = static_cast<ViStatus>(0xBFFF009E);
inline constexpr ViStatus VI_ERROR_CONN_LOST = static_cast<ViStatus>(0xBFFF00A6);

// BuiltinVisa accepts the first four on a session handle and the last five on an event handle.
inline constexpr ViAttr VI_ATTR_SEND_END_EN = 0x3FFF0016;
inline constexpr ViAttr VI_ATTR_TERMCHAR = 0x3FFF0018;
inline constexpr ViAttr VI_ATTR_TMO_VALUE = 0x3FFF001A;
inline constexpr ViAttr VI_ATTR_TERMCHAR_EN = 0x3FFF0038;
inline constexpr ViAttr VI_ATTR_JOB_ID = 0x3FFF4006;
inline constexpr ViAttr VI_ATTR_EVENT_TYPE = 0x3FFF4010;
inline constexpr ViAttr VI_ATTR_STATUS = 0x3FFF4025;
inline constexpr ViAttr VI_ATTR_RET_COUNT_32 = 0x3FFF4026;
inline constexpr ViAttr VI_ATTR_RET_COUNT_64 = 0x3FFF4028;

// Wherever BuiltinVisa checks an event type, it treats VI_ALL_ENABLED_EVENTS the same as the I/O
// completion type.
inline constexpr ViEventType VI_EVENT_IO_COMPLETION = 0x3FFF2009;
inline constexpr ViEventType VI_ALL_ENABLED_EVENTS = 0x3FFF7FFF;
// The only event mechanism BuiltinVisa accepts: completions wait in a queue until viWaitOnEvent
// takes them.
inline constexpr uint16_t VI_QUEUE = 1;
// As a wait timeout it means no deadline. It is also the largest value VI_ATTR_TMO_VALUE accepts.
inline constexpr uint32_t VI_TMO_INFINITE = 0xFFFFFFFF;
inline constexpr uint32_t VI_NO_LOCK = 0;
inline constexpr uint32_t VI_NULL = 0;
// These are typed ViAttrState so they can be passed straight to viSetAttribute.
inline constexpr ViAttrState VI_TRUE = 1;
inline constexpr ViAttrState VI_FALSE = 0;
// viStatusDesc writes at most this many characters, its terminator included.
inline constexpr std::size_t kVisaStatusDescSize = 256;

// Each method mirrors the VISA function of the same name. A backend returns a ViStatus and
// delivers its results through the pointer arguments.
class VisaApi {
public:
    virtual ~VisaApi() = default;

    virtual ViStatus viOpenDefaultRM(ViSession* rm) = 0;
    virtual ViStatus viOpen(ViSession rm, const char* resource, uint32_t access_mode, uint32_t open_timeout,
                            ViSession* vi) = 0;
    virtual ViStatus viClose(ViObject object) = 0;
    // desc must have room for kVisaStatusDescSize characters.
    virtual ViStatus viStatusDesc(ViObject object, ViStatus status, char* desc) = 0;
    virtual ViStatus viSetAttribute(ViObject object, ViAttr attribute, ViAttrState value) = 0;
    // The width of the storage behind value depends on the attribute. BuiltinVisa writes a
    // uint32_t for the timeout, a uint8_t for the term character, a uint16_t for the two flags,
    // and 32 or 64 bits for the return counts.
    virtual ViStatus viGetAttribute(ViObject object, ViAttr attribute, void* value) = 0;
    virtual ViStatus viEnableEvent(ViSession vi, ViEventType type, uint16_t mechanism, uint32_t context) = 0;
    virtual ViStatus viDisableEvent(ViSession vi, ViEventType type, uint16_t mechanism) = 0;
    // BuiltinVisa keeps the buffer pointer, so the buffer must stay valid until the job completes
    // or is terminated.
    virtual ViStatus viWriteAsync(ViSession vi, const uint8_t* buffer, uint32_t count, ViJobId* job) = 0;
    virtual ViStatus viReadAsync(ViSession vi, uint8_t* buffer, uint32_t count, ViJobId* job) = 0;
    // timeout is in milliseconds, or VI_TMO_INFINITE.
    virtual ViStatus viWaitOnEvent(ViSession vi, ViEventType type, uint32_t timeout, ViEventType* out_type,
                                   ViEvent* event) = 0;
    virtual ViStatus viTerminate(ViObject object, uint16_t degree, ViJobId job) = 0;
};

}  // namespace quelix
