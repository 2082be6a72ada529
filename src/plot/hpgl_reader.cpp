/*
 * Parses HPGL text into calls of the command handlers. hpgl_parse sets the off-page and logo
 * flags, allocates one workspace and then loops. Each time, HpglReader finds the next two-letter
 * mnemonic, reads that command's parameters into the shared HpglContext, and the command's table
 * handler runs. A status of more runs the same command again on the next batch of parameters, done
 * moves on to the next mnemonic, and end stops after that last handler call. The text is read
 * forward, with single-character steps back.
 */
#include "plot/hpgl_reader.h"

#include "plot/hpgl_context.h"
#include "plot/hpgl_handlers.h"

#include <charconv>
#include <cfloat>
#include <memory>
#include <new>

namespace quelix {
namespace {

// Each kind has one reader method, chosen in read_parameters.
enum class ParameterKind { none, pairs, values, single, label, terminator };

// Reader statuses.
constexpr int kStatusDone = 0;
constexpr int kStatusEnd = -1;
// Returned when a batch fills up or a label piece stops at a blank, so the same command runs again
// on what follows.
constexpr int kStatusMore = -5;

struct Command {
    char first, second;
    ParameterKind kind;
    HpglHandler handler;
};

using enum ParameterKind;
// Several mnemonics share a handler: RA and RR draw as EA and ER, SG as SP, WG as EW, and IW, SL
// and VS are read and ignored.
constexpr Command kCommands[] = {
    {'A', 'A', pairs, hpgl::handle_aa},      {'A', 'R', pairs, hpgl::handle_ar},
    {'B', 'A', pairs, hpgl::handle_ba},      {'B', 'B', pairs, hpgl::handle_bb},
    {'B', 'C', pairs, hpgl::handle_bc},      {'B', 'D', pairs, hpgl::handle_bd},
    {'C', 'I', pairs, hpgl::handle_ci},      {'C', 'P', pairs, hpgl::handle_cp},
    {'C', 'S', single, hpgl::handle_cs},     {'D', 'F', none, hpgl::handle_df},
    {'D', 'I', pairs, hpgl::handle_di},      {'D', 'R', pairs, hpgl::handle_dr},
    {'D', 'T', terminator, hpgl::handle_dt}, {'E', 'A', pairs, hpgl::handle_ea},
    {'E', 'R', pairs, hpgl::handle_er},      {'E', 'W', pairs, hpgl::handle_ew},
    {'I', 'N', none, hpgl::handle_in},       {'I', 'P', pairs, hpgl::handle_ip},
    {'I', 'W', pairs, hpgl::handle_ignored}, {'L', 'B', label, hpgl::handle_lb},
    {'L', 'T', single, hpgl::handle_lt},     {'P', 'A', pairs, hpgl::handle_pa},
    {'P', 'D', pairs, hpgl::handle_pd},      {'P', 'R', pairs, hpgl::handle_pr},
    {'P', 'U', pairs, hpgl::handle_pu},      {'R', 'A', pairs, hpgl::handle_ea},
    {'R', 'O', pairs, hpgl::handle_ro},      {'R', 'R', pairs, hpgl::handle_er},
    {'S', 'C', pairs, hpgl::handle_sc},      {'S', 'G', pairs, hpgl::handle_sp},
    {'S', 'I', pairs, hpgl::handle_si},      {'S', 'L', pairs, hpgl::handle_ignored},
    {'S', 'P', pairs, hpgl::handle_sp},      {'S', 'R', pairs, hpgl::handle_sr},
    {'T', 'L', pairs, hpgl::handle_tl},      {'U', 'B', none, hpgl::handle_ub},
    {'U', 'C', values, hpgl::handle_uc},     {'V', 'S', pairs, hpgl::handle_ignored},
    {'W', 'G', pairs, hpgl::handle_ew},      {'X', 'T', none, hpgl::handle_xt},
    {'Y', 'T', none, hpgl::handle_yt},
};
// The index below stores i+1 in a uint8_t, so the table size is pinned here.
static_assert(std::size(kCommands) == 41);

// Mnemonic lookup by letter pair: index into kCommands plus one, 0 for none.
constexpr auto kCommandIndex = [] {
    std::array<std::array<uint8_t, 26>, 26> index{};
    // Each letter pair appears once in the table, so no entry overwrites another.
    for (std::size_t i = 0; i < std::size(kCommands); ++i)
        index[static_cast<std::size_t>(kCommands[i].first - 'A')][static_cast<std::size_t>(kCommands[i].second - 'A')] =
            static_cast<uint8_t>(i + 1);
    return index;
}();

const Command* find_command(unsigned char first, unsigned char second) {
    // Bytes outside A–Z, including the 0 end marker, match no command.
    if (first < 'A' || first > 'Z' || second < 'A' || second > 'Z') return nullptr;
    const uint8_t i = kCommandIndex[first - 'A'][second - 'A'];
    return i == 0 ? nullptr : &kCommands[i - 1];
}

// Bytes 97 and above drop by 32, so 'a' becomes 'A'; bytes past 'z' land outside A–Z and match
// nothing.
unsigned char fold(unsigned char c) { return c >= 97 ? static_cast<unsigned char>(c - 32) : c; }

bool is_number_char(char c) { return c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9'); }

// Sign, digits, optional point and fraction; anything else ends the number.
// Locale-free, and limited to the float range.
float number_value(const char* text, std::size_t length) {
    std::size_t i = 0;
    // A sign or point with no digits gives 0.
    const bool negative = length > 0 && text[0] == '-';
    if (length > 0 && (text[0] == '-' || text[0] == '+')) ++i;
    const std::size_t start = i;
    std::size_t digits = 0;
    bool whole_part = false;  // a non-zero digit before the point
    while (i < length && text[i] >= '0' && text[i] <= '9') {
        whole_part = whole_part || text[i] != '0';
        ++i, ++digits;
    }
    if (i < length && text[i] == '.') {
        ++i;
        while (i < length && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return 0;
    double value = 0;
    // from_chars reads the digits without the sign; if the value is out of range, a number with a
    // non-zero whole part becomes FLT_MAX and a tiny fraction becomes 0.
    if (std::from_chars(text + start, text + i, value).ec == std::errc::result_out_of_range)
        value = whole_part ? FLT_MAX : 0;
    // A 40-digit number fits in a double but is clamped to FLT_MAX here.
    if (value > FLT_MAX) value = FLT_MAX;
    return static_cast<float>(negative ? -value : value);
}

}  // namespace

class HpglReader {
public:
    HpglReader(std::string_view text, Host& host) : text_(text), host_(host) {}

    // Past the end it returns 0, which callers take as the end of the text; if no command has been
    // recognised by then, the corrupt-text message is shown once.
    char next_char() {
        if (position_ < text_.size()) return text_[position_++];
        if (!command_recognised_ && !corrupt_reported_) {
            corrupt_reported_ = true;
            host_.show_message(kHpglCorruptMessage);
        }
        return 0;
    }

    void unread_char() {
        if (position_ > 0) --position_;
    }

    // The sliding two-letter window; nullptr at the end of the text.
    const Command* read_command() {
        // Case is folded, so "pa" matches PA.
        unsigned char first = fold(static_cast<unsigned char>(next_char()));
        if (first == 0) return nullptr;
        for (;;) {
            const unsigned char second = fold(static_cast<unsigned char>(next_char()));
            if (const Command* command = find_command(first, second)) {
                command_recognised_ = true;
                return command;
            }
            // Unknown letters are skipped one at a time: in "XPA" the pair XP fails and the window
            // slides to PA.
            if (second == 0) return nullptr;
            first = second;
        }
    }

    int read_parameters(ParameterKind kind, HpglContext& c) {
        switch (kind) {
        case none: return kStatusDone;
        case pairs: return read_pairs(c);
        case values: return read_values(c);
        case single: return read_single(c);
        case label: return read_label(c);
        case terminator: return read_terminator(c);
        }
        return kStatusDone;
    }

    bool command_recognised() const { return command_recognised_; }

private:
    // One number token; returns its terminator, "," when another number
    // follows after blanks, or 0 at the end.
    char read_number(HpglContext& c, float& value) {
        char* token = c.work.token.data();
        std::fill_n(token, 10, '\0');
        char ch = next_char();
        while (ch == ' ' || ch == ',') ch = next_char();
        std::size_t length = 0;
        token[length++] = ch;
        while (is_number_char(token[length - 1]) && length < kMaxTokenText) token[length++] = next_char();
        // run leaves out that ending character unless the cap stopped the loop.
        const std::size_t run = is_number_char(token[length - 1]) ? length : length - 1;
        value = number_value(token, run);
        ch = token[length - 1];
        // Blanks after a number are skipped so the next non-blank decides: "10 20" reports ',' and
        // pushes the '2' back.
        if (ch == ' ')
            while (ch == ' ') ch = next_char();
        if (is_number_char(ch)) {
            unread_char();
            return ',';
        }
        return ch;
    }

    int read_pairs(HpglContext& c) {
        // Pair 0 is zeroed so a lone value leaves y at 0.
        c.pair(0) = {0, 0};
        int n = 0;
        bool end = false;
        for (;;) {
            float value = 0;
            const char t = read_number(c, value);
            ParameterPair& p = c.pair(n / 2);
            (n % 2 == 0 ? p.x : p.y) = value;
            ++n;
            end = t == 0;
            // Only complete pairs count: three values give count 1, with the third value in pair
            // 1's x.
            c.count = n / 2;
            // When a batch of 200 pairs fills, the status is more and the character that ended the
            // last number is not pushed back.
            if (t == ',' && n < 2 * kMaxPairsPerCall) continue;
            if (n < 2 * kMaxPairsPerCall) {
                // The ending character is pushed back so read_command sees it: in "PU0,0PD" the
                // 'P' is read again and PD is found.
                if (!end) unread_char();
                return end ? kStatusEnd : kStatusDone;
            }
            return end ? kStatusEnd : kStatusMore;
        }
    }

    int read_values(HpglContext& c) {
        int n = 0;
        bool end = false;
        char t = 0;
        do {
            float value = 0;
            t = read_number(c, value);
            c.pair(n).x = value;
            ++n;
            end = t == 0;
        } while (t >= 34 && t <= 58 && n < kMaxValuesPerCall);
        c.count = n - 1;
        if (n < kMaxValuesPerCall) {
            if (!end) unread_char();
            return end ? kStatusEnd : kStatusDone;
        }
        return end ? kStatusEnd : kStatusMore;
    }

    int read_single(HpglContext& c) {
        float value = 0;
        const char t = read_number(c, value);
        c.pair(0).x = value;
        // A zero counts as no value, so "LT0" and a bare "LT" both give count 0.
        c.count = value == 0 ? 0 : 1;
        if (t == 0) return kStatusEnd;
        unread_char();
        return kStatusDone;
    }

    // One piece: leading blanks, then text up to the next blank.
    int read_label(HpglContext& c) {
        char* token = c.work.token.data();
        std::size_t length = 0;
        bool text_seen = false;
        for (;;) {
            const char ch = next_char();
            token[length++] = ch;
            // A backspace counts as a blank when pieces are split.
            const bool blank = ch == ' ' || ch == '\b';
            if (ch == 0) {
                token[length] = 0;
                return kStatusEnd;
            }
            // A blank after text ends the piece and is pushed back to lead the next one, so "AB
            // CD" gives "AB" then " CD".
            if (blank && text_seen) {
                unread_char();
                token[length - 1] = 0;
                return kStatusMore;
            }
            // The terminator ends the label and is dropped from the piece.
            if (static_cast<unsigned char>(ch) == c.plot.label_terminator) {
                token[length - 1] = 0;
                return kStatusDone;
            }
            text_seen = text_seen || !blank;
            // A run without blanks is cut into kMaxTokenText-byte pieces; the buffer's spare bytes
            // hold the NUL.
            if (length == kMaxTokenText) {
                token[length] = 0;
                return kStatusMore;
            }
        }
    }

    int read_terminator(HpglContext& c) {
        char ch = next_char();
        while (ch == ' ') ch = next_char();
        // The character is stored for handle_dt and also left in the stream.
        if (ch == 0) return kStatusEnd;
        c.work.token[0] = ch;
        unread_char();
        return kStatusDone;
    }

    std::string_view text_;
    Host& host_;
    std::size_t position_ = 0;
    bool command_recognised_ = false;
    bool corrupt_reported_ = false;
};

char hpgl_next_char(HpglReader& reader) { return reader.next_char(); }

int hpgl_parse(std::string_view text, PlotState& plot, DrawContext& dc, Host& host, bool logo_enabled) {
    text = text.substr(0, text.find('\0'));  // a zero byte ends the text
    plot.off_page_point = false;
    plot.instrument_logo = false;
    plot.suppress_off_page = logo_enabled;
    // Finding the logo signature anywhere in the text turns on both the logo flag and off-page
    // suppression, whatever logo_enabled says.
    if (text.find(kInstrumentLogoSignature) != std::string_view::npos) plot.instrument_logo = plot.suppress_off_page = true;

    // A failed allocation shows a message and fails the parse instead of throwing.
    const std::unique_ptr<HpglWorkspace> work(new (std::nothrow) HpglWorkspace());
    if (!work) {
        host.show_message(kHpglOutOfMemoryMessage);
        return kHpglFailed;
    }
    HpglReader reader(text, host);
    plot.labels_off_page = false;
    HpglContext context{plot, dc, *work, 0, &reader};

    const Command* command = nullptr;
    int status = kStatusDone;
    // label_characters is reset only for a new mnemonic, so all pieces of one label share one
    // character budget.
    while (status != kStatusEnd) {
        if (status == kStatusDone) {
            command = reader.read_command();
            if (command == nullptr) break;
            context.label_characters = 0;
        }
        status = reader.read_parameters(command->kind, context);
        // The handler runs even when reading hit the end of the text, so a last command with no
        // terminator still takes effect.
        command->handler(context);
    }
    // Text with no recognised command fails, including empty text.
    return reader.command_recognised() ? kHpglOk : kHpglFailed;
}

}  // namespace quelix
