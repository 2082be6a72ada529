/*
 * Builds the OSL service log text. entries seeds a Random from the model and draws 160 events from
 * a fixed table, with times that step back from the model's timestamp. service_log then prints
 * these entries oldest first, either as tab-separated lines or as pages of aligned columns, each
 * page under a heading.
 */
#include "engine/service_log.h"

#include "engine/random.h"
#include "engine/report_format.h"

#include <array>
#include <vector>

namespace quelix::sim {

namespace {

struct Event {
    char severity;  // I information, W warning, E error
    int code;
    const char* text;
    // The range is inclusive; a high of 0 marks a text without a number.
    int low, high;  // range of the number in the text
};

constexpr std::array<Event, 16> kEvents{{
    {'I', 1001, "POWER ON", 0, 0},
    {'I', 1002, "POWER OFF", 0, 0},
    {'I', 2101, "SELF TEST PASSED", 0, 0},
    {'I', 2102, "LO LEAKAGE TEST PASSED", 0, 0},
    {'I', 3001, "CALIBRATION SAVED: CAL SET %d", 1, 4},
    {'I', 3002, "CALIBRATION RECALLED: CAL SET %d", 1, 4},
    {'I', 3010, "FULL 2-PORT CALIBRATION COMPLETED", 0, 0},
    {'W', 4101, "SOURCE UNLEVELED AT %d MHz", 1000, 2999},
    {'W', 4102, "IF OVERLOAD ON PORT %d", 1, 2},
    {'W', 4201, "FAN SPEED LOW", 0, 0},
    {'I', 4301, "INTERNAL TEMPERATURE %d C", 35, 49},
    {'E', 5001, "PHASE LOCK LOST: YO LOOP", 0, 0},
    {'E', 5002, "RECEIVER CALIBRATION CONSTANTS CORRUPT, DEFAULTS LOADED", 0, 0},
    {'I', 6001, "INSTRUMENT STATE SAVED: REG %d", 1, 9},
    {'I', 6002, "GPIB ADDRESS SET TO %d", 16, 16},
    {'I', 7001, "FIRMWARE CHECKSUM OK", 0, 0},
}};

struct Entry {
    Timestamp when;
    const Event* event;
    int argument;
};

std::vector<Entry> entries(const Model& model) {
    // The seed comes from the model, so the same model gives the same log every time.
    Random random(model.seed ^ 0x10C0ULL);
    Timestamp t = timestamp(model);
    std::vector<Entry> out(static_cast<std::size_t>(kServiceLogEntries));
    // Walk back from "now" so the log ends at the time of the report.
    for (int i = kServiceLogEntries - 1; i >= 0; --i) {
        const Event& e = kEvents[random.below(kEvents.size())];
        // high - low + 1 is the count of values in the range, so the argument lies in low to high.
        int argument = e.low + static_cast<int>(random.below(static_cast<uint32_t>(e.high - e.low + 1)));
        t.second = static_cast<int>(random.below(60));
        out[static_cast<std::size_t>(i)] = {t, &e, argument};
        // Consecutive entries are 7 to 606 minutes apart.
        int minutes = 7 + static_cast<int>(random.below(600));
        t.minute -= minutes;
        // Borrows through hours, days and months, treating every month as 28 days long: 00:05
        // minus 10 minutes gives minute -5, which becomes 55 with the hour at 23 of the previous
        // day.
        while (t.minute < 0) {
            t.minute += 60;
            if (--t.hour < 0) {
                t.hour = 23;
                if (--t.day < 1) {
                    t.day = 28;
                    if (--t.month < 1) {
                        t.month = 12;
                        --t.year;
                    }
                }
            }
        }
    }
    return out;
}

std::string event_text(const Entry& e) {
    // The 6002 event has a range of 16 to 16, so it still goes through format and prints 16.
    return e.event->high == 0 ? std::string(e.event->text) : format(e.event->text, e.argument);
}

std::string heading(const Model& model, int page) {
    // The header line, then the page number and a blank line, then the column titles and rules,
    // each ending in CRLF.
    return format("SERVICE LOG      %s   SN %s   %s", report_model_name(model).c_str(), serial_number(model).c_str(),
                  firmware_text(model).c_str()) +
           format("                 PAGE %d\r\n\r\n", page) +
           "ENTRY   DATE         TIME       CODE     DESCRIPTION\r\n"
           "-----   ----------   --------   ------   ----------------------------------------\r\n";
}

}  // namespace

std::string service_log(const Model& model, bool formatted) {
    std::string out;
    std::vector<Entry> history = entries(model);
    int page = 1;
    for (std::size_t i = 0; i < history.size(); ++i) {
        const Entry& e = history[i];
        // For example "W4101", the severity letter followed by the code.
        std::string code = format("%c%d", e.event->severity, e.event->code);
        if (!formatted) {
            // Zero-padded entry number, then date, time, code and text, separated by tabs.
            out += format("%04zu\t%s\t%s\t%s\t", i + 1, report_date(e.when).c_str(), report_time(e.when).c_str(),
                          code.c_str()) +
                   event_text(e) + "\r\n";
            continue;
        }
        // A new page starts every 50 entries, with a form feed before every page but the first;
        // 160 entries fill pages of 50, 50, 50 and 10.
        if (i % kLogLinesPerPage == 0) {
            if (i > 0) out += '\f';
            out += heading(model, page++);
        }
        out += format("%-5zu   %s   %s   %-6s   ", i + 1, report_date(e.when).c_str(), report_time(e.when).c_str(),
                      code.c_str()) +
               event_text(e) + "\r\n";
    }
    // Only the formatted log ends with the entry count.
    if (formatted) out += format("\r\n%d ENTRIES\r\n", kServiceLogEntries);
    return out;
}

}  // namespace quelix::sim
