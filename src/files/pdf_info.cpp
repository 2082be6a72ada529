/*
 * Appends an incremental update to a finished PDF. It reads /Size, /Root and the startxref offset
 * from the last trailer, then adds three things: a new information dictionary numbered Size, a
 * one-entry cross-reference section for it, and a trailer whose /Info points at it and whose /Prev
 * points back at the old cross-reference. The number scanner and the string escaper serve only
 * this update.
 */
#include "files/pdf_info.h"

#include <cstdio>
#include <optional>
#include <string_view>

namespace quelix {

namespace {

// The whole number after `key` (and blanks) in `text`.
std::optional<long long> number_after(std::string_view text, std::string_view key) {
    const std::size_t at = text.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    // Only spaces, CR and LF are skipped, which covers startxref followed by its offset on the
    // next line.
    std::size_t i = at + key.size();
    while (i < text.size() && (text[i] == ' ' || text[i] == '\r' || text[i] == '\n')) ++i;
    long long value = 0;
    const std::size_t first = i;
    // Twelve digits at most: no offset or object number of ours is longer.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && i - first < 12; ++i) {
        value = value * 10 + (text[i] - '0');
    }
    // No digit after the key means no number, not zero.
    if (i == first) return std::nullopt;
    return value;
}

// A literal string: printable ASCII, with its delimiters and backslash escaped.
std::string literal(std::string_view text) {
    std::string out = "(";
    for (const char c : text) {
        if (c == '(' || c == ')' || c == '\\') out.push_back('\\');
        out.push_back(c >= 0x20 && c < 0x7F ? c : '?');
    }
    return out + ")";
}

}  // namespace

bool update_pdf_info(std::vector<uint8_t>& pdf, const PdfInfo& info) {
    const std::string_view text(reinterpret_cast<const char*>(pdf.data()), pdf.size());
    // The last trailer is taken, because an earlier update may already have appended its own.
    const std::size_t trailer_at = text.rfind("trailer");
    if (trailer_at == std::string_view::npos) return false;
    const std::string_view trailer = text.substr(trailer_at);
    const std::optional<long long> size = number_after(trailer, "/Size");
    const std::optional<long long> root = number_after(trailer, "/Root");
    const std::optional<long long> previous = number_after(trailer, "startxref");
    if (!size || !root || !previous || trailer.find("%%EOF") == std::string_view::npos) return false;

    // A new object: the old information stays in the file, unreferenced.
    const long long object = *size;
    std::string update = "\n";
    // Offsets count from the file's start, and the leading newline puts the object one byte past
    // the old end.
    const std::size_t object_at = pdf.size() + update.size();
    update += std::to_string(object) + " 0 obj\n<<\n/Title " + literal(info.title) + "\n/Creator " +
              literal(info.creator) + "\n/Producer " + literal(info.producer) + "\n/CreationDate " +
              literal(info.creation_date) + "\n>>\nendobj\n";
    const std::size_t xref_at = pdf.size() + update.size();
    char entry[32];
    // Each cross-reference entry is exactly 20 bytes: a ten-digit offset, a five-digit generation,
    // "n", a space and a newline.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", object_at);
    update += "xref\n" + std::to_string(object) + " 1\n" + entry;
    update += "trailer\n<<\n/Size " + std::to_string(object + 1) + "\n/Info " + std::to_string(object) +
              " 0 R\n/Root " + std::to_string(*root) + " 0 R\n/Prev " + std::to_string(*previous) +
              "\n>>\nstartxref\n" + std::to_string(xref_at) + "\n%%EOF\n";
    pdf.insert(pdf.end(), update.begin(), update.end());
    return true;
}

}  // namespace quelix
