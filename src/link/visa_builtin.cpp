/*
 * Implements the VISA table inside the process. Resource managers, sessions and event handles all
 * take their numbers from one counter. A session owns an instrument opened from a parsed TCPIP or
 * USB resource name, and each asynchronous write or read is queued as a job on that session.
 * Nothing moves until viWaitOnEvent runs the front job a slice at a time. Each completion pops
 * that job and, if I/O completion events are enabled, queues an event. viWaitOnEvent turns the
 * oldest queued event into a handle whose attributes viGetAttribute reads until viClose frees it.
 */
#include "link/visa_builtin.h"

#include "link/visa_resource.h"
#include "link/vxi11_instrument.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace quelix {

namespace {

struct StatusText {
    ViStatus status;
    const char* text;
};

// Searched linearly. A status not listed gets an "Unknown status" text with its hex value.
constexpr StatusText kStatusTexts[] = {
    {VI_SUCCESS, "Operation completed successfully."},
    {VI_SUCCESS_MAX_CNT, "The number of bytes read is equal to the input count."},
    {VI_SUCCESS_QUEUE_NEMPTY, "Event queue is not empty."},
    {VI_ERROR_INV_OBJECT, "The given session or object reference is invalid."},
    {VI_ERROR_RSRC_NFOUND, "Insufficient location information or resource not present in the system."},
    {VI_ERROR_INV_RSRC_NAME, "Invalid resource reference specified. Parsing error."},
    {VI_ERROR_TMO, "Timeout expired before operation completed."},
    {VI_ERROR_INV_JOB_ID, "Specified job identifier is invalid."},
    {VI_ERROR_NSUP_ATTR, "The specified attribute is not defined by the referenced resource."},
    {VI_ERROR_NSUP_ATTR_STATE, "The specified state of the attribute is not valid."},
    {VI_ERROR_INV_EVENT, "Specified event type is not supported by the resource."},
    {VI_ERROR_INV_MECH, "Invalid mechanism specified."},
    {VI_ERROR_NENABLED, "The session must be enabled for events of the specified type."},
    {VI_ERROR_ABORT, "User abort occurred during transfer."},
    {VI_ERROR_IO, "Could not perform operation because of I/O error."},
    {VI_ERROR_CONN_LOST, "The connection for the given session has been lost."},
};

// Only I/O completion is supported, so both the specific type and the wildcard select it.
bool io_completion_type(ViEventType type) {
    return type == VI_EVENT_IO_COMPLETION || type == VI_ALL_ENABLED_EVENTS;
}

}  // namespace

// Only sessions_ is searched, so resource manager and event handles also give nullptr.
BuiltinVisa::Session* BuiltinVisa::session(ViObject vi) {
    const auto it = sessions_.find(vi);
    return it != sessions_.end() ? &it->second : nullptr;
}

ViStatus BuiltinVisa::viOpenDefaultRM(ViSession* rm) {
    *rm = next_handle_++;
    resource_managers_.insert(*rm);
    return VI_SUCCESS;
}

// The access mode is ignored, and the open timeout reaches only the VXI-11 open. A null resource
// is parsed as an empty name.
ViStatus BuiltinVisa::viOpen(ViSession rm, const char* resource, uint32_t, uint32_t open_timeout, ViSession* vi) {
    if (resource_managers_.count(rm) == 0) return VI_ERROR_INV_OBJECT;
    const auto parsed = parse_visa_resource(resource != nullptr ? resource : "");
    if (!parsed) return VI_ERROR_INV_RSRC_NAME;
    // A failing open overwrites this status with its own reason.
    ViStatus status = VI_ERROR_RSRC_NFOUND;
    std::unique_ptr<VisaInstrument> instrument;
    if (parsed->kind == VisaResource::Kind::kTcpip) {
        instrument = Vxi11Instrument::open(parsed->host, parsed->device, std::chrono::milliseconds(open_timeout), status);
    } else {
        instrument = UsbtmcInstrument::open(usb_paths_, parsed->vendor_id, parsed->product_id, parsed->serial, status);
    }
    // On failure *vi is left untouched.
    if (!instrument) return status;
    *vi = adopt(rm, std::move(instrument));
    return VI_SUCCESS;
}

