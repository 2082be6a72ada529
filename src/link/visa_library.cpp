#include "link/visa_library.h"

#include "build_config.h"
#include "link/gpib_visa_library.h"
#include "link/visa_builtin.h"
#include "link/visa_system.h"

namespace quelix {

std::vector<std::string> visa_library_candidates() { return split_library_list(QUELIX_VISA_LIBRARIES); }

VisaApi& VisaLibrary::api() {
    if (api_) return *api_;
    // A library the user named is used even when it fails to load: its
    // resource manager then fails to open and the user is told.
    auto system = std::make_unique<SystemVisa>(library_path_, visa_library_candidates());
    if (system->loaded() || !library_path_.empty()) {
        api_ = std::move(system);
    } else {
        api_ = std::make_unique<BuiltinVisa>();
        built_in_ = true;
    }
    return *api_;
}

}  // namespace quelix
