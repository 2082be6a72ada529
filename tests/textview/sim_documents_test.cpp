// The formatter and the export on what the simulated analyser sends: tabular
// data of every family, its Touchstone text and both service log forms.
#include "core/headless_host.h"
#include "program/program_state.h"
#include "engine/service_log.h"
#include "engine/tabular_text.h"
#include "engine/touchstone.h"
#include "text_view_support.h"
#include "textview/report_formatter.h"
#include "textview/text_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace quelix {
namespace {

using Lines = std::vector<std::string>;

Lines split_crlf(std::string_view text) {
    Lines lines;
    while (!text.empty()) {
        const std::size_t end = text.find("\r\n");
        EXPECT_NE(end, std::string_view::npos) << "every exported line ends with CR LF";
        if (end == std::string_view::npos) break;
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(end + 2);
    }
    return lines;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A data row: blanks (or one tab), then a number (a point number, or the
// power of a power sweep).
bool is_data_row(std::string_view line) {
    std::size_t first = line.find_first_not_of(" \t");
    if (first != std::string_view::npos && line[first] == '-') ++first;
    return first < line.size() && is_digit(line[first]);
}

int count_data_rows(const Lines& lines) {
    int rows = 0;
    for (const std::string& line : lines) rows += is_data_row(line) ? 1 : 0;
    return rows;
}

// The cells of an exported row.
Lines cells_of(const std::string& row) {
    Lines cells;
    std::size_t start = 0;
    for (std::size_t tab = row.find('\t'); tab != std::string::npos; tab = row.find('\t', start)) {
        cells.push_back(row.substr(start, tab - start));
        start = tab + 1;
    }
    cells.push_back(row.substr(start));
    return cells;
}

Lines source_lines(const std::string& text) {
    Lines lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

struct Document {
    Document(uint16_t type, int family, const std::string& text) {
        state.settings.capture_type = type;
        state.identity.model_family = static_cast<uint16_t>(family);
        state.text_view.clear();
        format_text_document(text_context(state), test::as_bytes(text));
    }
    Lines view() const { return test::view_lines(state.text_view); }
    Lines exported(uint16_t format) {
        host.clipboard_texts.clear();
        const int32_t length = export_text(text_context(state), nullptr, format, state.settings.capture_type);
        EXPECT_EQ(host.clipboard_texts.size(), 1u);
        EXPECT_EQ(length, static_cast<int32_t>(host.clipboard_texts.at(0).size()));
        return split_crlf(host.clipboard_texts.at(0));
    }
    HeadlessHost host;
    ProgramState state{host};
};

sim::Model model_of(int family) {
    sim::Model model;
    model.family = family;
    model.headers_on = true;
    return model;
}

TEST(SimDocuments, TabularDataOfEveryFamily) {
    for (int family = 0; family < sim::kFamilyCount; ++family) {
        SCOPED_TRACE("family " + std::to_string(family));
        const sim::Model model = model_of(family);
        const std::string text = sim::tabular_text(model, sim::TwoPort(model), true);
        Document doc(kCaptureTabular, family, text);
        const Lines view = doc.view();
        ASSERT_FALSE(view.empty());

        // Family 3 names itself on the line after the "##3" marker.
        const std::string second = source_lines(text).at(1);
        const std::string title = family == 3 ? second.substr(0, second.find(' ')) : "590 NETWORK ANALYZER";
        EXPECT_EQ(view[0], "VNA:  " + title);
        int page_numbers = 0;
        for (const std::string& line : view) {
            EXPECT_LE(line.size(), 199u);
            EXPECT_EQ(line.find("Page"), std::string::npos) << line;
            EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
            page_numbers += line.find("PAGE 1") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(page_numbers, 1);
        // Repeated page headers are hidden, the data rows all stay.
        const int rows = count_data_rows(source_lines(text));
        ASSERT_GT(rows, 100);
        EXPECT_EQ(count_data_rows(view), rows);

        const Lines rows_out = doc.exported(kCopyExcel);
        EXPECT_EQ(count_data_rows(rows_out), rows);
        int rewritten = 0;
        int unit_cells = 0;
        std::size_t section_cells = 0;  // of the first data row under the current column titles
        for (const std::string& line : rows_out) {
            EXPECT_TRUE(is_data_row(line) || line.starts_with("PNT\t") || line.starts_with("#\t") ||
                        (family == 3 && line.starts_with("POWER\t")))
                << line;
            if (!is_data_row(line)) {
                section_cells = 0;
                continue;
            }
            // The point number (or power) in the first cell, every row of a
            // section as wide as the first: a spreadsheet gets straight columns.
            const std::size_t cells = cells_of(line).size();
            EXPECT_NE(line[0], '\t') << line;
            if (section_cells == 0) section_cells = cells;
            EXPECT_EQ(cells, section_cells) << line;
            unit_cells += line.find("\tmm") != std::string::npos || line.find("\tns") != std::string::npos ? 1 : 0;
            rewritten += line.find("e+0") != std::string::npos || line.find("e-0") != std::string::npos ? 1 : 0;
        }
        // Families before 3 get distances in cm and times in ns as plain
        // numbers; family 3 keeps the analyser's units.
        if (family == 3) {
            EXPECT_EQ(rewritten, 0);
            EXPECT_GT(unit_cells, 100);
        } else {
            EXPECT_GT(rewritten, 100);
            EXPECT_EQ(unit_cells, 0);
        }
        // The plain text is the view's non-empty lines.
        Lines shown;
        for (const std::string& line : view) {
            if (!line.empty()) shown.push_back(line);
        }
        EXPECT_EQ(doc.exported(kCopyText), shown);
    }
}

TEST(SimDocuments, TouchstoneText) {
    const sim::Model model = model_of(3);
    Document doc(kCaptureS2p, 3, sim::touchstone(model, sim::TwoPort(model)));
    const Lines view = doc.view();
    int dates = 0;
    for (const std::string& line : view) {
        if (!line.starts_with("! DATE ")) continue;
        ++dates;
        ASSERT_EQ(line.size(), 70u);
        EXPECT_TRUE(line.ends_with(std::string(10, ' ') + "PAGE 1")) << line;
    }
    EXPECT_EQ(dates, 1);
    EXPECT_EQ(count_data_rows(view), model.points);

    const Lines rows = doc.exported(kCopyExcel);
    ASSERT_EQ(rows.size(), view.size());
    int heads = 0;
    for (const std::string& line : rows) {
        if (line.starts_with("! \tFREQ\t")) ++heads;
        if (is_data_row(line)) {
            // An empty first cell, then frequency and four magnitude/angle pairs.
            EXPECT_EQ(line[0], '\t') << line;
            EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 9) << line;
        }
    }
    EXPECT_EQ(heads, 1);
}

TEST(SimDocuments, ServiceLogsBothForms) {
    // An entry row: number, date, time, code and text.
    const auto is_entry = [](std::string_view line) {
        return is_data_row(line) && line.find('/') != std::string_view::npos;
    };
    for (bool formatted : {false, true}) {
        SCOPED_TRACE(formatted ? "formatted" : "unformatted");
        const sim::Model model = model_of(2);
        Document doc(kCaptureServiceLog, 2, sim::service_log(model, formatted));
        const Lines view = doc.view();
        EXPECT_EQ(std::count_if(view.begin(), view.end(), is_entry), sim::kServiceLogEntries);
        for (const std::string& line : view) {
            EXPECT_EQ(line.find('\t'), std::string::npos) << "tabs are expanded";
            EXPECT_EQ(line.find('\f'), std::string::npos);
        }
        const Lines rows = doc.exported(kCopyExcel);
        EXPECT_EQ(rows.size(), view.size());
        EXPECT_EQ(std::count_if(rows.begin(), rows.end(), is_entry), sim::kServiceLogEntries);
        for (const std::string& line : rows) {
            EXPECT_EQ(line.find("  "), std::string::npos) << line;
            if (is_entry(line)) {
                // Number, date, time and code in the first four cells, the
                // words of the text after them.
                const Lines cells = cells_of(line);
                ASSERT_GE(cells.size(), 5u) << line;
                EXPECT_TRUE(!cells[0].empty() && is_digit(cells[0][0])) << line;
                EXPECT_EQ(cells[1].size(), 10u) << line;
                EXPECT_EQ(cells[1][2], '/') << line;
                EXPECT_EQ(cells[2].size(), 8u) << line;
                EXPECT_EQ(cells[2][2], ':') << line;
                EXPECT_TRUE(cells[3].starts_with('I') || cells[3].starts_with('W') || cells[3].starts_with('E')) << line;
            }
        }
    }
}

}  // namespace
}  // namespace quelix