// operator[] default-constructs the session, so a new session has a 2000 ms timeout, END on, and
// events off.
ViSession BuiltinVisa::adopt(ViSession rm, std::unique_ptr<VisaInstrument> instrument) {
    const ViSession vi = next_handle_++;
    Session& s = sessions_[vi];
    s.rm = rm;
    s.instrument = std::move(instrument);
    return vi;
}

// All handles come from one counter, so each value sits in at most one of the three collections.
// Closing a session also frees its event handles and destroys its instrument, and its queued jobs
// and events are dropped with it.
ViStatus BuiltinVisa::viClose(ViObject object) {
    if (events_.erase(object) != 0) return VI_SUCCESS;
    if (sessions_.erase(object) != 0) {
        std::erase_if(events_, [object](const auto& e) { return e.second.session == object; });
        return VI_SUCCESS;
    }
    if (resource_managers_.erase(object) != 0) {
        // Closing the resource manager closes every session it opened.
        std::vector<ViSession> owned;
        for (const auto& [vi, s] : sessions_) {
            if (s.rm == object) owned.push_back(vi);
        }
        for (ViSession vi : owned) viClose(vi);
        return VI_SUCCESS;
    }
    return VI_ERROR_INV_OBJECT;
}

// The object is ignored. snprintf stops at 255 characters plus the terminator.
ViStatus BuiltinVisa::viStatusDesc(ViObject, ViStatus status, char* desc) {
    const auto* found = std::find_if(std::begin(kStatusTexts), std::end(kStatusTexts),
                                     [status](const StatusText& t) { return t.status == status; });
    if (found != std::end(kStatusTexts)) {
        std::snprintf(desc, kVisaStatusDescSize, "%s", found->text);
    } else {
        std::snprintf(desc, kVisaStatusDescSize, "Unknown status 0x%08X.", static_cast<unsigned>(status));
    }
    return VI_SUCCESS;
}

// Attributes can only be set on a session; event and resource manager handles give
// VI_ERROR_INV_OBJECT.
ViStatus BuiltinVisa::viSetAttribute(ViObject object, ViAttr attribute, ViAttrState value) {
    Session* s = session(object);
    if (s == nullptr) return VI_ERROR_INV_OBJECT;
    switch (attribute) {
    case VI_ATTR_TMO_VALUE:
        // Example: 0xFFFFFFFF is stored and means infinite, while 0x100000000 is rejected.
        if (value > VI_TMO_INFINITE) return VI_ERROR_NSUP_ATTR_STATE;
        s->timeout = static_cast<uint32_t>(value);
        return VI_SUCCESS;
    case VI_ATTR_TERMCHAR:
        if (value > 0xFF) return VI_ERROR_NSUP_ATTR_STATE;
        s->termchar = static_cast<uint8_t>(value);
        return VI_SUCCESS;
    case VI_ATTR_TERMCHAR_EN:
        // Any nonzero value counts as true.
        s->termchar_enabled = value != VI_FALSE;
        return VI_SUCCESS;
    case VI_ATTR_SEND_END_EN:
        s->send_end = value != VI_FALSE;
        return VI_SUCCESS;
    default:
        return VI_ERROR_NSUP_ATTR;
    }
}

ViStatus BuiltinVisa::viGetAttribute(ViObject object, ViAttr attribute, void* value) {
    // Event handles are checked first. Each case writes a fixed width, which the caller's storage
    // must match.
    if (const auto e = events_.find(object); e != events_.end()) {
        const Event& event = e->second;
        switch (attribute) {
        case VI_ATTR_RET_COUNT_32:
            *static_cast<uint32_t*>(value) = event.ret_count;
            return VI_SUCCESS;
        case VI_ATTR_RET_COUNT_64:
            *static_cast<uint64_t*>(value) = event.ret_count;
            return VI_SUCCESS;
        case VI_ATTR_STATUS:
            *static_cast<ViStatus*>(value) = event.status;
            return VI_SUCCESS;
        case VI_ATTR_JOB_ID:
            *static_cast<ViJobId*>(value) = event.job;
            return VI_SUCCESS;
        case VI_ATTR_EVENT_TYPE:
            *static_cast<ViEventType*>(value) = VI_EVENT_IO_COMPLETION;
            return VI_SUCCESS;
        default:
            return VI_ERROR_NSUP_ATTR;
        }
    }
    Session* s = session(object);
    if (s == nullptr) return VI_ERROR_INV_OBJECT;
    switch (attribute) {
    case VI_ATTR_TMO_VALUE:
        *static_cast<uint32_t*>(value) = s->timeout;
        return VI_SUCCESS;
    case VI_ATTR_TERMCHAR:
        *static_cast<uint8_t*>(value) = s->termchar;
        return VI_SUCCESS;
    case VI_ATTR_TERMCHAR_EN:
        *static_cast<uint16_t*>(value) = s->termchar_enabled ? 1 : 0;
        return VI_SUCCESS;
    case VI_ATTR_SEND_END_EN:
        *static_cast<uint16_t*>(value) = s->send_end ? 1 : 0;
        return VI_SUCCESS;
    default:
        return VI_ERROR_NSUP_ATTR;
    }
}

