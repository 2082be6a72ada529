/*
 * Maps a file name's extension to a save code for Save and Download, or to a capture type for
 * Load, by scanning small tables in order through extension_matches. Save and Download fall back
 * to different codes for unknown extensions. load_type_for goes through named_load_type, which
 * tries BMP and then the whole-name plot extensions after the load table.
 */
#include "files/save_codes.h"

#include "core/settings.h"
#include "core/file_names.h"
#include "files/filter_lists.h"

#include <span>
#include <string>

namespace quelix {
namespace {

struct ExtensionCode {
    std::string_view extension;
    uint16_t code;
};

// Each table is tried in order; the first two letters decide.
constexpr ExtensionCode kSaveTable[] = {
    {"BMP", kSaveBmp}, {"HGL", kSaveHgl}, {"PGR", kSavePgr}, {"PNG", kSavePng}, {"JPG", kSaveJpg},
    {"LOG", kSaveLog}, {"EMF", kSaveEmf}, {"WMF", kSaveWmf}, {"TAB", kSaveTab}, {"TXT", kSaveTxt},
    {"SVG", kSaveSvg}, {"PDF", kSavePdf},
};

// Download lists DAT and S2P and has no BMP entry; BMP reaches kSaveBmp as the default for unknown
// extensions.
constexpr ExtensionCode kDownloadTable[] = {
    {"HGL", kSaveHgl}, {"PGR", kSavePgr}, {"DAT", kSaveDat}, {"S2P", kSaveS2p}, {"LOG", kSaveLog}, {"PNG", kSavePng},
    {"JPG", kSaveJpg}, {"EMF", kSaveEmf}, {"WMF", kSaveWmf}, {"TAB", kSaveTab}, {"TXT", kSaveTxt},
    {"SVG", kSaveSvg}, {"PDF", kSavePdf},
};

// LOG and TXT both load as service logs. BMP and the plot names are matched after this table, in
// named_load_type.
constexpr ExtensionCode kLoadTable[] = {
    {"HGL", kCapturePlot},    {"EMF", kDocumentEmf},      {"WMF", kDocumentWmf}, {"PGR", kCapturePrinterGraphics},
    {"DAT", kCaptureTabular}, {"S2P", kCaptureS2p},       {"PNG", kLoadPng},     {"JPG", kLoadJpg},
    {"LOG", kCaptureServiceLog}, {"TXT", kCaptureServiceLog},
};

// Names other programs give plot files, matched whole: two letters would
// take in unrelated extensions.
constexpr std::string_view kPlotExtensions[] = {"PLT", "HPGL", "HPG"};

// The length every table entry is compared with; the plot names pass their own size plus one
// instead.
constexpr int kCompareLength = 3;

// Returns the code of the first entry that matches, or nothing when no entry does.
std::optional<uint16_t> lookup(std::span<const ExtensionCode> table, std::string_view extension) {
    for (const ExtensionCode& entry : table)
        if (extension_matches(extension, entry.extension, kCompareLength)) return entry.code;
    return std::nullopt;
}

}  // namespace

// A name with no extension and one with an unknown extension both give kSaveRaw.
uint16_t save_code_for(std::string_view path) {
    const std::optional<std::string> extension = extension_of(path);
    if (!extension) return kSaveRaw;
    return lookup(kSaveTable, *extension).value_or(kSaveRaw);
}

uint16_t download_code_for(std::string_view path) {
    const std::optional<std::string> extension = extension_of(path);
    if (!extension) return kSaveRaw;
    // Unlike Save, an unknown extension here gives kSaveBmp; only a name with no extension gives
    // kSaveRaw.
    return lookup(kDownloadTable, *extension).value_or(kSaveBmp);
}

std::optional<uint16_t> load_type_for(std::string_view path) {
    const std::optional<std::string> extension = extension_of(path);
    if (!extension) return std::nullopt;
    // Any extension gives a type, with unknown ones becoming kCaptureBitmap; only a name with no
    // extension gives nothing.
    return named_load_type(*extension).value_or(kCaptureBitmap);
}

std::optional<uint16_t> named_load_type(std::string_view extension) {
    if (const std::optional<uint16_t> type = lookup(kLoadTable, extension)) return type;
    if (extension_matches(extension, "BMP", kCompareLength)) return kCaptureBitmap;
    for (const std::string_view plot : kPlotExtensions)
        if (extension.size() == plot.size() && extension_matches(extension, plot, static_cast<int>(plot.size()) + 1))
            return kCapturePlot;
    return std::nullopt;
}

}  // namespace quelix
