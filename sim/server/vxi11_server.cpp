/*
 * Implements a VXI-11 instrument server on libtirpc. It has a core channel for link, write, read,
 * lock and status calls and an abort channel, both routed through one static callback to the
 * single active Impl. A device_write carrying END completes a message, which is recorded and
 * passed to the responder; a non-empty answer is queued on the link and becomes readable after
 * reply_delay. device_read answers at once when a reply is ready. Otherwise the call is parked and
 * answered later, from handle_poll, when data comes due, the link vanishes or io_timeout expires.
 * After start, callers drive everything with serve_once or run, or by placing add_poll_fds,
 * poll_timeout_ms and handle_poll in their own poll loop.
 */
#include "server/vxi11_server.h"

#include "link/vxi11_protocol.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <rpc/pmap_clnt.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <deque>
#include <map>
#include <thread>

namespace quelix::sim {

using namespace quelix::vxi11;
using Clock = std::chrono::steady_clock;

// Holds all protocol state: links by id, the single lock owner and the parked reads. It refers
// back to the owning server for options, ports, the responder and counters.
struct Vxi11Server::Impl {
    // One responder answer. pos counts the bytes earlier reads consumed, and ready_at is the first
    // moment it may be read.
    struct Reply {
        std::vector<uint8_t> bytes;
        std::size_t pos = 0;
        Clock::time_point ready_at;
    };
    // input collects write chunks until one carries END. replies holds answers in order, and the
    // front one is read first.
    struct Link {
        std::string input;
        std::deque<Reply> replies;
    };
    // A device_read waiting for its reply; answered later on its transport,
    // which keeps the call's transaction id while its client waits.
    struct PendingRead {
        // The connection the eventual answer must go out on, and its descriptor for matching poll
        // activity.
        SVCXPRT* transport = nullptr;
        int fd = -1;
        DeviceReadParms parms;
        Clock::time_point deadline;
    };

    explicit Impl(Vxi11Server& s) : server(s) {}

    Vxi11Server& server;
    SVCXPRT* core = nullptr;
    SVCXPRT* abort = nullptr;
    std::map<int32_t, Link> links;
    // Ids start at 1 and are never reused, which lets 0 mean that no link owns the lock.
    int32_t next_lid = 1;
    int32_t lock_owner = 0;  // the link holding the device lock; 0: none
    std::vector<PendingRead> pending_reads;

    static void dispatch(svc_req* request, SVCXPRT* transport);

    void create_link(SVCXPRT* t);
    void destroy_link(SVCXPRT* t);
    void device_write(SVCXPRT* t);
    void device_read(SVCXPRT* t);
    void device_abort(SVCXPRT* t);
    void readstb(SVCXPRT* t);
    void device_lock(SVCXPRT* t);
    void device_unlock(SVCXPRT* t);
    // Answers the read when its reply is ready, its link gone or its time
    // up; false while it still waits.
    bool answer_read(const PendingRead& read, Clock::time_point now);
    void answer_due_reads();
    void answer_reads_of(int32_t lid, int32_t error);
    Clock::time_point next_read_due() const;
    // A link is never blocked by its own lock, and nothing is blocked when no lock is held.
    bool locked_by_another(int32_t lid) const { return lock_owner != 0 && lock_owner != lid; }
    // Calls that take parameters naming a link and have nothing to do here.
    template <typename Parms>
    void acknowledge(SVCXPRT* t, bool_t (*args_fn)(XDR*, Parms*), int32_t Parms::*lid, int32_t error);
    // Most calls answer with a bare error code.
    void reply_error(SVCXPRT* t, int32_t error) {
        svc_sendreply(t, xdr_proc(xdr_device_error), reinterpret_cast<char*>(&error));
    }
    // Read failures carry the error inside a read response with no data.
    void reply_read_error(SVCXPRT* t, int32_t error) {
        DeviceReadResp resp;
        resp.error = error;
        svc_sendreply(t, xdr_proc(xdr_device_read_resp), reinterpret_cast<char*>(&resp));
    }
};

namespace {

// libtirpc's dispatch callback carries no context; one server per process.
Vxi11Server::Impl* active_server = nullptr;

// Opens a listening IPv4 TCP socket and reports the actual port through bound_port, so port 0
// yields the port the kernel chose. Returns -1 if the address is not dotted IPv4 or if any step
// fails.
int listen_on(const std::string& address, uint16_t port, uint16_t& bound_port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) return -1;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    socklen_t len = sizeof addr;
    // Backlog of 8; getsockname reads back the bound port.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        return -1;
    }
    bound_port = ntohs(addr.sin_port);
    return fd;
}

}  // namespace

