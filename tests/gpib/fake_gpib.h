// The control side of the fake NI-488.2 library, reached through its own
// dlopen handle (the same loaded copy the driver table uses).
#pragma once

#include "fake_driver/fake_gpib_control.h"

#include <dlfcn.h>

#include <string>
#include <vector>

namespace quelix::test {

// Gives a test control of the fake library through its own dlopen handle. Each method forwards to
// a function looked up by name, so options, scripts and logs set or read here are the ones the
// driver under test meets. Copying is deleted because the destructor closes the handle, and a copy
// would close it a second time.
class FakeGpib {
public:
    // Resolves all six control functions and then resets. Every new instance therefore starts from
    // a fresh board and analyser, with the QUELIX_FAKE_GPIB options applied again.
    explicit FakeGpib(const char* path = QUELIX_FAKE_GPIB_PATH)
        : path_(path), handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
        reset_ = fn<decltype(&fake_gpib_reset)>("fake_gpib_reset");
        set_ = fn<decltype(&fake_gpib_set)>("fake_gpib_set");
        script_ = fn<decltype(&fake_gpib_script)>("fake_gpib_script");
        log_ = fn<decltype(&fake_gpib_log)>("fake_gpib_log");
        messages_ = fn<decltype(&fake_gpib_messages)>("fake_gpib_messages");
        polls_ = fn<decltype(&fake_gpib_polls)>("fake_gpib_polls");
        reset_();
    }
    ~FakeGpib() { dlclose(handle_); }
    FakeGpib(const FakeGpib&) = delete;
    FakeGpib& operator=(const FakeGpib&) = delete;

    const std::string& path() const { return path_; }
    // Because the value defaults to 1, a flag option such as "no_board" can be set by its name
    // alone.
    void set(const char* option, long value = 1) { set_(option, value); }
    void script(const std::string& command, const std::string& reply) {
        // Passes the reply's data pointer and size rather than c_str(), so a binary reply that
        // holds zero bytes reaches the fake whole.
        script_(command.c_str(), reply.data(), static_cast<long>(reply.size()));
    }
    std::string log() const { return text(log_); }
    std::string messages() const { return text(messages_); }
    long polls() const { return polls_(); }

    // The log lines that start with `call`.
    std::vector<std::string> calls(const std::string& call) const {
        std::vector<std::string> lines;
        const std::string all = log();
        std::size_t pos = 0;
        while (pos < all.size()) {
            const std::size_t end = all.find('\n', pos);
            const std::string line = all.substr(pos, end - pos);
            // rfind at position 0 is a prefix test, so "ibcmda" matches "ibcmda 63 95 70 32".
            if (line.rfind(call, 0) == 0) lines.push_back(line);
            // When the last line has no trailing line feed, find returns npos and the loop ends
            // after that line.
            pos = end == std::string::npos ? all.size() : end + 1;
        }
        return lines;
    }

private:
    template <typename F>
    F fn(const char* name) {
        return reinterpret_cast<F>(dlsym(handle_, name));
    }
    // Calls get twice. The first call passes a null buffer of size 0 and learns the full length.
    // The second gives room for that length plus one, since the fake copies at most size - 1. For
    // a 10-character log the string holds 11 bytes, 10 are copied, and pop_back leaves 10.
    static std::string text(long (*get)(char*, long)) {
        std::string out(static_cast<std::size_t>(get(nullptr, 0)) + 1, '\0');
        get(out.data(), static_cast<long>(out.size()));
        out.pop_back();
        return out;
    }

    std::string path_;
    void* handle_;
    decltype(&fake_gpib_reset) reset_;
    decltype(&fake_gpib_set) set_;
    decltype(&fake_gpib_script) script_;
    decltype(&fake_gpib_log) log_;
    decltype(&fake_gpib_messages) messages_;
    decltype(&fake_gpib_polls) polls_;
};

}  // namespace quelix::test