ViStatus BuiltinVisa::viEnableEvent(ViSession vi, ViEventType type, uint16_t mechanism, uint32_t) {
    Session* s = session(vi);
    if (s == nullptr) return VI_ERROR_INV_OBJECT;
    if (!io_completion_type(type)) return VI_ERROR_INV_EVENT;
    if (mechanism != VI_QUEUE) return VI_ERROR_INV_MECH;
    // Enabling twice changes nothing and returns the "already enabled" completion code.
    if (s->io_events) return VI_SUCCESS_EVENT_EN;
    s->io_events = true;
    return VI_SUCCESS;
}

ViStatus BuiltinVisa::viDisableEvent(ViSession vi, ViEventType type, uint16_t mechanism) {
    Session* s = session(vi);
    if (s == nullptr) return VI_ERROR_INV_OBJECT;
    if (!io_completion_type(type)) return VI_ERROR_INV_EVENT;
    if (mechanism != VI_QUEUE) return VI_ERROR_INV_MECH;
    // Disabling twice returns the "already disabled" completion code.
    if (!s->io_events) return VI_SUCCESS_EVENT_DIS;
    s->io_events = false;
    return VI_SUCCESS;
}

// send_end is copied when the job is queued, so a later VI_ATTR_SEND_END_EN change does not affect
// it. last_progress starts the session-timeout clock now, even though the job may wait behind
// others. Job IDs use their own counter.
ViStatus BuiltinVisa::start_job(ViSession vi, Job job, ViJobId* id) {
    Session* s = session(vi);
    if (s == nullptr) return VI_ERROR_INV_OBJECT;
    job.id = next_job_++;
    job.send_end = s->send_end;
    job.last_progress = Clock::now();
    s->jobs.push_back(job);
    if (id != nullptr) *id = job.id;
    return VI_SUCCESS;
}

// Only the pointer is kept; the bytes are read when the job runs.
ViStatus BuiltinVisa::viWriteAsync(ViSession vi, const uint8_t* buffer, uint32_t count, ViJobId* job) {
    Job j;
    j.write = true;
    j.source = buffer;
    j.count = count;
    return start_job(vi, j, job);
}

ViStatus BuiltinVisa::viReadAsync(ViSession vi, uint8_t* buffer, uint32_t count, ViJobId* job) {
    Job j;
    j.target = buffer;
    j.count = count;
    return start_job(vi, j, job);
}

// The job is copied before pop_front destroys it. With events disabled, the completion is dropped
// without a trace.
void BuiltinVisa::complete_job(Session& s, ViStatus status) {
    const Job job = s.jobs.front();
    s.jobs.pop_front();
    if (s.io_events) s.events.push_back(Event{0, status, job.id, job.done});
}