Vxi11Server::Vxi11Server(Vxi11ServerOptions options, Vxi11Responder responder)
    : options_(std::move(options)), responder_(std::move(responder)), impl_(std::make_unique<Impl>(*this)) {}

Vxi11Server::~Vxi11Server() {
    // Only the instance registered as active tears down the RPC state.
    if (active_server != impl_.get()) return;
    // Let closed client connections be reaped before the channels go.
    serve_once(std::chrono::milliseconds(0));
    svc_unregister(kDeviceCore, kVersion);
    svc_unregister(kDeviceAsync, kVersion);
    // The portmapper mapping is removed only if start set it.
    if (registered_) pmap_unset(kDeviceCore, kVersion);
    if (impl_->core != nullptr) svc_destroy(impl_->core);
    if (impl_->abort != nullptr) svc_destroy(impl_->abort);
    // Clearing the pointer lets another server start in this process.
    active_server = nullptr;
}

bool Vxi11Server::start() {
    // The dispatch callback reaches its state through one global pointer, so a second server is
    // refused.
    if (active_server != nullptr) {
        error_ = "a VXI-11 server is already running in this process";
        return false;
    }
    const int core_fd = listen_on(options_.bind_address, options_.core_port, core_port_);
    // The abort channel always takes a kernel-chosen port; clients learn it from create_link's
    // reply.
    const int abort_fd = listen_on(options_.bind_address, 0, abort_port_);
    if (core_fd < 0 || abort_fd < 0) {
        if (core_fd >= 0) ::close(core_fd);
        if (abort_fd >= 0) ::close(abort_fd);
        error_ = "cannot listen on " + options_.bind_address;
        return false;
    }
    // Sizes of 0 let libtirpc choose its default send and receive buffer sizes.
    impl_->core = svctcp_create(core_fd, 0, 0);
    impl_->abort = svctcp_create(abort_fd, 0, 0);
    if (impl_->core == nullptr || impl_->abort == nullptr ||
        !svc_register(impl_->core, kDeviceCore, kVersion, Impl::dispatch, 0) ||
        !svc_register(impl_->abort, kDeviceAsync, kVersion, Impl::dispatch, 0)) {
        error_ = "cannot create the RPC channels";
        return false;
    }
    // Until this is set, dispatch answers every call with a system error.
    active_server = impl_.get();
    if (options_.register_portmapper) {
        // Any stale mapping for the program is cleared before the new port is set.
        pmap_unset(kDeviceCore, kVersion);
        registered_ = pmap_set(kDeviceCore, kVersion, IPPROTO_TCP, core_port_);
        if (!registered_) {
            error_ = "cannot register with the portmapper (is rpcbind running?)";
            // Both channels stay registered and active, so the destructor still tears them down.
            return false;
        }
    }
    return true;
}

void Vxi11Server::serve_once(std::chrono::milliseconds wait) {
    std::vector<pollfd> fds;
    add_poll_fds(fds);
    // The wait is shortened to the next parked read's due time; for example, a 100 ms wait with a
    // read due in 30 ms polls for 30 ms. With nothing parked, poll_timeout_ms gives -1 and the
    // wait is used as given.
    int timeout = static_cast<int>(wait.count());
    const int due = poll_timeout_ms();
    if (due >= 0) timeout = std::min(timeout, due);
    // A failed poll, such as one interrupted by a signal, skips handling for this round.
    if (::poll(fds.data(), fds.size(), timeout) >= 0) handle_poll(fds.data(), fds.size());
}

