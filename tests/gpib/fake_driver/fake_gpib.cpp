// The exported NI-488.2 calls of the fake library. Built twice: with the
// thread-status functions and ibfind (linux-gpib style), and with
// FAKE_GPIB_EXPORT_VARIABLES for ibfindA and the user_ibsta/user_iberr/
// user_ibcntl variables (the Windows-style exports).
#include "engine/engine.h"
#include "fake_driver/fake_bus.h"
#include "fake_driver/fake_gpib_control.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The board and the analyser behind it, freed when the library is unloaded.
struct Fake {
    // Both are function-local statics reached through fake(), so every exported call shares one
    // bus and one engine.
    quelix::fake::FakeBus bus;
    std::unique_ptr<quelix::sim::Engine> engine;  // made with the first message
};

Fake& fake() {
    static Fake instance;
    // The lambda runs once, on first use. The responder builds the Engine only when the first
    // message arrives, so a family set beforehand with fake_gpib_set picks the model. Calling
    // reset afterwards applies QUELIX_FAKE_GPIB.
    static const bool started = [] {
        instance.bus.set_responder([](const std::string& message) {
            if (!instance.engine) {
                quelix::sim::Model model;
                model.family = instance.bus.family();
                instance.engine = std::make_unique<quelix::sim::Engine>(model);
            }
            return instance.engine->handle_line(message);
        });
        instance.bus.reset();
        return true;
    }();
    (void)started;
    return instance;
}

quelix::fake::FakeBus& bus() { return fake().bus; }

}  // namespace

// C linkage with default visibility, so the loader finds these names unmangled.
#define EXPORT extern "C" __attribute__((visibility("default")))

#ifdef FAKE_GPIB_EXPORT_VARIABLES
extern "C" {
__attribute__((visibility("default"))) int user_ibsta = 0;
__attribute__((visibility("default"))) int user_iberr = 0;
__attribute__((visibility("default"))) long user_ibcntl = 0;
}
#endif

namespace {

// In the variable build, the status is copied into the exported variables after every call. The
// thread build instead reads the bus directly through the Thread functions.
int publish(int result) {
#ifdef FAKE_GPIB_EXPORT_VARIABLES
    user_ibsta = bus().ibsta;
    user_iberr = bus().iberr;
    user_ibcntl = bus().ibcntl;
#endif
    return result;
}

// Works like snprintf: with size 4 and text "hello" it writes "hel" plus a terminator and returns
// 5. The caller can then see the truncation and ask again with a larger buffer.
long copy_text(const std::string& text, char* out, long size) {
    if (out != nullptr && size > 0) {
        const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
    }
    return static_cast<long>(text.size());
}

}  // namespace

#ifdef FAKE_GPIB_EXPORT_VARIABLES
EXPORT int ibfindA(const char* name) { return publish(bus().find(name)); }
#else
EXPORT int ibfind(const char* name) { return publish(bus().find(name)); }
EXPORT int ThreadIbsta() { return bus().ibsta; }
EXPORT int ThreadIberr() { return bus().iberr; }
EXPORT long ThreadIbcntl() { return bus().ibcntl; }
#endif

EXPORT int ibpad(int ud, int v) { return publish(bus().simple("ibpad", ud, {v})); }
EXPORT int ibsad(int ud, int v) { return publish(bus().simple("ibsad", ud, {v})); }
EXPORT int ibtmo(int ud, int v) { return publish(bus().simple("ibtmo", ud, {v})); }
EXPORT int ibeos(int ud, int v) { return publish(bus().simple("ibeos", ud, {v})); }
EXPORT int ibeot(int ud, int v) { return publish(bus().simple("ibeot", ud, {v})); }
EXPORT int ibconfig(int ud, int option, int value) {
    return publish(bus().simple("ibconfig", ud, {option, value}));
}
EXPORT int ibrsc(int ud, int v) { return publish(bus().simple("ibrsc", ud, {v})); }
EXPORT int ibsic(int ud) { return publish(bus().simple("ibsic", ud, {})); }
EXPORT int ibsre(int ud, int v) { return publish(bus().simple("ibsre", ud, {v})); }
EXPORT int ibdma(int ud, int v) { return publish(bus().simple("ibdma", ud, {v})); }
EXPORT int ibcmda(int ud, const void* bytes, long count) {
    return publish(bus().cmda(ud, static_cast<const uint8_t*>(bytes), count));
}
EXPORT int ibwrta(int ud, const void* bytes, long count) {
    return publish(bus().wrta(ud, static_cast<const uint8_t*>(bytes), count));
}
EXPORT int ibrda(int ud, void* buffer, long count) {
    return publish(bus().rda(ud, static_cast<uint8_t*>(buffer), count));
}
EXPORT int ibwait(int ud, int mask) { return publish(bus().wait(ud, mask)); }
EXPORT int ibstop(int ud) { return publish(bus().stop(ud)); }
EXPORT int ibonl(int ud, int v) { return publish(bus().onl(ud, v)); }

EXPORT void fake_gpib_reset(void) {
    // The engine is dropped first so the next message builds a new one with the current family.
    // The bus reset keeps the responder.
    fake().engine.reset();
    bus().reset();
}
EXPORT void fake_gpib_set(const char* option, long value) { bus().set_option(option, value); }
EXPORT void fake_gpib_script(const char* command, const void* reply, long count) {
    const auto* bytes = static_cast<const uint8_t*>(reply);
    // The reply bytes are copied, so the caller may free its buffer right away.
    bus().script(command, std::vector<uint8_t>(bytes, bytes + count));
}
EXPORT long fake_gpib_log(char* out, long size) { return copy_text(bus().log, out, size); }
EXPORT long fake_gpib_messages(char* out, long size) { return copy_text(bus().messages, out, size); }
// Counts ibwait calls since the last reset.
EXPORT long fake_gpib_polls(void) { return bus().polls; }
