// The Save command: the save dialog, then the format the file name's
// extension picks, written from the current document.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quelix {

struct ProgramState;

// Save with the dialog; does nothing without a document. Returns the name
// of the file written; nothing when cancelled or after a reported failure.
std::optional<std::string> save_document(ProgramState& state);

// Saves the current document to `path` as Save does after its dialog (the
// command-line tool's save). Returns 1 when the file was written, 0 after a
// reported failure.
int save_document_to(ProgramState& state, const std::filesystem::path& path);

// Refuses a metafile format without a display metafile ("No active
// metafile to save") and TXT/TAB from a picture, converts the document for
// `code` when it needs it and writes the file; the file name buffer keeps
// the file's title. A refused or failed save leaves an existing file as it
// was. The part of Save that Download shares. Returns 1 when the file was written, 0 after a reported
// failure.
int convert_and_write(ProgramState& state, const std::filesystem::path& path, uint16_t code);

// Whether writing the shown document as `code` needs its drawing (the
// display metafile): a bitmap written as BMP, PNG or JPEG is converted from
// its own bytes.
bool save_draws_document(const ProgramState& state, uint16_t code);

// The document converted for the image codes (BMP, PNG, JPG), with the
// messages of a failed conversion; nothing after a failure. Other codes
// need no conversion and give nothing.
std::optional<std::vector<uint8_t>> convert_for_save(ProgramState& state, uint16_t code);

}  // namespace quelix
