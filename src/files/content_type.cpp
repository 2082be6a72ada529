#include "files/content_type.h"

#include "core/file_names.h"
#include "core/settings.h"
#include "display/metafile_load.h"
#include "files/save_codes.h"
#include "gfx/wmf_reader.h"

#include <algorithm>
#include <array>
#include <string>

namespace quelix {
namespace {

bool starts_with(std::span<const uint8_t> bytes, std::span<const uint8_t> signature) {
    return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
}

constexpr std::array<uint8_t, 2> kBmpSignature = {'B', 'M'};
constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::array<uint8_t, 3> kJpegSignature = {0xFF, 0xD8, 0xFF};  // SOI and the next marker's lead byte

// HP-GL and HP-GL/2 instructions a plot file may start with, upper case as
// instruments and programs write them (lower case would take in prose).
constexpr std::string_view kHpglMnemonics[] = {
    "AA", "AC", "AD", "AF", "AH", "AP", "AR", "AT", "BL", "BP", "BR", "BZ", "CA", "CC", "CI", "CM", "CO", "CP", "CR",
    "CS", "CT", "CV", "DC", "DF", "DI", "DL", "DP", "DR", "DS", "DT", "DV", "EA", "EC", "EP", "ER", "ES", "EW", "FI",
    "FN", "FP", "FR", "FS", "FT", "GC", "GM", "GP", "IM", "IN", "IP", "IR", "IV", "IW", "LA", "LB", "LM", "LO", "LT",
    "MC", "MG", "MT", "NP", "NR", "OA", "OC", "OD", "OE", "OF", "OH", "OI", "OL", "OO", "OP", "OS", "OT", "OW", "PA",
    "PB", "PC", "PD", "PE", "PG", "PM", "PR", "PS", "PT", "PU", "PW", "RA", "RF", "RO", "RP", "RR", "RT", "SA", "SB",
    "SC", "SD", "SG", "SI", "SL", "SM", "SP", "SR", "SS", "ST", "SV", "TD", "TL", "TR", "UC", "UF", "UL", "VS", "WG",
    "WU", "XT", "YT",
};

// Plots often begin with separators or an end-of-text byte left over from
// the last plot sent; this much of them is passed over.
constexpr std::size_t kHpglLeadMax = 256;
constexpr uint8_t kEndOfText = 0x03;

bool is_lead_byte(uint8_t c) { return c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == kEndOfText; }

// What may follow an instruction: its parameters, a terminator, a quoted
// comment, white space, or the end of the file.
bool follows_mnemonic(uint8_t c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == ',' || c == ';' || c == '"' ||
           is_lead_byte(c);
}

bool starts_with_hpgl(std::span<const uint8_t> bytes) {
    std::size_t at = 0;
    while (at < bytes.size() && at < kHpglLeadMax && is_lead_byte(bytes[at])) ++at;
    if (bytes.size() - at < 2) return false;
    const std::string_view mnemonic(reinterpret_cast<const char*>(bytes.data() + at), 2);
    if (std::find(std::begin(kHpglMnemonics), std::end(kHpglMnemonics), mnemonic) == std::end(kHpglMnemonics))
        return false;
    return bytes.size() - at == 2 || follows_mnemonic(bytes[at + 2]);
}

}  // namespace

std::optional<uint16_t> load_type_by_content(std::span<const uint8_t> bytes) {
    if (starts_with(bytes, kPngSignature)) return kLoadPng;
    if (starts_with(bytes, kJpegSignature)) return kLoadJpg;
    if (starts_with(bytes, kBmpSignature)) return kCaptureBitmap;
    if (is_emf(bytes) == 1) return kDocumentEmf;
    if (placeable_box(bytes) || starts_with_wmf_header(bytes)) return kDocumentWmf;
    if (starts_with_hpgl(bytes)) return kCapturePlot;
    return std::nullopt;
}

std::optional<uint16_t> loaded_file_type(std::string_view name, std::span<const uint8_t> bytes) {
    const std::optional<std::string> extension = extension_of(name);
    if (!extension) return std::nullopt;
    if (const std::optional<uint16_t> named = named_load_type(*extension)) return named;
    return load_type_by_content(bytes).value_or(kCaptureBitmap);
}

}  // namespace quelix