int Vxi11Server::poll_timeout_ms() const {
    if (impl_->pending_reads.empty()) return -1;
    // Rounded up so poll does not wake just before the due time and spin; a due time already past
    // clamps to 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(impl_->next_read_due() - Clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
}

void Vxi11Server::add_poll_fds(std::vector<pollfd>& fds) const {
    // libtirpc's table also holds the client connections it accepted.
    fds.insert(fds.end(), svc_pollfd, svc_pollfd + svc_max_pollfd);
}

void Vxi11Server::handle_poll(pollfd* fds, std::size_t count) {
    // A client that hangs up (or sends) while its read waits has given up on
    // it; the read is dropped before libtirpc may destroy its transport.
    auto& pending = impl_->pending_reads;
    for (std::size_t i = 0; i < count; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        std::erase_if(pending, [&](const Impl::PendingRead& read) { return read.fd == fds[i].fd; });
    }
    // svc_getreq_poll takes the count of ready entries and finds them in the array.
    const auto ready = std::count_if(fds, fds + count, [](const pollfd& p) { return p.fd >= 0 && p.revents != 0; });
    if (ready > 0) svc_getreq_poll(fds, static_cast<int>(ready));
    // Parked reads are checked after every poll, timeouts included, so deadlines and delayed
    // replies are met even without traffic.
    impl_->answer_due_reads();
}

// Checks stop between waits of at most 100 ms; a parked read coming due shortens a wait.
void Vxi11Server::run(const std::function<bool()>& stop) {
    while (!stop()) serve_once(std::chrono::milliseconds(100));
}

// Routes by program, then by procedure. Procedure 0 is the RPC null call and gets an empty reply
// on either channel.
void Vxi11Server::Impl::dispatch(svc_req* request, SVCXPRT* transport) {
    Impl* self = active_server;
    if (self == nullptr) {
        // With no active server there is no state to serve, so the client gets a system error.
        svcerr_systemerr(transport);
        return;
    }
    if (request->rq_prog == kDeviceAsync) {
        if (request->rq_proc == kDeviceAbort) {
            self->device_abort(transport);
        } else if (request->rq_proc == 0) {
            svc_sendreply(transport, xdr_proc(xdr_nothing), nullptr);
        } else {
            svcerr_noproc(transport);
        }
        return;
    }
    switch (request->rq_proc) {
    case 0:
        svc_sendreply(transport, xdr_proc(xdr_nothing), nullptr);
        break;
    case kCreateLink:
        self->create_link(transport);
        break;
    case kDeviceWrite:
        self->device_write(transport);
        break;
    case kDeviceRead:
        self->device_read(transport);
        break;
    case kDestroyLink:
        self->destroy_link(transport);
        break;
    case kDeviceReadstb:
        self->readstb(transport);
        break;
    case kDeviceTrigger:
    case kDeviceClear:
    case kDeviceRemote:
    case kDeviceLocal:
        // These calls have no effect on the simulated device; they only check the link and the
        // lock.
        self->acknowledge(transport, xdr_device_generic_parms, &DeviceGenericParms::lid, kNoError);
        break;
    case kDeviceLock:
        self->device_lock(transport);
        break;
    case kDeviceUnlock:
        self->device_unlock(transport);
        break;
    case kDeviceEnableSrq:
    case kDeviceDocmd:
    case kCreateIntrChan:
    case kDestroyIntrChan:
        // Interrupt and command calls are refused without decoding their arguments.
        self->reply_error(transport, kNotSupported);
        break;
    default:
        svcerr_noproc(transport);
    }
}

