// The emulated board, bus and analyser behind the fake NI-488.2 calls.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quelix::fake {

inline constexpr int kErr = 0x8000;
inline constexpr int kTimo = 0x4000;
inline constexpr int kEnd = 0x2000;
inline constexpr int kCmpl = 0x100;
inline constexpr int kCic = 0x20;
inline constexpr int kEdvr = 0;
inline constexpr int kEnol = 2;
inline constexpr int kEarg = 4;
inline constexpr int kEsac = 5;
inline constexpr int kEabo = 6;
inline constexpr int kEoip = 10;
inline constexpr int kBoardCount = 4;
inline constexpr int kFirstDescriptor = 16;

struct Options {
    int address = 6;
    int family = 1;  // the simulated analyser's model family
    int polls = 3;
    bool no_board = false;
    bool no_listener_on_lf = false;
    bool short_write = false;
    bool read_error = false;
    bool hang_reads = false;
    bool ignore_timeout = false;
    bool fail_ibsic = false;
    bool fail_ibonl = false;
};

// Answers a complete message; an empty reply leaves the analyser silent.
using Responder = std::function<std::vector<uint8_t>(const std::string& message)>;

class FakeBus {
public:
    // Back to a fresh board; keeps the responder, applies QUELIX_FAKE_GPIB.
    void reset();
    void set_option(const std::string& name, long value);
    void apply_options_text(const std::string& text);
    void script(const std::string& command, std::vector<uint8_t> reply);
    void set_responder(Responder responder) { responder_ = std::move(responder); }
    int family() const { return options_.family; }

    int find(const char* name);
    int simple(const char* call, int ud, std::initializer_list<int> args);
    int cmda(int ud, const uint8_t* bytes, long count);
    int wrta(int ud, const uint8_t* bytes, long count);
    int rda(int ud, uint8_t* buffer, long count);
    int wait(int ud, int mask);
    int stop(int ud);
    int onl(int ud, int v);

    int ibsta = 0;
    int iberr = 0;
    long ibcntl = 0;

    std::string log;
    std::string messages;
    long polls = 0;

private:
    enum class Op { kNone, kCommand, kWrite, kRead };

    bool valid(int ud) const;
    int ok(int extra = 0);
    int fail(int error);
    int start(Op op, long count);
    void complete();
    void command_byte(uint8_t byte);
    void deliver(const uint8_t* bytes, long count, bool eoi);
    void complete_write();
    void complete_read();
    bool timed_out() const;
    void time_out();

    Options options_;
    Responder responder_;
    std::map<std::string, std::vector<uint8_t>> script_;
    bool online_[kBoardCount] = {};
    int eot_ = 1;

    // Bus addressing from the command bytes.
    // The driver timeout (ibtmo), applied to asynchronous operations too.
    int timeout_code_ = 0;
    std::chrono::steady_clock::time_point op_started_;

    bool analyser_listens_ = false;
    bool analyser_talks_ = false;
    bool board_listens_ = false;

    std::string input_;                          // message being received
    std::deque<std::vector<uint8_t>> replies_;  // each ends with EOI
    std::size_t reply_pos_ = 0;                  // bytes of the first one read

    Op op_ = Op::kNone;
    int polls_left_ = 0;
    bool completed_ = false;
    long op_count_ = 0;
    const uint8_t* op_source_ = nullptr;
    uint8_t* op_target_ = nullptr;
};

}  // namespace quelix::fake
