/*
 * Emulates a GPIB board and one analyser for the fake NI-488.2 library. Each call appends to
 * `log`, checks the descriptor and whether an asynchronous operation is still running, then sets
 * ibsta, iberr and ibcntl. cmda, wrta and rda only start an operation; wait finishes it once the
 * `polls` option's count of waits has passed, or times out a read that cannot proceed. Command
 * bytes set who listens and talks, and written bytes gather in input_ until an EOI write ends the
 * message. The message is answered from the script map or the responder, and the reply is queued
 * for later reads.
 */
#include "fake_driver/fake_bus.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace quelix::fake {

// The responder is moved out first because assigning a fresh FakeBus would drop it. The
// environment options are applied last, so they override the defaults.
void FakeBus::reset() {
    Responder responder = std::move(responder_);
    *this = FakeBus();
    responder_ = std::move(responder);
    if (const char* text = std::getenv("QUELIX_FAKE_GPIB")) apply_options_text(text);
}

// Unknown names are ignored. For the flags, any nonzero value turns them on.
void FakeBus::set_option(const std::string& name, long value) {
    const bool on = value != 0;
    if (name == "address") options_.address = static_cast<int>(value);
    else if (name == "family") options_.family = static_cast<int>(value);
    else if (name == "polls") options_.polls = static_cast<int>(value);
    else if (name == "no_board") options_.no_board = on;
    else if (name == "no_listener_on_lf") options_.no_listener_on_lf = on;
    else if (name == "short_write") options_.short_write = on;
    else if (name == "read_error") options_.read_error = on;
    else if (name == "hang_reads") options_.hang_reads = on;
    else if (name == "ignore_timeout") options_.ignore_timeout = on;
    else if (name == "fail_ibsic") options_.fail_ibsic = on;
    else if (name == "fail_ibonl") options_.fail_ibonl = on;
}

// "name=value,name,..." (a bare name means 1).
void FakeBus::apply_options_text(const std::string& text) {
    // For example, "address=9,hang_reads" makes set_option("address", 9) and then
    // set_option("hang_reads", 1). Because the loop runs while pos <= size, an empty text or a
    // trailing comma yields one empty item, which is skipped. A value that atol cannot read counts
    // as 0.
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find(',', pos);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(pos, end - pos);
        const std::size_t eq = item.find('=');
        if (!item.empty()) {
            set_option(item.substr(0, eq), eq == std::string::npos ? 1 : std::atol(item.c_str() + eq + 1));
        }
        pos = end + 1;
    }
}

void FakeBus::script(const std::string& command, std::vector<uint8_t> reply) {
    script_[command] = std::move(reply);
}

bool FakeBus::valid(int ud) const {
    // Descriptors 16 to 19 stand for boards GPIB0 to GPIB3, and each is valid only after find has
    // put it online and until onl turns it off.
    const int index = ud - kFirstDescriptor;
    return index >= 0 && index < kBoardCount && online_[index];
}

int FakeBus::ok(int extra) {
    // Success always reports CMPL and CIC; `extra` adds a bit such as END at the end of a reply.
    ibsta = kCmpl | kCic | extra;
    iberr = 0;
    return ibsta;
}

int FakeBus::fail(int error) {
    ibsta = kErr | kCmpl | kCic;
    iberr = error;
    return ibsta;
}

int FakeBus::find(const char* name) {
    log += std::string("ibfind ") + name + "\n";
    ibcntl = 0;
    // The no_board option skips the loop entirely, so every name then fails with EDVR and -1.
    for (int i = 0; i < kBoardCount && !options_.no_board; ++i) {
        if (std::string(name) == "GPIB" + std::to_string(i)) {
            online_[i] = true;
            ok();
            return kFirstDescriptor + i;
        }
    }
    fail(kEdvr);
    return -1;
}