// Decodes the arguments with args_fn and picks out the link id through a member pointer, so one
// routine serves any parameter struct. The reply is kInvalidLink, then kLockedByAnother, then the
// given error, in that order of checks.
template <typename Parms>
void Vxi11Server::Impl::acknowledge(SVCXPRT* t, bool_t (*args_fn)(XDR*, Parms*), int32_t Parms::*lid,
                                    int32_t error) {
    Parms parms;
    if (!svc_getargs(t, xdr_proc(args_fn), reinterpret_cast<char*>(&parms))) {
        svcerr_decode(t);
        return;
    }
    reply_error(t, links.count(parms.*lid) == 0        ? kInvalidLink
                   : locked_by_another(parms.*lid) ? kLockedByAnother
                                                   : error);
}

// One lock for the one device. A call that finds it held by another link
// fails at once: a single-threaded server cannot wait out lock_timeout.
void Vxi11Server::Impl::device_lock(SVCXPRT* t) {
    DeviceLockParms parms;
    if (!svc_getargs(t, xdr_proc(xdr_device_lock_parms), reinterpret_cast<char*>(&parms))) {
        svcerr_decode(t);
        return;
    }
    if (links.count(parms.lid) == 0) {
        reply_error(t, kInvalidLink);
    } else if (locked_by_another(parms.lid)) {
        reply_error(t, kLockedByAnother);
    } else {
        // Locking again by the owner succeeds and changes nothing.
        lock_owner = parms.lid;
        reply_error(t, kNoError);
    }
}

void Vxi11Server::Impl::device_unlock(SVCXPRT* t) {
    int32_t lid = 0;
    if (!svc_getargs(t, xdr_proc(xdr_device_link), reinterpret_cast<char*>(&lid))) {
        svcerr_decode(t);
        return;
    }
    if (links.count(lid) == 0) {
        reply_error(t, kInvalidLink);
    } else if (lock_owner != lid) {
        reply_error(t, kNoLockHeld);
    } else {
        lock_owner = 0;
        reply_error(t, kNoError);
    }
}

void Vxi11Server::Impl::readstb(SVCXPRT* t) {
    DeviceGenericParms parms;
    if (!svc_getargs(t, xdr_proc(xdr_device_generic_parms), reinterpret_cast<char*>(&parms))) {
        svcerr_decode(t);
        return;
    }
    DeviceReadStbResp resp;
    // Only the link is checked here; the lock is not consulted.
    resp.error = links.count(parms.lid) != 0 ? kNoError : kInvalidLink;
    svc_sendreply(t, xdr_proc(xdr_device_readstb_resp), reinterpret_cast<char*>(&resp));
}

void Vxi11Server::Impl::create_link(SVCXPRT* t) {
    CreateLinkParms parms;
    if (!svc_getargs(t, xdr_proc(xdr_create_link_parms), reinterpret_cast<char*>(&parms))) {
        svcerr_decode(t);
        return;
    }
    CreateLinkResp resp;
    // The device name is copied before svc_freeargs releases the decoded string.
    const std::string device = parms.device != nullptr ? parms.device : "";
    svc_freeargs(t, xdr_proc(xdr_create_link_parms), reinterpret_cast<char*>(&parms));
    // Any name starting with "inst", such as "inst0", is accepted.
    if (device.rfind("inst", 0) != 0) {
        resp.error = kInvalidAddress;
    } else if (parms.lock_device && lock_owner != 0) {
        resp.error = kLockedByAnother;
    } else {
        resp.lid = next_lid++;
        links[resp.lid] = Link{};
        if (parms.lock_device) lock_owner = resp.lid;
        // Tells the client where the abort channel listens.
        resp.abort_port = server.abort_port_;
        resp.max_recv_size = server.options_.max_recv_size;
    }
    svc_sendreply(t, xdr_proc(xdr_create_link_resp), reinterpret_cast<char*>(&resp));
}

