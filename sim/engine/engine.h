// The analyser's command interpreter. It takes one command line at a time
// (the text before its line feed; several commands may share a line,
// separated by ";") and answers the way the analyser does: query results on
// one line, separated by ";", and data as definite-length blocks. Commands
// it does not know, or that its family and firmware lack, get no reply.
#pragma once

#include "engine/model.h"
#include "engine/reply.h"
#include "engine/screen.h"
#include "engine/two_port.h"

#include <string>
#include <string_view>
#include <vector>

namespace quelix::sim {

class Engine {
public:
    explicit Engine(Model model);

    // The replies to one command line, in order.
    std::vector<Reply> respond(std::string_view line);
    // The same in their normal wire form.
    std::vector<uint8_t> handle_line(std::string_view line) { return wire_bytes(respond(line)); }

    // Every command line received, as received.
    const std::vector<std::string>& received_lines() const { return received_; }
    const Model& model() const { return model_; }
    const TwoPort& device() const { return device_; }

    struct Output;

private:
    struct Command;
    static const Command* find_command(std::string_view name);
    void execute(std::string_view command, Output& out);

    void identity(std::string_view, Output& out);
    void extended_identity(std::string_view, Output& out);
    void display_colour(std::string_view command, Output& out);
    void select_scheme(std::string_view command, Output& out);
    void bitmap(std::string_view command, Output& out);
    void plot(std::string_view, Output& out);
    void select_channel(std::string_view command, Output& out);
    void channel_parameter(std::string_view, Output& out);
    void channel_delay(std::string_view, Output& out);
    void impedance(std::string_view, Output& out);
    void point_count(std::string_view, Output& out);
    void correction(std::string_view, Output& out);
    void display_mode(std::string_view, Output& out);
    void four_channels(std::string_view, Output& out);
    void data_format(std::string_view command, Output& out);
    void byte_order(std::string_view command, Output& out);
    void trace_data(std::string_view command, Output& out);
    void frequency_list(std::string_view, Output& out);
    void tabular_data(std::string_view, Output& out);
    void page_header(std::string_view, Output& out);
    void header_state(std::string_view, Output& out);
    void select_headers(std::string_view command, Output&);
    void log(std::string_view, Output& out);
    void select_log_format(std::string_view command, Output&);
    void two_port_file(std::string_view, Output& out);
    void accept(std::string_view, Output&) {}
    std::vector<uint8_t> number_block(const std::vector<double>& values) const;

    Model model_;
    TwoPort device_;
    Features features_;
    BitmapScheme scheme_ = BitmapScheme::colour_on_white;
    int channel_ = 1;
    bool binary_ = false;         // FMB; FMA answers in ASCII
    bool little_endian_ = false;  // LSB; MSB is the power-on order
    bool formatted_log_ = false;  // FMT1
    std::vector<std::string> received_;
};

}  // namespace quelix::sim