// The caller must ensure jobs is not empty. The do-while makes at least one transfer even when the
// deadline has already passed.
void BuiltinVisa::run_job(Session& s, Clock::time_point deadline) {
    Job& job = s.jobs.front();
    do {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const auto budget = std::max(left, std::chrono::milliseconds(0));
        VisaTransfer t;
        if (job.write) {
            t = s.instrument->write({job.source + job.done, job.count - job.done}, job.send_end, budget);
        } else if (job.count > job.done) {
            t = s.instrument->read({job.target + job.done, job.count - job.done}, budget);
        }
        // The clamp keeps done within count if an instrument reports more bytes than it was given.
        const uint32_t moved = std::min(t.count, job.count - job.done);
        job.done += moved;
        // The session's timeout counts from the last byte moved, so a long
        // transfer that keeps moving never times out.
        if (moved > 0) job.last_progress = Clock::now();
        // A slice's timeout is not a failure; only the session timeout below ends the job for lack
        // of progress.
        if (t.status < 0 && t.status != VI_ERROR_TMO) return complete_job(s, t.status);
        // Example: a 100-byte read that fills all 100 without END completes with
        // VI_SUCCESS_MAX_CNT. A finished write always completes with VI_SUCCESS.
        if (job.done == job.count) return complete_job(s, job.write || t.end ? VI_SUCCESS : VI_SUCCESS_MAX_CNT);
        if (t.end) return complete_job(s, VI_SUCCESS);
        // Example: with a 2000 ms timeout and the last byte moved at t, the job fails at the first
        // check after t + 2000 ms.
        if (s.timeout != VI_TMO_INFINITE && Clock::now() - job.last_progress > std::chrono::milliseconds(s.timeout)) {
            return complete_job(s, VI_ERROR_TMO);
        }
    } while (Clock::now() < deadline);
}

ViStatus BuiltinVisa::viWaitOnEvent(ViSession vi, ViEventType type, uint32_t timeout, ViEventType* out_type,
                                    ViEvent* event) {
    Session* s = session(vi);
    if (s == nullptr) return VI_ERROR_INV_OBJECT;
    if (!io_completion_type(type)) return VI_ERROR_INV_EVENT;
    // Events queued before disabling can still be taken; VI_ERROR_NENABLED is returned only when
    // there is nothing to take.
    if (!s->io_events && s->events.empty()) return VI_ERROR_NENABLED;
    // time_point::max stands for no deadline, because adding an infinite count to now would
    // overflow.
    const Clock::time_point deadline = timeout == VI_TMO_INFINITE ? Clock::time_point::max()
                                                                  : Clock::now() + std::chrono::milliseconds(timeout);
    // The running job moves on as it would in the background, so its
    // completion can queue behind events already waiting.
    if (!s->events.empty() && !s->jobs.empty()) run_job(*s, Clock::now());
    // With events disabled, a completed job queues nothing, so the next job runs until the
    // deadline.
    while (s->events.empty() && !s->jobs.empty()) {
        run_job(*s, deadline);
        if (Clock::now() >= deadline) break;
    }
    if (s->events.empty()) {
        // Nothing that could complete: wait out the time as VISA does.
        if (s->jobs.empty() && timeout != VI_TMO_INFINITE) std::this_thread::sleep_until(deadline);
        return VI_ERROR_TMO;
    }
    Event e = s->events.front();
    s->events.pop_front();
    // Recording the session lets viClose on the session free this event handle too.
    e.session = vi;
    // Each call creates a new handle, which stays in events_ until viClose.
    const ViEvent handle = next_handle_++;
    events_[handle] = e;
    if (out_type != nullptr) *out_type = VI_EVENT_IO_COMPLETION;
    if (event != nullptr) *event = handle;
    // VI_SUCCESS_QUEUE_NEMPTY tells the caller that more events are waiting.
    return s->events.empty() ? VI_SUCCESS : VI_SUCCESS_QUEUE_NEMPTY;
}

// degree is ignored.
ViStatus BuiltinVisa::viTerminate(ViObject object, uint16_t, ViJobId job) {
    Session* s = session(object);
    if (s == nullptr) return VI_ERROR_INV_OBJECT;
    const auto it = std::find_if(s->jobs.begin(), s->jobs.end(), [job](const Job& j) { return j.id == job; });
    if (it == s->jobs.end()) return VI_ERROR_INV_JOB_ID;
    // The first job is the one the instrument may be busy with.
    if (it == s->jobs.begin()) {
        // The instrument is stopped before completion, so the event reports the bytes moved so far
        // with VI_ERROR_ABORT.
        s->instrument->abort();
        complete_job(*s, VI_ERROR_ABORT);
        return VI_SUCCESS;
    }
    // Only the front job ever moves bytes, so a job stopped here reports a count of zero.
    const Job stopped = *it;
    s->jobs.erase(it);
    if (s->io_events) s->events.push_back(Event{0, VI_ERROR_ABORT, stopped.id, stopped.done});
    return VI_SUCCESS;
}

}  // namespace quelix