void Vxi11Server::Impl::destroy_link(SVCXPRT* t) {
    int32_t lid = 0;
    if (!svc_getargs(t, xdr_proc(xdr_device_link), reinterpret_cast<char*>(&lid))) {
        svcerr_decode(t);
        return;
    }
    // Destroying the owner releases the lock. Reads still parked on the link get kInvalidLink at
    // their next check, and next_read_due makes that check immediate.
    if (lock_owner == lid) lock_owner = 0;
    reply_error(t, links.erase(lid) != 0 ? kNoError : kInvalidLink);
}

void Vxi11Server::Impl::device_write(SVCXPRT* t) {
    DeviceWriteParms parms;
    if (!svc_getargs(t, xdr_proc(xdr_device_write_parms), reinterpret_cast<char*>(&parms))) {
        svcerr_decode(t);
        return;
    }
    DeviceWriteResp resp;
    const auto link = links.find(parms.lid);
    if (link == links.end()) {
        resp.error = kInvalidLink;
    } else if (locked_by_another(parms.lid)) {
        resp.error = kLockedByAnother;
    } else if (parms.data_len > server.options_.max_recv_size) {
        resp.error = kParameterError;
    } else {
        Link& l = link->second;
        // Appended by length, so embedded NUL bytes are kept.
        l.input.append(parms.data != nullptr ? parms.data : "", parms.data_len);
        resp.size = parms.data_len;
        // Only a chunk with END completes a message. For example, writes of "*ID" and then "N?\n"
        // with END give the message "*IDN?".
        if ((parms.flags & kFlagEnd) != 0) {
            std::string message = std::move(l.input);
            l.input.clear();
            // One trailing newline is stripped; a carriage return before it stays.
            if (!message.empty() && message.back() == '\n') message.pop_back();
            server.messages_.push_back(message);
            // With no responder, or an empty answer, nothing is queued, so a later read ends in
            // kIoTimeout.
            std::vector<uint8_t> reply = server.responder_ ? server.responder_(message) : std::vector<uint8_t>{};
            if (!reply.empty()) {
                l.replies.push_back(Reply{std::move(reply), 0, Clock::now() + server.options_.reply_delay});
            }
        }
    }
    // Freed only after the data has been copied into the link's input.
    svc_freeargs(t, xdr_proc(xdr_device_write_parms), reinterpret_cast<char*>(&parms));
    svc_sendreply(t, xdr_proc(xdr_device_write_resp), reinterpret_cast<char*>(&resp));
}

void Vxi11Server::Impl::device_read(SVCXPRT* t) {
    // The transport's descriptor is kept so handle_poll can drop this read if that connection
    // becomes active.
    PendingRead read{t, t->xp_fd, {}, {}};
    if (!svc_getargs(t, xdr_proc(xdr_device_read_parms), reinterpret_cast<char*>(&read.parms))) {
        svcerr_decode(t);
        return;
    }
    // A missing link falls through to answer_read, which replies kInvalidLink.
    if (links.count(read.parms.lid) != 0 && locked_by_another(read.parms.lid)) {
        reply_read_error(t, kLockedByAnother);
        return;
    }
    // The reply may wait up to the client's io_timeout; meanwhile the other
    // channels are served.
    const Clock::time_point now = Clock::now();
    // io_timeout is in milliseconds. A value of 0 makes the first check with no ready data reply
    // kIoTimeout.
    read.deadline = now + std::chrono::milliseconds(read.parms.io_timeout);
    if (!answer_read(read, now)) pending_reads.push_back(read);
}

