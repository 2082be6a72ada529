/*
 * Turns the simulator's command-line arguments into a ServerOptions value and holds the help text.
 * parse_server_options walks the arguments once: three switches set a flag, every other option
 * takes the next argument as its value, and numbers go through parse_number, which accepts only a
 * whole string inside a range. Values of repeated --fault options are joined into one list and
 * handed to parse_faults after every argument has been read. Other repeated options overwrite
 * earlier ones, and the first bad argument ends parsing with a message in error.
 */
#include "server/server_options.h"

#include <charconv>

namespace quelix::sim {

// Shown for --help. Its closing paragraph describes the line a caller can watch on standard output
// to learn the ports that were actually bound.
const char* const kUsage =
    "Usage: quelix-sim [options]\n"
    "A network analyser simulator for Quelix: serves the analyser's command\n"
    "protocol on a TCP port (and optionally UDP) until interrupted.\n"
    "\n"
    "  --host ADDR       IPv4 address to listen on (default 127.0.0.1)\n"
    "  --port N          TCP port; 0 picks a free one (default 0)\n"
    "  --udp-port N      also answer UDP datagrams on port N (0 picks one)\n"
    "  --family F        model family 0 to 3 (default 1)\n"
    "  --firmware V      firmware version text, e.g. V2.13 or V3.1.4\n"
    "  --points N        points per sweep, 2 to 10001 (default 201)\n"
    "  --seed S          seed of the simulated device (default 1)\n"
    "  --tune PCT        tune the filter PCT percent off the sweep's centre,\n"
    "                    -20 to 20 (default 0)\n"
    "  --screen WxH      screen size in pixels, 320x240 to 4096x4096\n"
    "                    (default 800x600 for family 3, else 640x480)\n"
    "  --fault LIST      comma-separated faults: no-greeting, bad-greeting,\n"
    "                    leading-zeros, byte-by-byte, split-header,\n"
    "                    text-before-block, delay=MS, stall, truncate,\n"
    "                    close-mid-reply, indefinite-block, zero-length-block,\n"
    "                    two-lines, crlf; for the GPIB adapter: adapter-slow,\n"
    "                    adapter-drop-last, adapter-auto, adapter-stray\n"
    "  --log FILE        append every received command line to FILE\n"
    "  --vxi11           also serve VXI-11 (core and abort channels), registered\n"
    "                    with the system portmapper (rpcbind must run)\n"
    "  --adapter         also serve a \"++ command\" GPIB adapter in front of the\n"
    "                    same analyser, on a TCP port and on a pseudo-terminal\n"
    "  --adapter-port N  the adapter's TCP port; 0 picks a free one (default 0)\n"
    "  --help            show this text\n"
    "\n"
    "Prints \"listening tcp=<port> udp=<port or ->\" once it accepts connections,\n"
    "followed by \" vxi11=<core port>\" with --vxi11 and\n"
    "\" adapter=<port> pty=<device>\" with --adapter.\n";

namespace {

// Width must lie in 320..4096 and height in 240..4096; both sides share the same upper bound.
constexpr int kMinScreenWidth = 320;
constexpr int kMinScreenHeight = 240;
constexpr int kMaxScreenSide = 4096;
// The filter stays within the sweep.
constexpr double kMaxTunePercent = 20.0;

// Succeeds only when the whole text is one number of type T within [low, high]. On any failure
// value is left untouched, so a rejected option keeps its default.
template <typename T>
bool parse_number(const std::string& text, T low, T high, T& value) {
    T parsed{};
    // from_chars accepts no leading spaces and no leading plus sign, so " 80" and "+80" are both
    // rejected.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // The end check rejects trailing text such as "80x". A port of "70000" parses as a number but
    // fails the 65535 bound.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || parsed < low || parsed > high) {
        return false;
    }
    value = parsed;
    return true;
}

// "WIDTHxHEIGHT" within the sizes the screen layout fits.
bool parse_screen_size(const std::string& text, Model& model) {
    // Splits at the first lowercase 'x': "800x600" gives width 800 and height 600, while "800X600"
    // or "800" fails.
    const std::size_t x = text.find('x');
    if (x == std::string::npos) return false;
    // The && skips the height once the width fails. Either failure makes the caller reject the
    // whole command line.
    return parse_number(text.substr(0, x), kMinScreenWidth, kMaxScreenSide, model.screen_width) &&
           parse_number(text.substr(x + 1), kMinScreenHeight, kMaxScreenSide, model.screen_height);
}

}  // namespace

// Returns nullopt with a message in error at the first bad argument; nothing after it is examined.
std::optional<ServerOptions> parse_server_options(const std::vector<std::string>& args, std::string& error) {
    ServerOptions options;
    std::string fault_list;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        // These switches take no value, so they are handled before a value is fetched.
        if (name == "--help" || name == "-h") {
            options.help = true;
            continue;
        }
        if (name == "--vxi11") {
            options.vxi11 = true;
            continue;
        }
        if (name == "--adapter") {
            options.adapter = true;
            continue;
        }
        // An option in last position has no value. Names starting with "--" are reported as
        // missing a value; anything else, such as a stray "foo", is reported as unknown.
        if (i + 1 >= args.size()) {
            error = name.rfind("--", 0) == 0 ? "option " + name + " needs a value" : "unknown argument " + name;
            return std::nullopt;
        }
        // The next argument is consumed even if it looks like an option, so "--port --udp-port"
        // fails as a bad port value.
        const std::string& value = args[++i];
        bool ok = true;
        if (name == "--host") {
            options.host = value;
        } else if (name == "--port") {
            ok = parse_number(value, 0, 65535, options.tcp_port);
        } else if (name == "--adapter-port") {
            ok = parse_number(value, 0, 65535, options.adapter_port);
        } else if (name == "--udp-port") {
            // Any accepted number turns UDP on, because the default of -1 lies outside this range.
            ok = parse_number(value, 0, 65535, options.udp_port);
        } else if (name == "--family") {
            // Families are numbered from 0, so the highest accepted is kFamilyCount - 1.
            ok = parse_number(value, 0, kFamilyCount - 1, options.model.family);
        } else if (name == "--firmware") {
            ok = valid_firmware(value);
            options.model.firmware = value;
        } else if (name == "--points") {
            ok = parse_number(value, kMinPoints, kMaxPoints, options.model.points);
        } else if (name == "--seed") {
            // The type is spelled out because the literal 0 and UINT64_MAX would deduce different
            // types for T.
            ok = parse_number<uint64_t>(value, 0, UINT64_MAX, options.model.seed);
        } else if (name == "--tune") {
            // Parsed as a double bounded by ±20, so "-20" and "12.5" pass and "20.5" fails.
            ok = parse_number(value, -kMaxTunePercent, kMaxTunePercent, options.model.tune_percent);
        } else if (name == "--screen") {
            ok = parse_screen_size(value, options.model);
        } else if (name == "--fault") {
            // Each value gets a leading comma, so "--fault stall --fault crlf" builds
            // ",stall,crlf" for parse_faults.
            fault_list += "," + value;
        } else if (name == "--log") {
            options.log_path = value;
        } else {
            error = "unknown option " + name;
            return std::nullopt;
        }
        if (!ok) {
            error = "bad value for " + name + ": " + value;
            return std::nullopt;
        }
    }
    // Runs even when no --fault was given, with an empty list. Any error from it is passed through
    // in error.
    std::optional<Faults> faults = parse_faults(fault_list, error);
    if (!faults) return std::nullopt;
    options.faults = *faults;
    return options;
}

}  // namespace quelix::sim
