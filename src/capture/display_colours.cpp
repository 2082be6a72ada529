/*
 * Reads the analyser's four display colours with one query and gives them to pens 2 to 5 of the
 * plot, after setting pen 1 to palette colour 0.
 */
#include "capture/display_colours.h"

#include "capture/reply_fields.h"
#include "core/host.h"
#include "link/command_io.h"
#include "link/link_messages.h"
#include "plot/pen_colours.h"

namespace quelix {

namespace {

constexpr std::size_t kColourReplySize = 255;
constexpr int kPlainPen = 1;
constexpr int kFirstDisplayPen = 2;  // pens 2 to 5: data, menu, layout, graticule

}  // namespace

std::array<uint32_t, kDisplayColourCount> display_colour_numbers(std::string_view reply) {
    const ReplyFields fields = split_reply_fields(reply);
    std::array<uint32_t, kDisplayColourCount> numbers{};
    for (std::size_t i = 0; i < kDisplayColourCount; ++i) {
        // Fields 1 to 4 are taken in the order of the query: data, menu, layout, graticule.
        numbers[i] = static_cast<uint32_t>(reply_integer(reply_field(fields, i + 1)));
    }
    return numbers;
}

uint16_t query_display_colours(LinkContext& ctx, const AnalyserIdentity& identity, PlotState& plot) {
    // Done before the capability check, so pen 1 is set even for analysers that are never asked.
    set_instrument_pen(plot.pen_colours, kPlainPen, 0);
    if (identity.use_colour_queries != 1) return 0;
    const uint16_t address = ctx.settings.gpib_address;
    if (const uint16_t status = send_command(ctx, address, kDisplayColourQuery); status != 0) return status;
    std::array<char, kColourReplySize> reply{};
    const int32_t count = read_reply_line(ctx, address, reply);
    if (count < 0) return 1;
    // An empty line also counts as failure and is reported here with the query's text.
    if (count == 0) {
        report_link_failure(ctx, empty_reply_text(kDisplayColourQuery));
        return 1;
    }
    const auto numbers = display_colour_numbers(std::string_view(reply.data(), static_cast<std::size_t>(count)));
    for (std::size_t i = 0; i < kDisplayColourCount; ++i) {
        set_instrument_pen(plot.pen_colours, kFirstDisplayPen + static_cast<int>(i), numbers[i]);
    }
    return 0;
}

}  // namespace quelix
