// The NI-488.2 calls, through a function table filled from an
// NI-488.2-compatible library (linux-gpib, vendor libraries) on the first
// call. The table and the library handle belong to the LinkSession; nothing
// is loaded before a GPIB capture needs it.
#pragma once

#include "link/gpib_visa_library.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quelix {

// Status word bits and error codes of the NI-488.2 interface.
inline constexpr int32_t kIbstaErr = 0x8000;
inline constexpr int32_t kIbstaTimo = 0x4000;
inline constexpr int32_t kIbstaCmpl = 0x100;
inline constexpr int32_t kIberrDriver = 0;      // EDVR, also "no library"
inline constexpr int32_t kIberrNoListeners = 2;  // ENOL
inline constexpr int32_t kIberrAborted = 6;      // EABO

// ibconfig options used here.
inline constexpr int kIbcTiming = 17;
inline constexpr int kIbcAutopoll = 7;
inline constexpr int kIbcIrq = 9;

// The library candidates of this build, in the order they are tried.
std::vector<std::string> gpib_library_candidates();

class GpibDriver {
public:
    // Load this library instead of the build's candidates; takes effect only
    // before the first driver call.
    void use_library(std::string path) { library_path_ = std::move(path); }

    // The calls, with the arguments of the NI-488.2 interface. Each one loads
    // the library if needed and then refreshes ibsta(), iberr(), ibcntl().
    // A missing library or function fails the call: ERR set, iberr 0, and
    // ibfindA gives -1.
    int ibfindA(const char* name);
    int ibpad(int ud, int v);
    int ibsad(int ud, int v);
    int ibtmo(int ud, int v);
    int ibeos(int ud, int v);
    int ibeot(int ud, int v);
    int ibconfig(int ud, int option, int value);
    int ibrsc(int ud, int v);
    int ibsic(int ud);
    int ibsre(int ud, int v);
    int ibdma(int ud, int v);
    int ibcmda(int ud, const void* bytes, long count);
    int ibwrta(int ud, const void* bytes, long count);
    int ibrda(int ud, void* buffer, long count);
    int ibwait(int ud, int mask);
    int ibstop(int ud);
    int ibonl(int ud, int v);

    int32_t ibsta() const { return ibsta_; }
    int32_t iberr() const { return iberr_; }
    int32_t ibcntl() const { return ibcntl_; }
    // True once a library was loaded; false before the first call and when
    // none could be.
    bool loaded() const { return library_.is_open(); }

private:
    using Fn1 = int (*)(int);
    using Fn2 = int (*)(int, int);
    using Fn3 = int (*)(int, int, int);
    using FindFn = int (*)(const char*);
    using IoFn = int (*)(int, const void*, long);
    using ReadFn = int (*)(int, void*, long);
    using IntStatusFn = int (*)();
    using LongStatusFn = long (*)();

    struct Table {
        FindFn find = nullptr;
        Fn2 pad = nullptr, sad = nullptr, tmo = nullptr, eos = nullptr, eot = nullptr;
        Fn3 config = nullptr;
        Fn2 rsc = nullptr;
        Fn1 sic = nullptr;
        Fn2 sre = nullptr, dma = nullptr;
        IoFn cmda = nullptr, wrta = nullptr;
        ReadFn rda = nullptr;
        Fn2 wait = nullptr;
        Fn1 stop = nullptr;
        Fn2 onl = nullptr;
        // Status after a call: thread functions, else exported variables.
        IntStatusFn thread_ibsta = nullptr, thread_iberr = nullptr;
        LongStatusFn thread_ibcntl = nullptr;
        const int* var_ibsta = nullptr;
        const int* var_iberr = nullptr;
        const long* var_ibcntl = nullptr;
    };

    bool ensure_loaded();
    void fill_table();
    void read_status();
    template <typename Fn, typename... Args>
    int call(Fn Table::*fn, Args... args);

    std::string library_path_;
    DriverLibrary library_;
    bool load_tried_ = false;
    Table table_;
    int32_t ibsta_ = 0;
    int32_t iberr_ = 0;
    int32_t ibcntl_ = 0;
};

}  // namespace quelix
