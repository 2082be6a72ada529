// What each kind of document does, one row per document type: how it is
// shown, which list the save dialog offers, which files a Download captures
// it for, what bitmap and text files are made from, and how a loaded file of
// it is checked. The commands consult this table; only what depends on the
// file format alone (save codes by extension, PNG and JPEG decoding) stays
// with the file commands.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace quelix {

struct ProgramState;

// What BMP, PNG and JPG files (and the clipboard's bitmap) and TXT and TAB
// files are made from.
enum class Content {
    bitmap,   // its own bytes: a BMP as they are, the others converted from them
    drawing,  // the display metafile, rendered; no text
    text,     // the text view: TXT and TAB; no bitmap
};

// The files that, asked for by a Download while this is the capture type,
// are captured in it; the others capture a bitmap (picture files) or tabular
// data (text files).
enum class DownloadKeeps {
    picture_files,  // BMP, PNG, JPG, EMF, WMF, SVG, PDF
    text_files,     // TXT, TAB
    neither,        // documents that arise only by loading
};

struct DocumentKind {
    uint16_t type;
    // display_document: draws the document for showing.
    void (*display)(ProgramState& state, std::span<const uint8_t> document);
    // Save: the filter text of the dialog.
    int save_filter;
    DownloadKeeps download;
    Content content;
    // Load: checks and prepares the bytes (never empty) of file `name`;
    // false after the message of a refused file. nullptr: the bytes are
    // taken as read.
    bool (*load)(ProgramState& state, std::string_view name, std::vector<uint8_t>& bytes);
};

// The row of `type`, or nullptr for a type no document has (0, no document,
// among them).
const DocumentKind* document_kind(uint16_t type);

}  // namespace quelix