int FakeBus::simple(const char* call, int ud, std::initializer_list<int> args) {
    log += call;
    for (int a : args) log += " " + std::to_string(a);
    log += "\n";
    // A call made while an operation is still running gets EOIP.
    if (!valid(ud)) return fail(kEdvr);
    if (op_ != Op::kNone && !completed_) return fail(kEoip);
    if (std::strcmp(call, "ibeot") == 0) eot_ = *args.begin();
    if (std::strcmp(call, "ibtmo") == 0) timeout_code_ = *args.begin();
    // Interface clear drops all listen and talk addressing and discards any half-received message.
    if (std::strcmp(call, "ibsic") == 0) {
        if (options_.fail_ibsic) return fail(kEsac);
        analyser_listens_ = analyser_talks_ = board_listens_ = false;
        input_.clear();
    }
    return ok();
}

int FakeBus::start(Op op, long count) {
    op_ = op;
    op_count_ = count;
    polls_left_ = options_.polls;
    op_started_ = std::chrono::steady_clock::now();
    completed_ = false;
    ibcntl = 0;
    // CIC without CMPL is how a running operation looks. Only complete, time_out or stop set CMPL
    // again.
    ibsta = kCic;  // running: no CMPL yet
    iberr = 0;
    return ibsta;
}

int FakeBus::cmda(int ud, const uint8_t* bytes, long count) {
    log += "ibcmda";
    for (long i = 0; i < count; ++i) log += " " + std::to_string(bytes[i]);
    log += "\n";
    if (!valid(ud)) return fail(kEdvr);
    if (op_ != Op::kNone && !completed_) return fail(kEoip);
    // Addressing takes effect at once, even though the command operation itself completes only in
    // a later wait.
    for (long i = 0; i < count; ++i) command_byte(bytes[i]);
    return start(Op::kCommand, count);
}

void FakeBus::command_byte(uint8_t byte) {
    // With the default address 6, byte 38 makes the analyser listen and byte 70 makes it talk.
    const int address = options_.address;
    if (byte == 63) {  // UNL
        analyser_listens_ = board_listens_ = false;
    } else if (byte == 95) {  // UNT
        analyser_talks_ = false;
    } else if (byte == 32 + address) {
        analyser_listens_ = true;
    } else if (byte == 64 + address) {
        analyser_talks_ = true;
    } else if (byte == 32) {  // the board's own listen address
        board_listens_ = true;
    }
}

int FakeBus::wrta(int ud, const uint8_t* bytes, long count) {
    log += "ibwrta " + std::to_string(count) + (eot_ != 0 ? " EOI" : "") + "\n";
    if (!valid(ud)) return fail(kEdvr);
    if (op_ != Op::kNone && !completed_) return fail(kEoip);
    // Only the pointer is kept, and the bytes are read when wait completes the write. The caller's
    // buffer must therefore stay valid until then.
    op_source_ = bytes;
    return start(Op::kWrite, count);
}

int FakeBus::rda(int ud, uint8_t* buffer, long count) {
    log += "ibrda " + std::to_string(count) + "\n";
    if (!valid(ud)) return fail(kEdvr);
    if (op_ != Op::kNone && !completed_) return fail(kEoip);
    op_target_ = buffer;
    return start(Op::kRead, count);
}

int FakeBus::wait(int ud, int mask) {
    ++polls;
    if (!valid(ud)) return fail(kEdvr);
    (void)mask;
    if (op_ != Op::kNone && !completed_) {
        // A read with nothing to read, or without a talker, never ends.
        const bool stalled = op_ == Op::kRead &&
                             (options_.hang_reads || !analyser_talks_ || replies_.empty());
        // With polls = 3 the third wait completes. With polls = 0 the first wait completes,
        // because --0 gives -1.
        if (!stalled && --polls_left_ <= 0) complete();
        else if (stalled && !options_.ignore_timeout && timed_out()) time_out();
    }
    return ibsta;
}

bool FakeBus::timed_out() const {
    // T10us .. T1000s: 10 us times 1, 3, 10, 30 ... by code.
    if (timeout_code_ <= 0) return false;
    // Code 1 gives 10 us, 2 gives 30 us and 3 gives 100 us. Code 11 gives 10 us times 10^5, which
    // is 1 s. Code 0 means no timeout.
    const int code = timeout_code_ - 1;
    double seconds = 10e-6;
    for (int i = 0; i < code / 2; ++i) seconds *= 10;
    if (code % 2 == 1) seconds *= 3;
    return std::chrono::steady_clock::now() - op_started_ >= std::chrono::duration<double>(seconds);
}

