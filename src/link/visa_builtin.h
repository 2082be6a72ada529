// Our own VISA backend, used when no system VISA library is installed:
// "TCPIP::host::INSTR" over VXI-11 and "USB0::...::INSTR" through the Linux
// usbtmc driver. Asynchronous jobs run a slice at a time inside
// viWaitOnEvent (one thread) and complete into the session's event queue.
#pragma once

#include "link/usbtmc_instrument.h"
#include "link/visa_api.h"
#include "link/visa_instrument.h"

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <set>

namespace quelix {

class BuiltinVisa final : public VisaApi {
public:
    explicit BuiltinVisa(UsbtmcPaths usb_paths = {}) : usb_paths_(std::move(usb_paths)) {}

    ViStatus viOpenDefaultRM(ViSession* rm) override;
    ViStatus viOpen(ViSession rm, const char* resource, uint32_t access_mode, uint32_t open_timeout,
                    ViSession* vi) override;
    ViStatus viClose(ViObject object) override;
    ViStatus viStatusDesc(ViObject object, ViStatus status, char* desc) override;
    ViStatus viSetAttribute(ViObject object, ViAttr attribute, ViAttrState value) override;
    ViStatus viGetAttribute(ViObject object, ViAttr attribute, void* value) override;
    ViStatus viEnableEvent(ViSession vi, ViEventType type, uint16_t mechanism, uint32_t context) override;
    ViStatus viDisableEvent(ViSession vi, ViEventType type, uint16_t mechanism) override;
    ViStatus viWriteAsync(ViSession vi, const uint8_t* buffer, uint32_t count, ViJobId* job) override;
    ViStatus viReadAsync(ViSession vi, uint8_t* buffer, uint32_t count, ViJobId* job) override;
    ViStatus viWaitOnEvent(ViSession vi, ViEventType type, uint32_t timeout, ViEventType* out_type,
                           ViEvent* event) override;
    ViStatus viTerminate(ViObject object, uint16_t degree, ViJobId job) override;

    // For tests: a session over an instrument of the test's own.
    ViSession adopt(ViSession rm, std::unique_ptr<VisaInstrument> instrument);

private:
    using Clock = std::chrono::steady_clock;

    struct Job {
        ViJobId id = 0;
        bool write = false;
        const uint8_t* source = nullptr;
        uint8_t* target = nullptr;
        uint32_t count = 0;
        uint32_t done = 0;
        bool send_end = false;
        Clock::time_point last_progress;  // the start, then the last byte moved
    };
    struct Event {
        ViSession session = 0;
        ViStatus status = VI_SUCCESS;
        ViJobId job = 0;
        uint32_t ret_count = 0;
    };
    struct Session {
        ViSession rm = 0;
        std::unique_ptr<VisaInstrument> instrument;
        uint32_t timeout = 2000;
        uint8_t termchar = '\n';
        bool termchar_enabled = false;
        bool send_end = true;
        bool io_events = false;
        std::deque<Job> jobs;
        std::deque<Event> events;
    };

    Session* session(ViObject vi);
    ViStatus start_job(ViSession vi, Job job, ViJobId* id);
    // Runs the first job until it completes or `deadline` passes.
    void run_job(Session& s, Clock::time_point deadline);
    void complete_job(Session& s, ViStatus status);

    UsbtmcPaths usb_paths_;
    uint32_t next_handle_ = 1;
    ViJobId next_job_ = 1;
    std::set<ViSession> resource_managers_;
    std::map<ViSession, Session> sessions_;
    std::map<ViEvent, Event> events_;
};

}  // namespace quelix
