/*
 * Emulates a "++" command GPIB adapter in front of a simulated analyser Session. receive unescapes
 * ESC-prefixed bytes and cuts lines at CR or LF. end_line sends lines that begin with two plain
 * "+" to command, and sends other lines, with the ending chosen by eos_, to the Session.
 * to_analyser packs each batch of the Session's actions into one Message on the output_ queue,
 * which read_message empties one message at a time on "++read", or completely after each line in
 * auto-read mode. The Faults copied at construction add stray bytes on connect, a pause before
 * each command and the loss of the last byte of long reads.
 */
#include "engine/adapter_emulation.h"

namespace quelix::sim {

namespace {

// ESC makes the next byte literal, so CR, LF, ESC and "+" can travel inside data.
constexpr uint8_t kEscape = 0x1b;
// Indexed by eos_: 0 appends CR LF, 1 CR, 2 LF, 3 nothing.
constexpr const char* kEndings[] = {"\r\n", "\r", "\n", ""};

}  // namespace

AdapterEmulation::AdapterEmulation(Engine& engine, const Faults& faults, Session::LineObserver on_line)
    : engine_(engine),
      faults_(faults),
      on_line_(std::move(on_line)),
      analyser_(std::make_unique<Session>(engine_, faults_, on_line_)),
      auto_read_(faults.adapter_auto) {}

std::vector<Action> AdapterEmulation::connected() const {
    // Without the stray-bytes fault a new client receives nothing.
    if (!faults_.adapter_stray) return {};
    return {{Action::Kind::send, to_bytes(kAdapterStrayBytes), 0}};
}

std::vector<Action> AdapterEmulation::receive(std::span<const uint8_t> bytes) {
    std::vector<Action> out;
    for (const uint8_t b : bytes) {
        if (escaped_) {
            escaped_ = false;
            // The escape flag lasts for one byte only.
            line_.push_back(static_cast<char>(b));  // an escaped "+" ends the count of plain ones
            continue;
        }
        if (b == kEscape) {
            escaped_ = true;
        } else if (b == '\r' || b == '\n') {
            end_line(out);
        } else {
            // Counts a "+" only while every byte so far has been a plain "+": "++ver" gives 2,
            // while "a++" and ESC "+" "+" give 0.
            if (b == '+' && plain_pluses_ == line_.size()) ++plain_pluses_;
            line_.push_back(static_cast<char>(b));
            // A line over the limit is dropped entirely; the bytes up to the next CR or LF then
            // start a new line.
            if (line_.size() > kMaxLineLength) {
                line_.clear();
                plain_pluses_ = 0;
            }
        }
    }
    return out;
}

void AdapterEmulation::end_line(std::vector<Action>& out) {
    const std::string line = std::move(line_);
    const bool is_command = plain_pluses_ >= 2;
    line_.clear();
    plain_pluses_ = 0;
    // An empty line, such as the LF after a CR, is ignored, so CR LF ends only one line.
    if (line.empty()) return;
    if (is_command) {
        command(line, out);
        return;
    }
    // Example: with eos_ 0, "OID" reaches the analyser as "OID\r\n".
    to_analyser(line + kEndings[eos_]);
    if (auto_read_) {
        while (!output_.empty()) read_message(out);
    }
}

void AdapterEmulation::command(const std::string& line, std::vector<Action>& out) {
    commands_.push_back(line);
    if (on_line_) on_line_(line);
    if (faults_.adapter_slow) out.push_back({Action::Kind::pause, {}, kAdapterSlowMs});
    const std::size_t blank = line.find(' ');
    // The name skips the leading "++": "++eos 2" gives name "eos" and value "2"; a line with no
    // blank has an empty value.
    const std::string name = line.substr(2, blank == std::string::npos ? std::string::npos : blank - 2);
    const std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (name == "ver") {
        out.push_back({Action::Kind::send, to_bytes(std::string(kAdapterVersion) + "\r\n"), 0});
    } else if (name == "auto") {
        // Any value but "1", including none, turns auto-read off.
        auto_read_ = value == "1";
    } else if (name == "eos" && value.size() == 1 && value[0] >= '0' && value[0] <= '3') {
        // Values other than a single digit 0 to 3 leave eos_ unchanged.
        eos_ = value[0] - '0';
    } else if (name == "read") {
        read_message(out);
    } else if (name == "clr") {
        // Selected device clear: the analyser drops its output and any
        // half-received command.
        output_.clear();
        // A fresh Session loses any partial line the old one was holding.
        analyser_ = std::make_unique<Session>(engine_, faults_, on_line_);
    }
    // Every other command (mode, addr, eoi, read_tmo_ms, savecfg ...) needs
    // nothing from a simulated bus.
}

void AdapterEmulation::to_analyser(const std::string& data) {
    const std::vector<Action> actions = analyser_->receive(to_bytes(data));
    // When the Session gives no actions, such as for an unfinished line or a command without a
    // reply, nothing is queued, so a later "++read" does not find an empty message for it.
    if (actions.empty()) return;
    Message message;
    for (const Action& action : actions) {
        // Actions after a close or stall are dropped; the message is still queued with whatever
        // came before.
        if (action.kind == Action::Kind::close || action.kind == Action::Kind::stall) {
            // The analyser stops talking inside its reply.
            message.complete = false;
            break;
        }
        message.actions.push_back(action);
    }
    output_.push_back(std::move(message));
}

void AdapterEmulation::read_message(std::vector<Action>& out) {
    // Nothing to read: the adapter's read ends at its timeout, empty.
    if (output_.empty()) return;
    Message message = std::move(output_.front());
    output_.pop_front();
    // Example with adapter_drop_last: a message of 100 bytes in total loses the last byte of its
    // last non-empty action and goes out as 99 bytes; a 64-byte message is left whole.
    std::size_t total = 0;
    for (const Action& action : message.actions) total += action.bytes.size();
    if (faults_.adapter_drop_last && total > kAdapterLongRead) {
        for (auto it = message.actions.rbegin(); it != message.actions.rend(); ++it) {
            if (!it->bytes.empty()) {
                it->bytes.pop_back();
                break;
            }
        }
    }
    out.insert(out.end(), message.actions.begin(), message.actions.end());
}

}  // namespace quelix::sim
