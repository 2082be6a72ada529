/*
 * Answers the simulated analyser's command lines. respond splits a line at semicolons, trims and
 * uppercases each piece, and execute looks the piece up in a fixed table; entries that need a
 * Features member run only if the model has that feature. Unmatched five-character pieces starting
 * "OS" go to trace_data. Each handler either adds a field, and flush joins pending fields with ";"
 * into one text reply, or adds a block, which first flushes the pending fields and then becomes a
 * reply of its own. Setting commands change members such as scheme_, channel_, binary_,
 * little_endian_, formatted_log_ and parts of model_, which later queries read, in the same line
 * or in later ones.
 */
#include "engine/engine.h"

#include "engine/hpgl_plot.h"
#include "engine/report_format.h"
#include "engine/service_log.h"
#include "engine/tabular_text.h"
#include "engine/touchstone.h"

#include <algorithm>
#include <bit>

namespace quelix::sim {

// Collects the replies of one line: query results join one reply line, a
// block ends it.
struct Engine::Output {
    std::vector<Reply> replies;
    std::vector<std::string> fields;

    void field(std::string text) { fields.push_back(std::move(text)); }
    // Flushing first keeps replies in command order: "OID;OHGL" gives the identity text, then the
    // plot block.
    void block(std::vector<uint8_t> data) {
        flush();
        replies.push_back({Reply::Kind::block, {}, std::move(data)});
    }
    void flush() {
        if (fields.empty()) return;
        Reply line;
        // Example: fields "1" and "0" become the reply "1;0".
        for (std::size_t i = 0; i < fields.size(); ++i) line.text += (i ? ";" : "") + fields[i];
        replies.push_back(std::move(line));
        fields.clear();
    }
};

struct Engine::Command {
    const char* name;
    // A pointer to a bool member of Features, tested against features_ in execute.
    bool Features::*needs;  // null: every analyser knows it
    void (Engine::*run)(std::string_view, Output&);
};

namespace {

std::string upper_trimmed(std::string_view text) {
    // Only space, tab and CR are trimmed, at both ends, and only ASCII letters are raised: "
    // oid\r" becomes "OID".
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return out;
}

}  // namespace

const Engine::Command* Engine::find_command(std::string_view name) {
    // The search is linear and needs an exact match on the trimmed, uppercased text; names that
    // share a handler are told apart inside the handler, which reads the command again.
    static const Command kCommands[] = {
        {"OID", nullptr, &Engine::identity},
        {"*IDN?", nullptr, &Engine::identity},
        {"OEID", &Features::extended_identity, &Engine::extended_identity},
        {"DATCOL?", &Features::colour_queries, &Engine::display_colour},
        {"MNUCOL?", &Features::colour_queries, &Engine::display_colour},
        {"LAYCOL?", &Features::colour_queries, &Engine::display_colour},
        {"GRTCOL?", &Features::colour_queries, &Engine::display_colour},
        {"BMPC", nullptr, &Engine::select_scheme},
        {"BMPT", nullptr, &Engine::select_scheme},
        {"BMPB", nullptr, &Engine::select_scheme},
        {"OBMP", nullptr, &Engine::bitmap},
        {"OBMPA", &Features::alternate_bitmap, &Engine::bitmap},
        {"OHGL", nullptr, &Engine::plot},
        {"CH1", nullptr, &Engine::select_channel},
        {"CH2", nullptr, &Engine::select_channel},
        {"CH3", nullptr, &Engine::select_channel},
        {"CH4", nullptr, &Engine::select_channel},
        {"SXX?", nullptr, &Engine::channel_parameter},
        {"RDT?", nullptr, &Engine::channel_delay},
        {"BBZ?", nullptr, &Engine::impedance},
        {"ONP", nullptr, &Engine::point_count},
        {"CON?", nullptr, &Engine::correction},
        {"DSP?", nullptr, &Engine::display_mode},
        {"D14", nullptr, &Engine::four_channels},
        {"FMA", nullptr, &Engine::data_format},
        {"FMB", nullptr, &Engine::data_format},
        {"LSB", nullptr, &Engine::byte_order},
        {"MSB", nullptr, &Engine::byte_order},
        {"OFV", nullptr, &Engine::frequency_list},
        {"ODAT", nullptr, &Engine::tabular_data},
        {"OHDR", &Features::header_query, &Engine::page_header},
        {"HDX?", &Features::header_switch, &Engine::header_state},
        {"HD0", &Features::header_switch, &Engine::select_headers},
        {"HD1", &Features::header_switch, &Engine::select_headers},
        {"OSL", nullptr, &Engine::log},
        {"FMT0", &Features::formatted_log, &Engine::select_log_format},
        {"FMT1", &Features::formatted_log, &Engine::select_log_format},
        {"OS2P", &Features::touchstone_output, &Engine::two_port_file},
        {"*CLS", nullptr, &Engine::accept},
        {"HLD", nullptr, &Engine::accept},
        {"TRS", nullptr, &Engine::accept},
        {"WFS", nullptr, &Engine::accept},
        {"CTN", nullptr, &Engine::accept},
    };
    for (const Command& c : kCommands) {
        if (name == c.name) return &c;
    }
    return nullptr;
}

// Features are worked out once, here, so later changes to model_ by commands such as D14 or HD1 do
// not change which commands are accepted.
Engine::Engine(Model model) : model_(std::move(model)), device_(model_), features_(features(model_)) {}

std::vector<Reply> Engine::respond(std::string_view line) {
    // Each line is recorded before parsing, even an empty one.
    received_.emplace_back(line);
    Output out;
    while (true) {
        std::size_t semicolon = line.find(';');
        std::string command = upper_trimmed(line.substr(0, semicolon));
        // Empty pieces, as in "OID;;", are skipped.
        if (!command.empty()) execute(command, out);
        if (semicolon == std::string_view::npos) break;
        line.remove_prefix(semicolon + 1);
    }
    // The final flush turns fields still pending at the end of the line into a reply.
    out.flush();
    return std::move(out.replies);
}

void Engine::execute(std::string_view command, Output& out) {
    const Command* c = find_command(command);
    // An unknown command, or a known one the model lacks the feature for, gives no reply at all
    // unless the "OS" fallback takes it.
    if (c != nullptr && (c->needs == nullptr || features_.*(c->needs))) {
        (this->*(c->run))(command, out);
    } else if (command.size() == 5 && command.substr(0, 2) == "OS") {
        trace_data(command, out);
    }
}

void Engine::identity(std::string_view, Output& out) { out.field(identity_reply(model_)); }

void Engine::extended_identity(std::string_view, Output& out) { out.field(extended_identity_reply(model_)); }

void Engine::display_colour(std::string_view command, Output& out) {
    DisplayColours c = display_colours(model_);
    // Any command that is not DATCOL?, MNUCOL? or LAYCOL? gets the graticule colour; in the table
    // only GRTCOL? reaches that case.
    int number = command == "DATCOL?" ? c.data : command == "MNUCOL?" ? c.menu : command == "LAYCOL?" ? c.layout : c.graticule;
    out.field(std::to_string(number));
}

void Engine::select_scheme(std::string_view command, Output&) {
    // BMPC, like any other name, selects colour on white.
    scheme_ = command == "BMPT" ? BitmapScheme::true_colour
              : command == "BMPB" ? BitmapScheme::black_on_white
                                  : BitmapScheme::colour_on_white;
}

void Engine::bitmap(std::string_view command, Output& out) {
    out.block(screen_bitmap(model_, device_, scheme_, command == "OBMPA" ? ScreenArea::without_menu : ScreenArea::whole));
}

void Engine::plot(std::string_view, Output& out) { out.block(to_bytes(hpgl_plot(model_, device_))); }

// The table holds only CH1 to CH4, so this sets 1 to 4; "CH3" gives 3.
void Engine::select_channel(std::string_view command, Output&) { channel_ = command[2] - '0'; }

void Engine::channel_parameter(std::string_view, Output& out) {
    // The channel number is 1-based, so channel 1 reads element 0.
    out.field(std::to_string(model_.channel_parameter[static_cast<std::size_t>(channel_ - 1)]));
}

void Engine::channel_delay(std::string_view, Output& out) {
    out.field(query_number(model_.channel_delay_s[static_cast<std::size_t>(channel_ - 1)]));
}

void Engine::impedance(std::string_view, Output& out) { out.field(query_number(model_.impedance_ohms)); }

// The point count is the length of the device's frequency list.
void Engine::point_count(std::string_view, Output& out) { out.field(std::to_string(device_.frequencies().size())); }

void Engine::correction(std::string_view, Output& out) { out.field(model_.corrected ? "1" : "0"); }

void Engine::display_mode(std::string_view, Output& out) { out.field(std::to_string(model_.display_mode)); }

// After D14, DSP? reports 4.
void Engine::four_channels(std::string_view, Output&) { model_.display_mode = 4; }

void Engine::data_format(std::string_view command, Output&) { binary_ = command == "FMB"; }

void Engine::byte_order(std::string_view command, Output&) { little_endian_ = command == "LSB"; }

// "OS<parameter><C|R>": one trace, corrected or raw. Corrected data exist
// only while a calibration is applied.
void Engine::trace_data(std::string_view command, Output& out) {
    // Example: "OS21C" gives parameter 21, corrected; parameter_index decides which numbers are
    // accepted, and a fifth character other than C or R is refused.
    int parameter = (command[2] - '0') * 10 + (command[3] - '0');
    bool corrected = command[4] == 'C';
    if (parameter_index(parameter) < 0 || (command[4] != 'C' && command[4] != 'R')) return;
    // Asking for corrected data while no calibration is applied gives no reply.
    if (corrected && !model_.corrected) return;
    std::vector<double> values;
    // Each complex point gives two values, real then imaginary, so N points become 2N numbers.
    for (const Complex& point : device_.trace(parameter, corrected)) {
        values.push_back(point.real());
        values.push_back(point.imag());
    }
    out.block(number_block(values));
}

void Engine::frequency_list(std::string_view, Output& out) { out.block(number_block(device_.frequencies())); }

// Older families always print their headers; family 3 switches them.
void Engine::tabular_data(std::string_view, Output& out) {
    // Family 3 follows headers_on; every other family gets headers.
    out.block(to_bytes(tabular_text(model_, device_, model_.family != 3 || model_.headers_on)));
}

void Engine::page_header(std::string_view, Output& out) { out.block(to_bytes(page_header_text(model_, device_))); }

void Engine::header_state(std::string_view, Output& out) { out.field(model_.headers_on ? "1" : "0"); }

// HD1 turns headers on; HD0 turns them off.
void Engine::select_headers(std::string_view command, Output&) { model_.headers_on = command == "HD1"; }

void Engine::log(std::string_view, Output& out) { out.block(to_bytes(service_log(model_, formatted_log_))); }

void Engine::select_log_format(std::string_view command, Output&) { formatted_log_ = command == "FMT1"; }

void Engine::two_port_file(std::string_view, Output& out) { out.block(to_bytes(touchstone(model_, device_))); }

// FMB: 8-byte IEEE 754 doubles in the selected byte order; FMA: the values
// as text, separated by commas.
std::vector<uint8_t> Engine::number_block(const std::vector<double>& values) const {
    std::vector<uint8_t> data;
    if (!binary_) {
        std::string text;
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0) text += ',';
            text += format("%.9E", values[i]);
        }
        return to_bytes(text);
    }
    // Binary output takes exactly 8 bytes per value.
    data.reserve(values.size() * 8);
    for (double value : values) {
        auto bits = std::bit_cast<uint64_t>(value);
        for (int i = 0; i < 8; ++i) {
            // Byte i takes bits 8i upward in LSB order, and the most significant byte comes first
            // in MSB order: 1.0 (bits 0x3FF0000000000000) goes out as 3F F0 00 00 00 00 00 00 with
            // MSB and in reverse with LSB.
            int shift = little_endian_ ? 8 * i : 8 * (7 - i);
            data.push_back(static_cast<uint8_t>(bits >> shift));
        }
    }
    return data;
}

}  // namespace quelix::sim
