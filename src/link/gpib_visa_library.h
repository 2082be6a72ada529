// A driver library loaded at run time (the NI-488.2 library for GPIB, a
// system VISA library): one dlopen handle, closed with its owner.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quelix {

// The build's candidate lists: names separated by ';', tried in order.
std::vector<std::string> split_library_list(std::string_view list);

class DriverLibrary {
public:
    DriverLibrary() = default;
    ~DriverLibrary();
    DriverLibrary(const DriverLibrary&) = delete;
    DriverLibrary& operator=(const DriverLibrary&) = delete;

    // Opens `path` when it is not empty (and nothing else), otherwise the
    // first of `candidates` that loads. False when none does.
    bool open(const std::string& path, const std::vector<std::string>& candidates);
    bool is_open() const { return handle_ != nullptr; }
    void* symbol(const char* name) const;
    template <typename T>
    T function(const char* name) const {
        return reinterpret_cast<T>(symbol(name));
    }
    // The name that was loaded, for diagnostics.
    const std::string& loaded_name() const { return loaded_name_; }

private:
    void* handle_ = nullptr;
    std::string loaded_name_;
};

}  // namespace quelix
