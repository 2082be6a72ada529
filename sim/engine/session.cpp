/*
 * Keeps one client conversation: receive collects bytes into pending_ across calls, so a line
 * split over several receives is joined, and it answers each line ending in a line feed. answer
 * sends the line to the engine, and frame turns each reply into send, pause, close or stall
 * actions, applying the configured faults. The transport carries out the returned actions in
 * order.
 */
#include "engine/session.h"

#include <algorithm>

namespace quelix::sim {

namespace {

// Byte by byte, each byte becomes its own send action.
void send(std::vector<Action>& actions, std::vector<uint8_t> bytes, bool byte_by_byte) {
    if (!byte_by_byte) {
        actions.push_back({Action::Kind::send, std::move(bytes), 0});
        return;
    }
    for (uint8_t b : bytes) actions.push_back({Action::Kind::send, {b}, 0});
}

void append(std::vector<uint8_t>& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

}  // namespace

Session::Session(Engine& engine, const Faults& faults, LineObserver on_line, Framing framing)
    : engine_(engine), faults_(faults), on_line_(std::move(on_line)), framing_(framing) {}

std::vector<Action> Session::greeting() const {
    // With no greeting, the first bytes the client sees are a reply.
    if (faults_.no_greeting) return {};
    std::vector<uint8_t> bytes = to_bytes(faults_.bad_greeting ? kBadGreeting : kGreeting);
    append(bytes, line_end());
    return {{Action::Kind::send, std::move(bytes), 0}};
}

std::vector<Action> Session::receive(std::span<const uint8_t> bytes) {
    std::vector<Action> actions;
    for (uint8_t b : bytes) {
        if (b == '\n') {
            if (!discarding_) {
                std::string_view line = pending_;
                // Drops one trailing CR, so lines ending in CRLF and in LF are answered alike.
                if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
                answer(line, actions);
            }
            pending_.clear();
            // A line feed ends any discarding, so the next line is handled normally.
            discarding_ = false;
        } else if (!discarding_) {
            pending_.push_back(static_cast<char>(b));
            // An over-long line is dropped, and so is everything up to its line feed; it gets no
            // answer.
            if (pending_.size() > kMaxLineLength) {
                pending_.clear();
                discarding_ = true;
            }
        }
    }
    return actions;
}

void Session::answer(std::string_view line, std::vector<Action>& actions) {
    if (on_line_) on_line_(line);
    for (const Reply& reply : engine_.respond(line)) {
        // Once a close or stall is queued, even by an earlier line in the same receive, no further
        // replies are framed.
        bool ended = !actions.empty() && (actions.back().kind == Action::Kind::close ||
                                          actions.back().kind == Action::Kind::stall);
        if (ended) return;
        frame(reply, actions);
    }
}

void Session::frame(const Reply& reply, std::vector<Action>& actions) const {
    const bool block = reply.kind == Reply::Kind::block;
    // The stall fault sends nothing at all for a block reply.
    if (block && faults_.stall) return;
    if (faults_.delay_ms > 0) actions.push_back({Action::Kind::pause, {}, faults_.delay_ms});

    std::vector<uint8_t> head;  // everything up to and including "#"
    // Zero bytes go before the reply text, or before the block.
    if (faults_.leading_zeros) head.assign(kLeadingZeros, 0);
    if (!block) {
        append(head, reply.text);
        append(head, line_end());
        if (faults_.two_lines) {
            append(head, kSecondLine);
            append(head, line_end());
        }
        send(actions, std::move(head), faults_.byte_by_byte);
        return;
    }

    if (faults_.text_before_block) append(head, kTextBeforeBlock);
    head.push_back('#');
    std::vector<uint8_t> rest;  // length digits, data and line end
    std::size_t data_bytes = reply.data.size();
    if (faults_.zero_length_block) {
        // The header then reads "#10", a length of zero, and the data is left out.
        append(rest, "10");
        data_bytes = 0;
    } else if (faults_.indefinite_block) {
        // The header then reads "#0", which is followed by all the data and the line end.
        append(rest, "0");
    } else {
        // Drops the "#", which is already in head.
        append(rest, block_header(reply.data.size()).substr(1));
    }
    // header_end is the offset at which the data starts within all.
    std::size_t header_end = head.size() + rest.size();
    rest.insert(rest.end(), reply.data.begin(), reply.data.begin() + static_cast<std::ptrdiff_t>(data_bytes));
    const bool separate_end = framing_ == Framing::datagram;
    // On a stream the line end rides in the same send; datagram framing sends it separately at the
    // end.
    if (!separate_end) append(rest, line_end());

    std::vector<uint8_t> all = head;
    all.insert(all.end(), rest.begin(), rest.end());
    Action::Kind ending = Action::Kind::send;
    if (faults_.truncate || faults_.close_mid_reply) {
        // Half of the data arrives; then silence, or the connection drops.
        all.resize(header_end + data_bytes / 2);
        ending = faults_.truncate ? Action::Kind::stall : Action::Kind::close;
    }
    if (faults_.split_header) {
        // The first send ends at "#"; the length digits and everything after follow the pause.
        std::vector<uint8_t> second(all.begin() + static_cast<std::ptrdiff_t>(head.size()), all.end());
        all.resize(head.size());
        send(actions, std::move(all), faults_.byte_by_byte);
        actions.push_back({Action::Kind::pause, {}, kSplitPauseMs});
        send(actions, std::move(second), faults_.byte_by_byte);
    } else {
        send(actions, std::move(all), faults_.byte_by_byte);
    }
    // After a cut reply only the stall or close follows, never the separate line end.
    if (ending != Action::Kind::send) {
        actions.push_back({ending, {}, 0});
    } else if (separate_end) {
        send(actions, to_bytes(line_end()), faults_.byte_by_byte);
    }
}

}  // namespace quelix::sim
