/*
 * Turns a comma-separated fault list into a Faults value. Each item either names one boolean flag,
 * matched exactly through a table of member pointers, or sets delay_ms through a "delay=" item;
 * parse_faults walks the list and stops at the first item apply rejects.
 */
#include "engine/faults.h"

#include <charconv>

namespace quelix::sim {

namespace {

struct FaultFlag {
    const char* name;
    // A pointer to member, so one table entry can set its flag on any Faults instance.
    bool Faults::*flag;
};

constexpr FaultFlag kFlags[] = {
    {"no-greeting", &Faults::no_greeting},
    {"bad-greeting", &Faults::bad_greeting},
    {"leading-zeros", &Faults::leading_zeros},
    {"byte-by-byte", &Faults::byte_by_byte},
    {"split-header", &Faults::split_header},
    {"text-before-block", &Faults::text_before_block},
    {"stall", &Faults::stall},
    {"truncate", &Faults::truncate},
    {"close-mid-reply", &Faults::close_mid_reply},
    {"indefinite-block", &Faults::indefinite_block},
    {"zero-length-block", &Faults::zero_length_block},
    {"two-lines", &Faults::two_lines},
    {"crlf", &Faults::crlf},
    {"adapter-slow", &Faults::adapter_slow},
    {"adapter-drop-last", &Faults::adapter_drop_last},
    {"adapter-auto", &Faults::adapter_auto},
    {"adapter-stray", &Faults::adapter_stray},
};

constexpr std::string_view kDelay = "delay=";

bool apply(std::string_view item, Faults& faults) {
    for (const FaultFlag& f : kFlags) {
        if (item == f.name) {
            faults.*(f.flag) = true;
            return true;
        }
    }
    if (item.substr(0, kDelay.size()) != kDelay) return false;
    std::string_view digits = item.substr(kDelay.size());
    int ms = -1;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), ms);
    // The whole rest must be decimal digits from 0 to kMaxDelayMs: "delay=200" gives 200, while
    // "delay=", "delay=20ms", "delay=-5" and "delay=60001" are rejected. If delay appears twice,
    // the last value wins.
    if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty() || ms < 0 || ms > kMaxDelayMs) {
        return false;
    }
    faults.delay_ms = ms;
    return true;
}

}  // namespace

std::optional<Faults> parse_faults(std::string_view list, std::string& error) {
    Faults faults;
    while (!list.empty()) {
        std::size_t comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        // Empty items, as in "crlf,,stall" or a trailing comma, are skipped; an empty list yields
        // all defaults.
        if (!item.empty() && !apply(item, faults)) {
            error = "unknown fault \"" + std::string(item) + "\"";
            return std::nullopt;
        }
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return faults;
}

}  // namespace quelix::sim