void FakeBus::time_out() {
    completed_ = true;
    ibcntl = 0;
    // A timed-out read reports EABO with TIMO, and ibcntl is 0.
    ibsta = kErr | kTimo | kCmpl | kCic;
    iberr = kEabo;
}

void FakeBus::complete() {
    completed_ = true;
    switch (op_) {
    case Op::kCommand:
        ibcntl = op_count_;
        ok();
        break;
    case Op::kWrite:
        complete_write();
        break;
    case Op::kRead:
        complete_read();
        break;
    case Op::kNone:
        break;
    }
}

void FakeBus::complete_write() {
    const bool eoi = eot_ != 0;
    // The no_listener_on_lf option fails only a single-byte write that carries EOI, with ENOL.
    if (!analyser_listens_ || (eoi && op_count_ == 1 && options_.no_listener_on_lf)) {
        ibcntl = 0;
        fail(kEnol);
        return;
    }
    // short_write moves one byte fewer: 5 bytes deliver 4 and report 4. If EOI is set, the message
    // still ends, just without its last byte.
    const long moved = options_.short_write ? std::max(0L, op_count_ - 1) : op_count_;
    deliver(op_source_, moved, eoi);
    ibcntl = moved;
    ok();
}

void FakeBus::deliver(const uint8_t* bytes, long count, bool eoi) {
    input_.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count));
    if (!eoi) return;
    std::string message = input_;
    input_.clear();
    // Only one trailing LF is removed, so "ABC\n" becomes "ABC". A script entry takes precedence
    // over the responder.
    if (!message.empty() && message.back() == '\n') message.pop_back();
    messages += message + "\n";
    std::vector<uint8_t> reply;
    if (const auto it = script_.find(message); it != script_.end()) {
        reply = it->second;
    } else if (responder_) {
        reply = responder_(message);
    }
    // An empty reply is not queued, so a later read finds replies_ empty and stalls until it times
    // out.
    if (!reply.empty()) replies_.push_back(std::move(reply));
}

void FakeBus::complete_read() {
    // Reached only from wait when the read is not stalled, so replies_ holds at least one reply
    // here.
    std::vector<uint8_t>& reply = replies_.front();
    const std::size_t left = reply.size() - reply_pos_;
    // A reply longer than the buffer is read in pieces. A 10-byte reply read 4 at a time gives 4,
    // 4 and 2, and END comes only with the last piece.
    const std::size_t n = std::min<std::size_t>(left, static_cast<std::size_t>(op_count_));
    std::copy_n(reply.begin() + static_cast<std::ptrdiff_t>(reply_pos_), n, op_target_);
    reply_pos_ += n;
    ibcntl = static_cast<long>(n);
    const bool eoi = reply_pos_ == reply.size();
    if (eoi) {
        replies_.pop_front();
        reply_pos_ = 0;
    }
    // With read_error the bytes are still copied and counted in ibcntl, but the status reports
    // EABO.
    if (options_.read_error) {
        fail(kEabo);
    } else {
        ok(eoi ? kEnd : 0);
    }
}

int FakeBus::stop(int ud) {
    log += "ibstop\n";
    if (!valid(ud)) return fail(kEdvr);
    // A running operation is aborted with EABO. Marking it completed lets the next call go through
    // without EOIP.
    if (op_ != Op::kNone && !completed_) {
        completed_ = true;
        ibcntl = 0;
        return fail(kEabo);
    }
    return ok();
}

int FakeBus::onl(int ud, int v) {
    log += "ibonl " + std::to_string(v) + "\n";
    if (!valid(ud) || options_.fail_ibonl) return fail(kEdvr);
    online_[ud - kFirstDescriptor] = v != 0;
    // Going offline or online also forgets any running operation.
    op_ = Op::kNone;
    return ok();
}

}  // namespace quelix::fake
