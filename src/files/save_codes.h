// Save codes: the output format a file name's extension picks (Save and
// Download), and the document type an extension gives on Load. Extensions
// are compared on their first two letters, case ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quelix {

enum SaveCode : uint16_t {
    kSaveRaw = 0,
    kSaveBmp = 20,
    kSaveHgl = 21,
    kSavePgr = 22,
    kSaveWmf = 23,
    kSaveEmf = 24,
    kSaveDat = 25,
    kSaveS2p = 26,
    kSavePng = 27,
    kSaveLog = 28,
    kSaveJpg = 29,
    kSaveTxt = 61,
    kSaveTab = 62,
    // Vector files of a graphics document, written from the display metafile.
    kSaveSvg = 40,
    kSavePdf = 41,
};

// Formats written by playing the display metafile: without one there is
// nothing to write.
constexpr bool plays_display_metafile(uint16_t code) {
    return code == kSaveEmf || code == kSaveWmf || code == kSaveSvg || code == kSavePdf;
}

// Load converts these two into bitmaps (capture type 20).
inline constexpr uint16_t kLoadPng = 27;
inline constexpr uint16_t kLoadJpg = 29;

// Save: unknown extensions (DAT and S2P among them) and names without "."
// give kSaveRaw.
uint16_t save_code_for(std::string_view path);

// Download: unknown extensions (BMP among them) give kSaveBmp; a name
// without "." gives kSaveRaw.
uint16_t download_code_for(std::string_view path);

// Load: the capture type for the extension (unknown ones and BMP give 20;
// PNG and JPG give kLoadPng and kLoadJpg; PLT, HPGL and HPG, whole, give
// plots); nothing for a name without ".", which keeps the capture type as it
// was.
std::optional<uint16_t> load_type_for(std::string_view path);

// The capture type an extension (the text after the ".") names, BMP
// included; nothing for an extension no table knows.
std::optional<uint16_t> named_load_type(std::string_view extension);

}  // namespace quelix
