// The simulated analyser: which model family it belongs to, what it calls
// itself, how its screen is coloured and how its channels are set up. Every
// reply the engine builds is derived from one Model, so a seed fixes them all.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace quelix::sim {

inline constexpr int kMinPoints = 2;
inline constexpr int kMaxPoints = 10001;
inline constexpr int kFamilyCount = 4;

struct Model {
    int family = 1;            // 0 unknown make, 1 "58" series, 2 "KX820", 3 "KX840"
    std::string firmware;      // e.g. "V2.13"; empty gives the family's own
    int points = 201;          // N, points per sweep
    uint64_t seed = 1;
    bool corrected = true;     // a calibration is applied (CON? answers 1)
    double start_hz = 1.0e9;
    double stop_hz = 3.0e9;
    double tune_percent = 0.0;  // the filter's centre off the sweep's centre
    double impedance_ohms = 50.0;
    // S-parameter shown on channels 1 to 4 and each channel's reference delay.
    std::array<int, 4> channel_parameter{11, 21, 12, 22};
    std::array<double, 4> channel_delay_s{0.0, 0.0, 0.0, 0.0};
    int display_mode = 2;      // D14 makes it 4 (four channels)
    bool headers_on = false;   // tabular headers of family 3 (HD1 / HD0)
    // Screen size in pixels; 0 gives the family's own (800 x 600 or 640 x 480).
    int screen_width = 0;
    int screen_height = 0;
};

// Display element colours as numbers of the analyser's 48-colour palette.
struct DisplayColours {
    int data = 0;
    int menu = 0;
    int layout = 0;
    int graticule = 0;
};

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

// What the family and firmware let the analyser understand.
struct Features {
    bool colour_queries = false;   // DATCOL? MNUCOL? LAYCOL? GRTCOL?
    bool header_query = false;     // OHDR
    bool formatted_log = false;    // FMT1
    bool extended_identity = false;  // OEID
    bool alternate_bitmap = false;   // OBMPA
    bool touchstone_output = false;  // OS2P
    bool header_switch = false;      // HDX? HD0 HD1
};

// A fixed "now" for dated reports, drawn from the seed.
struct Timestamp {
    int year = 2024, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

bool valid_family(int family);
bool valid_firmware(const std::string& text);

std::string firmware_text(const Model& model);
// The firmware as a number the way the analyser compares it: "V2.13" 2.13,
// "V3.1.4" 3.14.
double firmware_number(const Model& model);
std::string model_name(const Model& model);
// The name on reports: OEID's on family 3, else OID's.
std::string report_model_name(const Model& model);
std::string serial_number(const Model& model);
std::string identity_reply(const Model& model);           // OID
std::string extended_identity_reply(const Model& model);  // OEID
Features features(const Model& model);
DisplayColours display_colours(const Model& model);
Rgb palette_colour(int number);
Timestamp timestamp(const Model& model);

}  // namespace quelix::sim
