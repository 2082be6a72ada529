// A system VISA library (the vendor's shared library) behind the VisaApi
// table. A function the library lacks fails with VI_ERROR_NSUP_OPER.
#pragma once

#include "link/gpib_visa_library.h"
#include "link/visa_api.h"

#include <string>

namespace quelix {

// Holds the open library and the pointers taken from it, so both live and die together with the
// object; it is final and not copied by the shown code.
class SystemVisa final : public VisaApi {
public:
    // Loads `path`, or the first of `candidates` when `path` is empty.
    SystemVisa(const std::string& path, const std::vector<std::string>& candidates);
    // True once the constructor opened a library, whether or not every function was found in it.
    bool loaded() const { return library_.is_open(); }
    // The name under which the library was actually opened, which may be one of the candidates
    // rather than the given path.
    const std::string& library_name() const { return library_.loaded_name(); }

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

private:
    // One pointer per VISA function used, each with the library's C signature; a null entry makes
    // the matching method answer VI_ERROR_NSUP_OPER.
    struct Table {
        ViStatus (*open_default_rm)(ViSession*) = nullptr;
        ViStatus (*open)(ViSession, const char*, uint32_t, uint32_t, ViSession*) = nullptr;
        ViStatus (*close)(ViObject) = nullptr;
        ViStatus (*status_desc)(ViObject, ViStatus, char*) = nullptr;
        ViStatus (*set_attribute)(ViObject, ViAttr, ViAttrState) = nullptr;
        ViStatus (*get_attribute)(ViObject, ViAttr, void*) = nullptr;
        ViStatus (*enable_event)(ViSession, ViEventType, uint16_t, uint32_t) = nullptr;
        ViStatus (*disable_event)(ViSession, ViEventType, uint16_t) = nullptr;
        ViStatus (*write_async)(ViSession, const uint8_t*, uint32_t, ViJobId*) = nullptr;
        ViStatus (*read_async)(ViSession, uint8_t*, uint32_t, ViJobId*) = nullptr;
        ViStatus (*wait_on_event)(ViSession, ViEventType, uint32_t, ViEventType*, ViEvent*) = nullptr;
        ViStatus (*terminate)(ViObject, uint16_t, ViJobId) = nullptr;
    };

    // Declared before table_, so it is constructed first and destroyed last; the table's pointers
    // refer into this library's code.
    DriverLibrary library_;
    Table table_;
};

}  // namespace quelix
