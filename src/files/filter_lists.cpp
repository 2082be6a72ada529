/*
 * Keeps the file dialogs' filter texts by number and splits one into its parts. Each text
 * alternates a description and a pattern, each part closed by '|' with one more at the end.
 * load_filter_list cuts the text at that separator, pairs the parts into description and pattern,
 * and takes the extension from every part that starts with '*'.
 */
#include "files/filter_lists.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace quelix {
namespace {

// Every text ends with its separator: the splitter reads the separator from the last character and
// only keeps parts that one closes.
constexpr std::array<std::pair<int, std::string_view>, 9> kFilterTexts{{
    {kFilterSaveGraphics,
     "Bitmaps (BMP)|*.bmp|PNG Graphic Files (PNG)|*.png|JPEG Graphic Files (JPG)|*.jpg|"
     "Enhanced Meta Files (EMF)|*.emf|Windows Meta Files (WMF)|*.wmf|"
     "SVG Drawings (SVG)|*.svg|PDF Documents (PDF)|*.pdf|"},
    {kFilterSavePlot,
     "Plotter Graphics (HGL)|*.hgl|Bitmaps (BMP)|*.bmp|PNG Graphic Files (PNG)|*.png|"
     "JPEG Graphic Files (JPG)|*.jpg|Enhanced Meta Files (EMF)|*.emf|Windows Meta Files (WMF)|*.wmf|"
     "SVG Drawings (SVG)|*.svg|PDF Documents (PDF)|*.pdf|"},
    {kFilterSavePrinterGraphics,
     "Printer Graphics (PGR)|*.pgr|Bitmaps (BMP)|*.bmp|PNG Graphic Files (PNG)|*.png|"
     "JPEG Graphic Files (JPG)|*.jpg|Enhanced Meta Files (EMF)|*.emf|Windows Meta Files (WMF)|*.wmf|"
     "SVG Drawings (SVG)|*.svg|PDF Documents (PDF)|*.pdf|"},
    {kFilterLoad,
     "Bitmaps (BMP)|*.bmp|PNG Graphic (PNG)|*.png|JPEG Graphic Files (JPG)|*.jpg|"
     "Plotter Graphics (HGL)|*.hgl|Printer Graphics (PGR)|*.pgr|Enhanced Meta Files (EMF)|*.emf|"
     "Windows Meta Files (WMF)|*.wmf|Tabular Data (DAT)|*.dat|S2P Data (S2P)|*.s2p|"
     "Service Log (LOG)|*.log|Text (TXT)|*.txt|"},
    {kFilterLogo, "Bitmaps (BMP)|*.bmp|"},
    {kFilterSaveTabular, "Tabular (DAT)|*.dat|Text (TXT)|*.txt|Tab Delimited (TAB)|*.tab|"},
    {kFilterSaveS2p, "S2P Data (S2P)|*.s2p|Text (TXT)|*.txt|Tab Delimited (TAB)|*.tab|"},
    {kFilterSaveServiceLog, "Service Log (LOG)|*.log|Text (TXT)|*.txt|"},
    {kFilterDownload,
     "Bitmaps (BMP)|*.bmp|PNG Graphic (PNG)|*.png|JPEG Graphic Files (JPG)|*.jpg|"
     "Plotter Graphics (HGL)|*.hgl|Printer Graphics (PGR)|*.pgr|Enhanced Meta Files (EMF)|*.emf|"
     "Windows Meta Files (WMF)|*.wmf|Tabular Data (DAT)|*.dat|S2P Data (S2P)|*.s2p|"
     "Service Log (LOG)|*.log|Text (TXT)|*.txt|Tab Delimited (TAB)|*.tab|"
     "SVG Drawings (SVG)|*.svg|PDF Documents (PDF)|*.pdf|"},
}};

}  // namespace

std::string_view filter_text(int number) {
    for (const auto& [n, text] : kFilterTexts)
        if (n == number) return text;
    // A number not in the table gives an empty text, and load_filter_list then an empty list.
    return {};
}

FilterList load_filter_list(int number) {
    const std::string_view text = filter_text(number);
    FilterList list;
    if (text.empty()) return list;
    const char separator = text.back();
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != separator) continue;
        parts.emplace_back(text.substr(start, i - start));
        start = i + 1;
    }
    for (const std::string& part : parts)
        if (part.starts_with('*')) list.extensions.push_back(part.substr(std::min<std::size_t>(2, part.size()), kExtensionEntryMax));
    // Parts are taken two at a time, description then pattern; an odd last part is dropped.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) list.filters.push_back({parts[i], parts[i + 1]});
    return list;
}

}  // namespace quelix
