/*
 * Derives every identity string, feature flag, colour and timestamp of the simulated analyser from
 * one Model. A profile table per family supplies names, default firmware and screen colours, and
 * out-of-range families are read as family 0. The firmware text becomes a number that gates which
 * optional commands family 1 understands. Serial numbers and timestamps come from generators
 * seeded from Model::seed, so one seed always gives the same values.
 */
#include "engine/model.h"

#include "engine/random.h"

#include <cstdio>
#include <cstdlib>

namespace quelix::sim {

namespace {

struct FamilyProfile {
    const char* model_name;
    const char* extended_name;  // OEID's model name; empty without OEID
    const char* firmware;
    DisplayColours colours;
};

// Family 0 is any analyser whose identity the capture does not recognise.
constexpr std::array<FamilyProfile, kFamilyCount> kProfiles{{
    {"VN300A", "", "V1.40", {11, 34, 1, 23}},
    {"5862A", "", "V2.13", {11, 32, 2, 23}},
    {"KX8206", "", "V2.40", {9, 36, 1, 26}},
    {"KX8406", "KX8406B", "V3.1.4", {10, 37, 3, 24}},
}};

// The analyser's display palette, indexed by the colour numbers it reports.
constexpr std::array<Rgb, 48> kPalette{{
    {0, 0, 0},       {84, 84, 84},    {84, 84, 84},    {84, 84, 84},    {111, 66, 66},   {142, 35, 35},
    {165, 42, 42},   {188, 143, 143}, {255, 0, 127},   {204, 50, 50},   {255, 0, 0},     {255, 127, 0},
    {204, 127, 50},  {142, 107, 35},  {219, 147, 112}, {255, 127, 0},   {255, 127, 0},   {255, 127, 0},
    {255, 127, 0},   {159, 159, 95},  {153, 204, 50},  {147, 219, 112}, {143, 188, 143}, {50, 204, 50},
    {35, 142, 35},   {35, 142, 35},   {35, 142, 35},   {35, 142, 107},  {50, 204, 153},  {50, 204, 153},
    {112, 147, 219}, {112, 147, 219}, {35, 107, 142},  {95, 159, 159},  {50, 153, 204},  {35, 107, 142},
    {0, 127, 255},   {0, 0, 255},     {50, 50, 204},   {159, 95, 159},  {147, 112, 219}, {255, 0, 255},
    {255, 0, 255},   {255, 0, 255},   {176, 0, 255},   {142, 35, 107},  {204, 50, 153},  {0, 0, 0},
}};

// Falls back to family 0's profile for any family outside 0..3, so the lookup never indexes past
// the table.
const FamilyProfile& profile(const Model& model) {
    return kProfiles[static_cast<std::size_t>(valid_family(model.family) ? model.family : 0)];
}

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
    constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month is 1-based, so January is 1.
    return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

}  // namespace

bool valid_family(int family) { return family >= 0 && family < kFamilyCount; }

bool valid_firmware(const std::string& text) {
    // Firmware must be 1 to 15 printable characters with no space, comma or semicolon: identity
    // replies are comma-separated, and query results are separated by semicolons.
    if (text.empty() || text.size() > 15) return false;
    for (char c : text) {
        if (c <= ' ' || c == ',' || c == ';' || c > '~') return false;
    }
    return true;
}

std::string firmware_text(const Model& model) {
    return model.firmware.empty() ? std::string(profile(model).firmware) : model.firmware;
}

double firmware_number(const Model& model) {
    std::string text = firmware_text(model);
    std::size_t i = 0;
    while (i < text.size() && i < 3 && ((text[i] >= 'A' && text[i] <= 'Z') || (text[i] >= 'a' && text[i] <= 'z'))) ++i;
    const char* start = text.c_str() + i;
    char* end = nullptr;
    double value = std::strtod(start, &end);
    // A dotted version V3.1.4 counts as 3.14.
    if (end && *end == '.') value += std::strtod(end, nullptr) * 0.1;
    return value;
}

std::string model_name(const Model& model) { return profile(model).model_name; }

std::string serial_number(const Model& model) {
    // Uses its own generator, seeded from the model seed mixed with a constant, so the serial
    // stays fixed for a seed and is not shifted by other draws.
    Random random(model.seed ^ 0x5E41A1ULL);
    char text[16];
    // Always six digits, zero-padded: a draw of 4217 gives "004217".
    std::snprintf(text, sizeof text, "%06u", static_cast<unsigned>(random.below(1000000)));
    return text;
}

std::string identity_reply(const Model& model) {
    return model_name(model) + "," + serial_number(model) + "," + firmware_text(model);
}

std::string extended_identity_reply(const Model& model) {
    // On families with an empty extended name, the reply starts with a comma.
    return std::string(profile(model).extended_name) + "," + serial_number(model) + ",OPT 2 4 12," +
           firmware_text(model);
}

std::string report_model_name(const Model& model) {
    return model.family == 3 ? std::string(profile(model).extended_name) : model_name(model);
}

Features features(const Model& model) {
    Features f;
    double version = firmware_number(model);
    switch (model.family) {
    case 1:
        // Family 1 gains the colour queries and FMT1 from firmware 2.0, but OHDR only above 2.125,
        // so "V2.13" has it and "V2.12" does not. Family 0 and unknown families get no optional
        // commands.
        f.colour_queries = version >= 2.0;
        f.formatted_log = version >= 2.0;
        f.header_query = version > 2.125;
        break;
    case 2:
        f.colour_queries = f.formatted_log = f.header_query = true;
        break;
    case 3:
        f.colour_queries = f.formatted_log = f.header_query = true;
        f.extended_identity = f.alternate_bitmap = f.touchstone_output = f.header_switch = true;
        break;
    default:
        break;
    }
    return f;
}

DisplayColours display_colours(const Model& model) { return profile(model).colours; }

Rgb palette_colour(int number) {
    // Out-of-range numbers are clamped: -3 gives colour 0, and 60 gives colour 47.
    return kPalette[static_cast<std::size_t>(number < 0 ? 0 : number > 47 ? 47 : number)];
}

Timestamp timestamp(const Model& model) {
    Random random(model.seed ^ 0x7173ULL);
    Timestamp t;
    t.year = 2024;
    t.month = 1;
    t.day = 1;
    // Moves forward one day at a time, between 0 and 364 days, rolling over month ends through
    // days_in_month.
    for (int days = static_cast<int>(random.below(365)); days > 0; --days) {
        if (++t.day > days_in_month(t.year, t.month)) {
            t.day = 1;
            if (++t.month > 12) {
                t.month = 1;
                ++t.year;
            }
        }
    }
    // Hours run from 8 to 17, and minutes and seconds from 0 to 59. Each value is the next draw
    // from the same generator after the day count, so reordering these draws changes every
    // timestamp for a seed.
    t.hour = 8 + static_cast<int>(random.below(10));
    t.minute = static_cast<int>(random.below(60));
    t.second = static_cast<int>(random.below(60));
    return t;
}

}  // namespace quelix::sim
