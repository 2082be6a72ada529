/*
 * Loads a driver library with dlopen and resolves its functions with dlsym. The one handle is held
 * until the owner is destroyed. split_library_list turns a ';'-separated build list into the
 * candidate names that open tries in order.
 */
#include "link/gpib_visa_library.h"

#include <dlfcn.h>

namespace quelix {

std::vector<std::string> split_library_list(std::string_view list) {
    std::vector<std::string> names;
    while (!list.empty()) {
        const std::size_t cut = list.find(';');
        const std::string_view name = list.substr(0, cut);
        // Empty names are dropped, so "a;;b;" yields {"a", "b"}.
        if (!name.empty()) names.emplace_back(name);
        if (cut == std::string_view::npos) break;
        list.remove_prefix(cut + 1);
    }
    return names;
}

DriverLibrary::~DriverLibrary() {
    if (handle_ != nullptr) dlclose(handle_);
}

bool DriverLibrary::open(const std::string& path, const std::vector<std::string>& candidates) {
    // Once a library is open, later calls keep it and never switch to another path.
    if (handle_ != nullptr) return true;
    // RTLD_LOCAL: two driver libraries may export the same names.
    const auto try_open = [this](const std::string& name) {
        handle_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ != nullptr) loaded_name_ = name;
        return handle_ != nullptr;
    };
    // An explicit path that fails does not fall back to the candidates.
    if (!path.empty()) return try_open(path);
    for (const std::string& name : candidates) {
        if (try_open(name)) return true;
    }
    return false;
}

void* DriverLibrary::symbol(const char* name) const {
    // Gives null before any library is open.
    return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

}  // namespace quelix
