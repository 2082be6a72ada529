// What the identification says about the analyser, as text safe to show
// anywhere (file metadata, file names after their own check): the identity
// reply's first field is the model, its second the serial number when at
// least three fields follow one another, its last the firmware.
#pragma once

#include "core/analyser_identity.h"

#include <cstddef>
#include <string>

namespace quelix {

// An instrument may say anything: fields are cut to this length, and every
// byte that is not printable ASCII becomes "?".
inline constexpr std::size_t kIdentityFieldLength = 64;

struct IdentityText {
    std::string model;
    std::string serial;
    std::string firmware;
};

// Empty fields where the reply says nothing (no reply, or too few fields).
IdentityText identity_text(const AnalyserIdentity& identity);

}  // namespace quelix
