// The VISA implementation the program uses, chosen on first use: the given
// library (--visa-library), else the first system VISA library of the
// build's candidates that loads, else the built-in backend.
#pragma once

#include "link/visa_api.h"

#include <memory>
#include <string>
#include <vector>

namespace quelix {

std::vector<std::string> visa_library_candidates();

class VisaLibrary {
public:
    // Takes effect only before the first api() call.
    void use_library(std::string path) { library_path_ = std::move(path); }
    // For tests: this implementation instead of any library.
    void use_api(std::unique_ptr<VisaApi> api) { api_ = std::move(api); }

    VisaApi& api();
    // True when the built-in backend answers (no system library).
    bool built_in() const { return built_in_; }

private:
    std::string library_path_;
    std::unique_ptr<VisaApi> api_;
    bool built_in_ = false;
};

}  // namespace quelix
