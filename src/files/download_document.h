// The Download command: a file name first, then a fresh capture in the
// capture type the name's extension asks for, shown and written to the file
// in one step.
#pragma once

#include "program/document_type.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace quelix {

struct ProgramState;

// Download with the save dialog. Returns the length of the document to
// keep: the current one when the dialog is cancelled (then `cancelled`, when
// given, is set), else the capture's result (below 1 when it failed).
// `written_to`, when given, receives the file's name once it is written.
int32_t download_document(ProgramState& state, bool* cancelled = nullptr, std::string* written_to = nullptr);

// Download to `path` as after the dialog (the command-line tool's capture,
// which draws the document only when the file is made from its drawing).
// A failed write after a good capture keeps the captured document;
// `written`, when given, tells whether the file was written.
int32_t download_document_to(ProgramState& state, const std::filesystem::path& path, bool* written = nullptr,
                             DrawLoaded draw = DrawLoaded::now);

// The two halves of download_document_to, for a caller that names the file
// only once the capture is in (the command-line tool's output templates):
// the capture in the type the save code asks for, made the shown document
// (its length, below 1 after a failure); then the file written (1, or 0
// after a reported failure).
int32_t download_capture(ProgramState& state, uint16_t code, DrawLoaded draw = DrawLoaded::now);
int download_write(ProgramState& state, const std::filesystem::path& path, uint16_t code,
                   DrawLoaded draw = DrawLoaded::now);

// The capture type a Download to a file of save code `code` captures in,
// given the capture type chosen before.
uint16_t download_capture_type(uint16_t code, uint16_t capture_type);

}  // namespace quelix
