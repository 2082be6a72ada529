// The capture operation: opens the link, identifies the analyser, asks for
// the data of the capture type chosen in Settings, checks it, closes the
// link and makes it the current document. Behind the Capture and Download
// commands and quelix-cli.
#pragma once

#include "program/document_type.h"

#include <cstdint>

namespace quelix {

struct ProgramState;

inline constexpr const char* kTextBitmapCorrupt = "Bitmap is Corrupt";
// Capture types 23 and 24 arise only by loading a file.
inline constexpr const char* kTextNotCapturable = "This document type cannot be captured";

// Replaces state.document (terminated by a zero byte) and shows it unless
// `draw` leaves that to the caller; returns its length, or -1 after a
// failure, which leaves the shown document as it was.
int32_t capture(ProgramState& state, DrawLoaded draw = DrawLoaded::now);

}  // namespace quelix
