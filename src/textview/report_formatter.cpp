/*
 * Lays out a captured text document line by line for the text view or a page bitmap. run cuts the
 * bytes into lines at line ends or every kRawLineCut bytes, dropping control bytes, page-start
 * escapes and ## markers, and stops at an end escape or CAN. format_line expands tabs, applies the
 * tabular title and header rules or the S2P date rule, then writes the line and advances
 * ReportOutput's y. ReportFormatter's flags carry page and header state across the lines of one
 * run.
 */
#include "textview/report_formatter.h"

#include "gfx/bitmap_font.h"
#include "textview/text_context.h"
#include "textview/text_view.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace quelix {

namespace {

constexpr uint8_t kTab = 9;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kFormFeed = 12;
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kCancel = 24;
constexpr uint8_t kEscape = 27;
constexpr uint8_t kBlank = 32;

// The raw line is held in a fixed 220-byte array; append_line_bytes drops anything that does not
// fit.
constexpr std::size_t kLineBytesSize = 220;
// A line end within this many characters wins over the cut at kRawLineCut.
constexpr std::size_t kLineEndSearch = kRawLineCut - 1;
// After a page-start escape the skip stops this close to the end.
constexpr std::size_t kPageMarkTail = 5;
// The first tab of a line moves to the next multiple of 8 and later tabs to multiples of 4; each
// gives at least 3 blanks, passing a stop when needed.
constexpr int kFirstTabStep = 8;
constexpr int kLaterTabStep = 4;
constexpr int kMinTabBlanks = 3;
constexpr std::size_t kS2pDateWidth = 64;

constexpr std::string_view kOldFamilyTitle = "590 NETWORK ANALYZER";
constexpr std::string_view kDefaultTitle = "KORVANE NETWORK ANALYZER";
constexpr std::string_view kTitlePrefix = "VNA:  ";
constexpr std::string_view kModelPrefix = "MODEL";
constexpr std::string_view kPageWord = "Page";
constexpr std::string_view kFirstPageNumber = "        PAGE 1";
constexpr std::string_view kS2pDatePrefix = "! DATE ";
constexpr std::string_view kS2pPageNumber = "PAGE 1";
constexpr std::string_view kColumnTitlePrefix = "# ";
constexpr std::string_view kFamily3Marker = "##3";

bool is_line_end(uint8_t c) { return c == kLineFeed || c == kFormFeed || c == kCarriageReturn; }

bool starts_with(std::span<const uint8_t> text, std::size_t pos, std::string_view prefix) {
    if (text.size() - pos < prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin() + static_cast<std::ptrdiff_t>(pos),
                      [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

// One formatting run; the state lives exactly as long as the run.
class ReportFormatter {
public:
    ReportFormatter(TextView& view, ReportOutput& output, uint16_t capture_type, bool old_family)
        : view_(view), output_(output), capture_type_(capture_type), old_family_(old_family) {}

    void run(std::span<const uint8_t> text);

private:
    void append_line_bytes(std::span<const uint8_t> bytes);
    void append_line_byte(uint8_t byte) { append_line_bytes(std::span<const uint8_t>(&byte, 1)); }
    void format_line();
    void expand_tabs();
    void apply_tabular_rules();
    void apply_s2p_rules();
    void append_capped(std::string_view text);
    void complete_view_line(std::string_view text);

    TextView& view_;
    ReportOutput& output_;
    const uint16_t capture_type_;
    const bool old_family_;

    std::array<uint8_t, kLineBytesSize> line_bytes_{};
    std::size_t line_size_ = 0;
    std::string expanded_;
    // Set once per run, from the first tabular line that reaches the rules.
    std::string title_;
    // True until the first title line is written, so no blank line comes before the first page.
    bool first_title_ = false;
    // Set by a page-start escape; the next tabular line then opens a page whatever its text.
    bool page_mark_ = false;
    bool model_line_seen_ = false;
    // While set, lines are still counted and drawn on a page, but kept out of the view.
    bool header_block_ = false;
    bool page_number_pending_ = true;
};

void ReportFormatter::run(std::span<const uint8_t> text) {
    // One final line end is dropped, so the last line keeps no blank for it.
    std::size_t end = text.size();
    if (end > 0 && text[end - 1] == kLineFeed) {
        --end;
        if (end > 0 && text[end - 1] == kCarriageReturn) --end;
    } else if (end > 0 && text[end - 1] == kCarriageReturn) {
        --end;
    }
    text = text.first(end);

    std::size_t pos = 0;
    const auto remaining = [&] { return text.size() - pos; };
    while (pos < text.size()) {
        // A form feed is skipped; a form feed as the last byte ends the run.
        if (text[pos] == kFormFeed && ++pos == text.size()) return;
        // A page-start escape: the analyser's page begins at its "MODEL" line.
        if (remaining() >= 2 && text[pos] == kEscape && (text[pos + 1] == '*' || text[pos + 1] == '3')) {
            // pos moves to the next MODEL, or stops kPageMarkTail bytes before the end when none
            // follows; the bytes passed over are dropped.
            page_mark_ = true;
            while (remaining() > kPageMarkTail && !starts_with(text, pos, kModelPrefix)) ++pos;
        }
        if ((remaining() >= 2 && text[pos] == kEscape && text[pos + 1] == 'E') || text[pos] == kCancel) {
            return;  // end of the printout: the rest is not text
        }
        // Each "##1" to "##3" marker and the control bytes after it are dropped, as long as more
        // than three bytes remain.
        while (remaining() > 3 && text[pos] == '#' && text[pos + 1] == '#' && text[pos + 2] >= '1' &&
               text[pos + 2] <= '3') {
            pos += 3;
            while (pos < text.size() && text[pos] < kBlank) ++pos;
        }
        // Control characters make no line, so empty input lines disappear.
        while (pos < text.size() && text[pos] < kBlank && text[pos] != kTab) ++pos;
        if (pos == text.size()) return;

        // A line end is sought only within kLineEndSearch bytes; text running longer than that
        // without one is cut into pieces.
        const std::size_t window = std::min(remaining(), kLineEndSearch);
        const auto found = std::find_if(text.begin() + static_cast<std::ptrdiff_t>(pos),
                                        text.begin() + static_cast<std::ptrdiff_t>(pos + window), is_line_end);
        const std::size_t offset = static_cast<std::size_t>(found - text.begin()) - pos;
        if (offset < window) {
            // The line end keeps a blank in its place.
            append_line_bytes(text.subspan(pos, offset));
            append_line_byte(kBlank);
            format_line();
            // An LF following the CR of a CR-LF pair is skipped at the end of the loop, so the
            // pair makes one line, not two.
            pos += offset + 1;
        } else if (remaining() <= kLineEndSearch) {
            append_line_bytes(text.subspan(pos));
            format_line();
            return;
        } else {
            append_line_bytes(text.subspan(pos, kLineEndSearch));
            const uint8_t last = text[pos + kLineEndSearch];
            append_line_byte(last < kBlank ? kBlank : last);
            format_line();
            pos += kRawLineCut;
        }
        if (pos < text.size() && text[pos] == kCarriageReturn) ++pos;
        if (pos < text.size() && text[pos] == kLineFeed) ++pos;
    }
}

void ReportFormatter::append_line_bytes(std::span<const uint8_t> bytes) {
    const std::size_t count = std::min(bytes.size(), line_bytes_.size() - line_size_);
    std::copy_n(bytes.begin(), count, line_bytes_.begin() + static_cast<std::ptrdiff_t>(line_size_));
    line_size_ += count;
}

void ReportFormatter::expand_tabs() {
    // The counter also counts each tab itself, so it runs ahead of the
    // expanded text after a tab; the tab stops follow the counter.
    expanded_.clear();
    int counter = 0;
    bool first_tab = true;
    for (std::size_t i = 0; i < line_size_ && expanded_.size() < kExpandedLineMax; ++i) {
        const uint8_t byte = line_bytes_[i];
        if (byte == 0) break;  // the line is a C string from here on
        if (byte != kTab) {
            expanded_.push_back(static_cast<char>(byte));
            ++counter;
            continue;
        }
        const int step = first_tab ? kFirstTabStep : kLaterTabStep;
        first_tab = false;
        // Example: "ABCDE", tab, "x", tab. The first tab, at counter 5, goes to 8 with 3 blanks
        // (counter 9). The second, at counter 10, finds 12 only 2 away, so it goes to 16 with 6
        // blanks.
        int target = (counter / step + 1) * step;
        if (target - counter < kMinTabBlanks) target += step;
        const int blanks = target - counter;
        const std::size_t room = kExpandedLineMax - expanded_.size();
        expanded_.append(std::min<std::size_t>(static_cast<std::size_t>(blanks), room), ' ');
        counter += 1 + blanks;
    }
    line_size_ = 0;
}

void ReportFormatter::append_capped(std::string_view text) {
    expanded_.append(text.substr(0, kExpandedLineMax - std::min(expanded_.size(), kExpandedLineMax)));
}

void ReportFormatter::complete_view_line(std::string_view text) {
    if (!output_.to_view) return;
    if (!text.empty()) view_.put_text(kTextBlack, text);
    view_.new_line();
}

void ReportFormatter::apply_tabular_rules() {
    if (title_.empty()) {
        if (old_family_) {
            title_ = kOldFamilyTitle;
        } else {
            // A line starting with a blank names no title either: an empty
            // title would turn every line into a title line.
            const std::size_t blank = expanded_.find(' ');
            // Otherwise the title is the first word, at most kTitleMax characters: "ABC 123" gives
            // "ABC".
            title_ = blank == std::string::npos || blank == 0
                         ? std::string(kDefaultTitle)
                         : expanded_.substr(0, std::min(blank, kTitleMax));
        }
        first_title_ = true;
    }
    // A title line opens a page. After the first page, a blank line and a line step separate it
    // from the previous one; then the prefixed title and a blank line follow, taking two line
    // steps.
    if (page_mark_ || expanded_.starts_with(title_)) {
        if (!first_title_) {
            complete_view_line({});
            output_.y += output_.line_step;
        }
        first_title_ = page_mark_ = model_line_seen_ = header_block_ = false;
        complete_view_line(std::string(kTitlePrefix) + title_);
        complete_view_line({});
        output_.y += 2 * output_.line_step;
        // Outside the old family the title line itself is dropped, since the prefixed title has
        // replaced it; old-family lines are still written.
        if (!old_family_) expanded_.clear();
    }
    if (expanded_.starts_with(kModelPrefix)) {
        if (model_line_seen_) {
            header_block_ = true;  // a repeated page header starts here
        } else {
            model_line_seen_ = true;
            // The first MODEL line of a page loses "Page", everything after it and the blanks
            // before it.
            std::size_t cut = expanded_.find(kPageWord);
            if (cut != std::string::npos) {
                while (cut > 0 && expanded_[cut - 1] == ' ') --cut;
                expanded_.resize(cut);
            }
            if (page_number_pending_) {
                append_capped(kFirstPageNumber);
                page_number_pending_ = false;
            }
        }
    }
}

void ReportFormatter::apply_s2p_rules() {
    if (!expanded_.starts_with(kS2pDatePrefix)) return;
    // Short date lines are padded with blanks to kS2pDateWidth, so PAGE 1 lands in the same
    // column; longer ones get it right after their text.
    if (expanded_.size() < kS2pDateWidth) expanded_.resize(kS2pDateWidth, ' ');
    append_capped(kS2pPageNumber);
}

void ReportFormatter::format_line() {
    expand_tabs();
    // An empty expansion, from no bytes or a leading NUL, writes nothing and changes no state.
    if (expanded_.empty()) return;
    if (capture_type_ == kCaptureTabular) {
        apply_tabular_rules();
    } else if (capture_type_ == kCaptureS2p) {
        apply_s2p_rules();
    }
    // The tabular rules may have cleared the line, as they do for a title line outside the old
    // family.
    if (!expanded_.empty()) {
        output_.longest_line = std::max(output_.longest_line, static_cast<int32_t>(expanded_.size()));
        // Page output takes precedence over view output; y advances even when there is no page
        // bitmap.
        if (output_.to_page) {
            if (output_.page != nullptr) {
                draw_bitmap_text(*output_.page, output_.x, output_.y, output_.character_width, output_.line_step,
                                 expanded_, 0, output_.ink);
            }
            output_.y += output_.line_step;
        } else if (output_.to_view && !header_block_) {
            complete_view_line(expanded_);
        }
    }
    // The "# " line closing a repeated header is itself still hidden.
    if (capture_type_ == kCaptureTabular && header_block_ && expanded_.starts_with(kColumnTitlePrefix)) {
        header_block_ = false;
    }
}

}  // namespace

void format_report_text(TextView& view, ReportOutput& output, uint16_t capture_type,
                        std::span<const uint8_t> text, bool old_family) {
    ReportFormatter(view, output, capture_type, old_family).run(text);
}

void format_text_document(const TextContext& ctx, std::span<const uint8_t> data) {
    const uint16_t type = ctx.settings.capture_type;
    // Old family means tabular data that does not start with the ##3 marker, when model_family is
    // not 3.
    const bool old_family = type == kCaptureTabular && !starts_with(data, 0, kFamily3Marker) &&
                            ctx.model_family != 3;
    ReportOutput output;
    output.to_view = true;
    format_report_text(ctx.text_view, output, type, data, old_family);
}

}  // namespace quelix