bool Vxi11Server::Impl::answer_read(const PendingRead& read, Clock::time_point now) {
    const DeviceReadParms& parms = read.parms;
    const auto link = links.find(parms.lid);
    if (link == links.end()) {
        reply_read_error(read.transport, kInvalidLink);
        return true;
    }
    std::deque<Reply>& replies = link->second.replies;
    // Only the front reply counts; a later reply that is already ready cannot go ahead of it.
    if (replies.empty() || replies.front().ready_at > now) {
        // The deadline is strict, so a read whose deadline equals now times out.
        if (read.deadline > now) return false;
        reply_read_error(read.transport, kIoTimeout);
        return true;
    }
    Reply& reply = replies.front();
    DeviceReadResp resp;
    // At most request_size bytes go out per read. For example, a 300-byte reply read with
    // request_size 128 goes out as 128, 128 and 44 bytes, with END only on the last.
    std::size_t n = std::min<std::size_t>(reply.bytes.size() - reply.pos, parms.request_size);
    if ((parms.flags & kFlagTermCharSet) != 0) {
        const auto begin = reply.bytes.begin() + static_cast<std::ptrdiff_t>(reply.pos);
        const auto hit = std::find(begin, begin + static_cast<std::ptrdiff_t>(n), static_cast<uint8_t>(parms.term_char));
        if (hit != begin + static_cast<std::ptrdiff_t>(n)) {
            // A term character inside the chunk shortens it to end just after that byte.
            n = static_cast<std::size_t>(hit - begin) + 1;
            resp.reason |= kReasonTermChar;
        }
    }
    // data points into the queued reply, so the reply is popped only after svc_sendreply has
    // encoded it.
    resp.data = reinterpret_cast<char*>(reply.bytes.data() + reply.pos);
    resp.data_len = static_cast<u_int>(n);
    resp.capacity = resp.data_len;
    reply.pos += n;
    if (reply.pos == reply.bytes.size()) resp.reason |= kReasonEnd;
    // Set whenever exactly request_size bytes went out, even if they also complete the reply.
    if (n == parms.request_size) resp.reason |= kReasonRequestCount;
    svc_sendreply(read.transport, xdr_proc(xdr_device_read_resp), reinterpret_cast<char*>(&resp));
    if (reply.pos == reply.bytes.size()) replies.pop_front();
    return true;
}

void Vxi11Server::Impl::answer_due_reads() {
    const Clock::time_point now = Clock::now();
    // Answering may pop a reply another read of the same link waits for, so
    // each is looked at in its turn.
    std::erase_if(pending_reads, [&](const PendingRead& read) { return answer_read(read, now); });
}

// Sends the error to every parked read of the link and removes them; reads of other links stay
// parked.
void Vxi11Server::Impl::answer_reads_of(int32_t lid, int32_t error) {
    std::erase_if(pending_reads, [&](const PendingRead& read) {
        if (read.parms.lid != lid) return false;
        reply_read_error(read.transport, error);
        return true;
    });
}

Clock::time_point Vxi11Server::Impl::next_read_due() const {
    Clock::time_point due = Clock::time_point::max();
    for (const PendingRead& read : pending_reads) {
        due = std::min(due, read.deadline);
        const auto link = links.find(read.parms.lid);
        // A read whose link is gone is due at once, so poll does not wait.
        if (link == links.end()) return Clock::now();
        // A read is due at the earlier of its deadline and the moment its link's front reply
        // becomes ready.
        if (!link->second.replies.empty()) due = std::min(due, link->second.replies.front().ready_at);
    }
    return due;
}

void Vxi11Server::Impl::device_abort(SVCXPRT* t) {
    int32_t lid = 0;
    if (!svc_getargs(t, xdr_proc(xdr_device_link), reinterpret_cast<char*>(&lid))) {
        svcerr_decode(t);
        return;
    }
    const auto link = links.find(lid);
    if (link == links.end()) {
        reply_error(t, kInvalidLink);
        return;
    }
    // Nothing runs between calls here, so an abort abandons what the client
    // was waiting for: the pending input and replies.
    ++server.aborts_;
    // Parked reads of the link are answered with kAbort before its queue is cleared.
    answer_reads_of(lid, kAbort);
    // Resetting discards partial input and all queued replies but keeps the link and any lock it
    // holds.
    link->second = Link{};
    reply_error(t, kNoError);
}

}  // namespace quelix::sim

// libtirpc keeps an address it decodes while registering with rpcbind;
// the leak checker of sanitizer builds is told it is not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:__rpc_uaddr2taddr_af\n"; }
