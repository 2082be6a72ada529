// Text in metafiles of other programs (EXTTEXTOUTW, EXTTEXTOUTA and
// SMALLTEXTOUT), drawn by the context in the fonts the file created.
#include "gfx/emf_play_state.h"
#include "gfx/emf_records.h"

#include <algorithm>

namespace quelix::emf {
namespace {

// ExtTextOut options beyond those of TextRun.
constexpr uint32_t kNoRect = 0x0100;
// SMALLTEXTOUT characters are 8-bit when set and 16-bit otherwise.
constexpr uint32_t kSmallChars = 0x0200;
// With this flag the dx array holds an x and a y advance per character, 8 bytes each instead of 4.
constexpr uint32_t kPdy = 0x2000;
// Only these options pass into the run; the others only steer how the record is read.
constexpr uint32_t kRunOptions = kTextOpaque | kTextClipped | kTextGlyphIndex;

// EmrText inside EXTTEXTOUTW/A.
constexpr std::size_t kReference = 36, kChars = 44, kOffString = 48, kOptions = 52, kRectangle = 56, kOffDx = 72;

// UTF-16 text whose surrogates come in pairs.
bool valid_utf16(std::span<const uint8_t> bytes) {
    // Each low surrogate must follow a high one, and each high one must be followed by a low one:
    // D83D DE00 passes, while a lone DE00 or a trailing D83D fails. An odd final byte is not read.
    bool expect_low = false;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const uint16_t c = static_cast<uint16_t>(bytes[i] | (bytes[i + 1] << 8));
        const bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
        if (low != expect_low) return false;
        expect_low = high;
    }
    return !expect_low;
}

bool check_ext_text_out(const RecordView& r, const EmfHeader&) {
    const uint64_t chars = r.u32(kChars);
    const uint64_t char_size = r.type == kExtTextOutW ? 2 : 1;
    // The string must fit: two bytes a character for the wide record and one for the narrow.
    if (!r.holds(r.u32(kOffString), chars * char_size)) return false;
    // Glyph indexes are numbers, not characters; text must be whole UTF-16.
    if (r.type == kExtTextOutW && (r.u32(kOptions) & kTextGlyphIndex) == 0 &&
        !valid_utf16(r.bytes.bytes_at(r.u32(kOffString), chars * 2)))
        return false;
    const uint64_t dx_size = chars * 4 * ((r.u32(kOptions) & kPdy) != 0 ? 2 : 1);
    // A dx offset of 0 means no advances, which needs no room.
    return r.u32(kOffDx) == 0 || r.holds(r.u32(kOffDx), dx_size);
}

// Single-byte text as its code points (Latin-1, as ANSI text mostly is).
void append_narrow(std::u16string& out, std::span<const uint8_t> bytes) {
    // Each byte becomes the code point of the same value, with no code-page lookup.
    for (const uint8_t b : bytes) out.push_back(static_cast<char16_t>(b));
}

void append_wide(std::u16string& out, std::span<const uint8_t> bytes) {
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
}

Rect target_rect(const Player& p, const Rect& logical) {
    // Mapping can mirror an axis, so the corners are reordered to keep left <= right and top <=
    // bottom.
    const Rect m = p.map(logical);
    return {std::min(m.left, m.right), std::min(m.top, m.bottom), std::max(m.left, m.right),
            std::max(m.top, m.bottom)};
}

void draw_run(Player& p, TextRun run) {
    // Text met while a path is being recorded is not drawn, and neither is an empty run.
    if (p.in_path_ || run.text.empty()) return;
    p.dc_.text_out(run);
}

void play_ext_text_out(Player& p, const RecordView& r) {
    const uint32_t options = r.u32(kOptions);
    const uint32_t chars = r.u32(kChars);
    TextRun run;
    run.origin = p.map(r.point(kReference));
    // check_ext_text_out has already shown that the string fits at this offset.
    const std::span<const uint8_t> text = r.from(r.u32(kOffString));
    if (r.type == kExtTextOutW) append_wide(run.text, text.first(std::size_t{chars} * 2));
    else append_narrow(run.text, text.first(chars));
    run.options = options & kRunOptions;
    run.rect = target_rect(p, r.rect(kRectangle));
    if (const uint32_t off_dx = r.u32(kOffDx); off_dx != 0) {
        const uint32_t step = (options & kPdy) != 0 ? 8 : 4;
        // Only x advances are read; with pdy the 8-byte step skips each y value. Each advance is a
        // logical length mapped by the horizontal scale.
        for (uint32_t i = 0; i < chars; ++i) run.dx.push_back(p.map_length(r.i32(off_dx + std::size_t{i} * step), false));
    }
    draw_run(p, std::move(run));
}

// SMALLTEXTOUT: reference, count, options, then the rectangle unless
// kNoRect, then 8-bit (kSmallChars) or 16-bit characters.
constexpr std::size_t kSmallReference = 8, kSmallCount = 16, kSmallOptions = 20, kSmallFixed = 36;
constexpr std::size_t kSmallRectSize = 16;

uint64_t small_text_offset(const RecordView& r) {
    // Without the rectangle the characters start 16 bytes earlier, right after the fixed fields.
    return (r.u32(kSmallOptions) & kNoRect) != 0 ? kSmallFixed : kSmallFixed + kSmallRectSize;
}

bool check_small_text_out(const RecordView& r, const EmfHeader&) {
    const uint64_t char_size = (r.u32(kSmallOptions) & kSmallChars) != 0 ? 1 : 2;
    return r.holds(small_text_offset(r), uint64_t{r.u32(kSmallCount)} * char_size);
}

void play_small_text_out(Player& p, const RecordView& r) {
    const uint32_t options = r.u32(kSmallOptions), chars = r.u32(kSmallCount);
    TextRun run;
    run.origin = p.map(r.point(kSmallReference));
    const std::span<const uint8_t> text = r.from(small_text_offset(r));
    if ((options & kSmallChars) != 0) append_narrow(run.text, text.first(chars));
    else append_wide(run.text, text.first(std::size_t{chars} * 2));
    run.options = options & kRunOptions;
    if ((options & kNoRect) == 0) run.rect = target_rect(p, r.rect(kSmallFixed));
    else run.options &= kTextGlyphIndex;
    draw_run(p, std::move(run));
}

constexpr std::array kTextRules{
    RecordRule{kExtTextOutW, kExtTextOutSize, check_ext_text_out, play_ext_text_out},
    RecordRule{kExtTextOutA, kExtTextOutSize, check_ext_text_out, play_ext_text_out},
    RecordRule{kSmallTextOut, kSmallFixed, check_small_text_out, play_small_text_out},
};

}  // namespace

std::span<const RecordRule> text_record_rules() { return kTextRules; }

}  // namespace quelix::emf
