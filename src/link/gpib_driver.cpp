/*
 * Loads a GPIB library at first use and calls its functions through a table of pointers, keeping a
 * copy of ibsta, iberr and ibcntl after each call. ensure_loaded tries the load only once, and
 * fill_table looks up each entry point by name, leaving absent ones null. Every public ib* method
 * goes through call. call sets a driver error in the status copy when the library or the function
 * is missing; otherwise it makes the call and reads the status through the thread functions or,
 * failing those, the exported variables.
 */
#include "link/gpib_driver.h"

#include "build_config.h"

namespace quelix {

std::vector<std::string> gpib_library_candidates() {
    return split_library_list(QUELIX_GPIB_LIBRARIES);
}

bool GpibDriver::ensure_loaded() {
    // A failed load is not retried: load_tried_ stays true and every later call sees the library
    // closed.
    if (!load_tried_) {
        load_tried_ = true;
        // The table is filled only from an opened library; otherwise every pointer keeps its empty
        // value.
        if (library_.open(library_path_, gpib_library_candidates())) fill_table();
    }
    return library_.is_open();
}

void GpibDriver::fill_table() {
    Table& t = table_;
    const DriverLibrary& l = library_;
    // The ANSI name first; linux-gpib and older libraries have only ibfind.
    t.find = l.function<FindFn>("ibfindA");
    // Falls back to the plain name when the ANSI one is absent.
    if (t.find == nullptr) t.find = l.function<FindFn>("ibfind");
    t.pad = l.function<Fn2>("ibpad");
    t.sad = l.function<Fn2>("ibsad");
    t.tmo = l.function<Fn2>("ibtmo");
    t.eos = l.function<Fn2>("ibeos");
    t.eot = l.function<Fn2>("ibeot");
    t.config = l.function<Fn3>("ibconfig");
    t.rsc = l.function<Fn2>("ibrsc");
    t.sic = l.function<Fn1>("ibsic");
    t.sre = l.function<Fn2>("ibsre");
    t.dma = l.function<Fn2>("ibdma");
    t.cmda = l.function<IoFn>("ibcmda");
    t.wrta = l.function<IoFn>("ibwrta");
    t.rda = l.function<ReadFn>("ibrda");
    t.wait = l.function<Fn2>("ibwait");
    t.stop = l.function<Fn1>("ibstop");
    t.onl = l.function<Fn2>("ibonl");
    t.thread_ibsta = l.function<IntStatusFn>("ThreadIbsta");
    t.thread_iberr = l.function<IntStatusFn>("ThreadIberr");
    t.thread_ibcntl = l.function<LongStatusFn>("ThreadIbcntl");
    // Exported status variables: the Windows-style names, then linux-gpib's.
    t.var_ibsta = static_cast<const int*>(l.symbol("user_ibsta"));
    t.var_iberr = static_cast<const int*>(l.symbol("user_iberr"));
    t.var_ibcntl = static_cast<const long*>(l.symbol("user_ibcntl"));
    // If any Windows-style variable is missing, all three are looked up again under the linux-gpib
    // names, so the three pointers come from one naming set.
    if (t.var_ibsta == nullptr || t.var_iberr == nullptr || t.var_ibcntl == nullptr) {
        t.var_ibsta = static_cast<const int*>(l.symbol("ibsta"));
        t.var_iberr = static_cast<const int*>(l.symbol("iberr"));
        t.var_ibcntl = static_cast<const long*>(l.symbol("ibcntl"));
    }
}

void GpibDriver::read_status() {
    const Table& t = table_;
    // The thread functions are used only when all three exist, and the variables only when all
    // three exist, so the status values are never mixed from two sources.
    if (t.thread_ibsta != nullptr && t.thread_iberr != nullptr && t.thread_ibcntl != nullptr) {
        ibsta_ = t.thread_ibsta();
        iberr_ = t.thread_iberr();
        // ibcntl is narrowed to 32 bits.
        ibcntl_ = static_cast<int32_t>(t.thread_ibcntl());
    } else if (t.var_ibsta != nullptr && t.var_iberr != nullptr && t.var_ibcntl != nullptr) {
        ibsta_ = *t.var_ibsta;
        iberr_ = *t.var_iberr;
        ibcntl_ = static_cast<int32_t>(*t.var_ibcntl);
    } else {
        // A library that reports no status cannot be trusted with the bus.
        ibsta_ = kIbstaErr;
        iberr_ = kIberrDriver;
    }
}

template <typename Fn, typename... Args>
int GpibDriver::call(Fn Table::*fn, Args... args) {
    // A missing library or function returns the error status as the result, so callers that test
    // the ERR bit see the failure.
    if (!ensure_loaded() || table_.*fn == nullptr) {
        ibsta_ = kIbstaErr;
        iberr_ = kIberrDriver;
        return ibsta_;
    }
    // The status is read right after each call, before another driver call can change it.
    const int result = (table_.*fn)(args...);
    read_status();
    return result;
}

int GpibDriver::ibfindA(const char* name) {
    const int ud = call(&Table::find, name);
    // When ibfind is unavailable, call returns the status word, which is no unit descriptor, so -1
    // is returned instead.
    if (!library_.is_open() || table_.find == nullptr) return -1;
    return ud;
}

int GpibDriver::ibpad(int ud, int v) { return call(&Table::pad, ud, v); }
int GpibDriver::ibsad(int ud, int v) { return call(&Table::sad, ud, v); }
int GpibDriver::ibtmo(int ud, int v) { return call(&Table::tmo, ud, v); }
int GpibDriver::ibeos(int ud, int v) { return call(&Table::eos, ud, v); }
int GpibDriver::ibeot(int ud, int v) { return call(&Table::eot, ud, v); }
int GpibDriver::ibconfig(int ud, int option, int value) { return call(&Table::config, ud, option, value); }
int GpibDriver::ibrsc(int ud, int v) { return call(&Table::rsc, ud, v); }
int GpibDriver::ibsic(int ud) { return call(&Table::sic, ud); }
int GpibDriver::ibsre(int ud, int v) { return call(&Table::sre, ud, v); }
int GpibDriver::ibdma(int ud, int v) { return call(&Table::dma, ud, v); }
int GpibDriver::ibcmda(int ud, const void* bytes, long count) { return call(&Table::cmda, ud, bytes, count); }
int GpibDriver::ibwrta(int ud, const void* bytes, long count) { return call(&Table::wrta, ud, bytes, count); }
int GpibDriver::ibrda(int ud, void* buffer, long count) { return call(&Table::rda, ud, buffer, count); }
int GpibDriver::ibwait(int ud, int mask) { return call(&Table::wait, ud, mask); }
int GpibDriver::ibstop(int ud) { return call(&Table::stop, ud); }
int GpibDriver::ibonl(int ud, int v) { return call(&Table::onl, ud, v); }

}  // namespace quelix
