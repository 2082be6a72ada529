/*
 * Adapts a dynamically loaded system VISA library to the VisaApi interface. The constructor opens
 * the library and fills a table of function pointers by exported name. Each VisaApi method
 * forwards its arguments through invoke, which returns VI_ERROR_NSUP_OPER for any entry that is
 * still null. Only viOpenDefaultRM checks whether a library loaded at all; when none did, the
 * table stays null and every other method reports VI_ERROR_NSUP_OPER.
 */
#include "link/visa_system.h"

namespace quelix {

namespace {

template <typename Fn, typename... Args>
ViStatus invoke(Fn fn, Args... args) {
    // Arguments are forwarded by value; they are handles, numbers and pointers, so the callee
    // still writes through the caller's pointers.
    return fn != nullptr ? fn(args...) : VI_ERROR_NSUP_OPER;
}

}  // namespace

SystemVisa::SystemVisa(const std::string& path, const std::vector<std::string>& candidates) {
    // When no library opens, the constructor returns here and every table entry keeps its nullptr
    // default.
    if (!library_.open(path, candidates)) return;
    const DriverLibrary& l = library_;
    Table& t = table_;
    // decltype of the member supplies the exact function-pointer type, so each lookup is typed to
    // match the field it fills.
    t.open_default_rm = l.function<decltype(t.open_default_rm)>("viOpenDefaultRM");
    t.open = l.function<decltype(t.open)>("viOpen");
    t.close = l.function<decltype(t.close)>("viClose");
    t.status_desc = l.function<decltype(t.status_desc)>("viStatusDesc");
    t.set_attribute = l.function<decltype(t.set_attribute)>("viSetAttribute");
    t.get_attribute = l.function<decltype(t.get_attribute)>("viGetAttribute");
    t.enable_event = l.function<decltype(t.enable_event)>("viEnableEvent");
    t.disable_event = l.function<decltype(t.disable_event)>("viDisableEvent");
    t.write_async = l.function<decltype(t.write_async)>("viWriteAsync");
    t.read_async = l.function<decltype(t.read_async)>("viReadAsync");
    t.wait_on_event = l.function<decltype(t.wait_on_event)>("viWaitOnEvent");
    t.terminate = l.function<decltype(t.terminate)>("viTerminate");
}

ViStatus SystemVisa::viOpenDefaultRM(ViSession* rm) {
    // Reporting VI_ERROR_LIBRARY_NFOUND here lets the first VISA call tell "no library at all"
    // apart from "library lacks this function".
    return loaded() ? invoke(table_.open_default_rm, rm) : VI_ERROR_LIBRARY_NFOUND;
}
ViStatus SystemVisa::viOpen(ViSession rm, const char* resource, uint32_t access_mode, uint32_t open_timeout,
                            ViSession* vi) {
    return invoke(table_.open, rm, resource, access_mode, open_timeout, vi);
}
ViStatus SystemVisa::viClose(ViObject object) { return invoke(table_.close, object); }
ViStatus SystemVisa::viStatusDesc(ViObject object, ViStatus status, char* desc) {
    return invoke(table_.status_desc, object, status, desc);
}
ViStatus SystemVisa::viSetAttribute(ViObject object, ViAttr attribute, ViAttrState value) {
    return invoke(table_.set_attribute, object, attribute, value);
}
ViStatus SystemVisa::viGetAttribute(ViObject object, ViAttr attribute, void* value) {
    return invoke(table_.get_attribute, object, attribute, value);
}
ViStatus SystemVisa::viEnableEvent(ViSession vi, ViEventType type, uint16_t mechanism, uint32_t context) {
    return invoke(table_.enable_event, vi, type, mechanism, context);
}
ViStatus SystemVisa::viDisableEvent(ViSession vi, ViEventType type, uint16_t mechanism) {
    return invoke(table_.disable_event, vi, type, mechanism);
}
ViStatus SystemVisa::viWriteAsync(ViSession vi, const uint8_t* buffer, uint32_t count, ViJobId* job) {
    return invoke(table_.write_async, vi, buffer, count, job);
}
ViStatus SystemVisa::viReadAsync(ViSession vi, uint8_t* buffer, uint32_t count, ViJobId* job) {
    return invoke(table_.read_async, vi, buffer, count, job);
}
ViStatus SystemVisa::viWaitOnEvent(ViSession vi, ViEventType type, uint32_t timeout, ViEventType* out_type,
                                   ViEvent* event) {
    return invoke(table_.wait_on_event, vi, type, timeout, out_type, event);
}
ViStatus SystemVisa::viTerminate(ViObject object, uint16_t degree, ViJobId job) {
    return invoke(table_.terminate, object, degree, job);
}

}  // namespace quelix
