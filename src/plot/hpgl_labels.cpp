// Handlers of the label, character size and direction and symbol commands.
// Labels are drawn with the bitmap font, one piece (leading blanks and one
// word) per call.
#include "gfx/bitmap_font.h"
#include "plot/hpgl_handlers.h"
#include "plot/plot_transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace quelix::hpgl {
namespace {

constexpr float kDegreesPerRadian = 57.29579f;
constexpr float kPi = 3.141592f;
// Character sizes are kept in inches; this factor turns them into plotter units.
constexpr float kUnitsPerInch = 900;
constexpr float kCellFactor = 1.5f;
// A piece starting with this is held back and joined to the next piece.
constexpr std::string_view kContinuationPiece = "  0)";
constexpr std::size_t kContinuedTextMax = 7;

// Direction 0 with rotation 90 gives angle 0, and with rotation 0 gives −90.
int32_t text_angle(const PlotState& p) { return p.direction + p.rotation - 90; }

// Moves a point by a along the text and b across it, in character grid units.
void move_in_cells(const PlotState& p, float& x, float& y, float a, float b) {
    // a counts quarters of the character width and b counts eighths of its height; the resulting
    // step is then turned by the text angle.
    float dx = p.char_width * kUnitsPerInch * 0.25f * a;
    const float dy = p.char_height * kUnitsPerInch * 0.125f * b;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A zero run is nudged so atan never sees 0/0.
    if (dx == 0) dx = 0.000001f;
    float angle = std::atan(dy / dx) + static_cast<float>(text_angle(p)) / kDegreesPerRadian;
    // atan only covers −90 to 90 degrees, so a backward step adds half a turn.
    if (a < 0) angle += kPi;
    x += length * std::cos(angle);
    y += length * std::sin(angle);
}

int32_t direction_angle(int64_t run, int64_t rise) {
    // A vertical run gives ±90. Otherwise a leftward run adds 180 to atan's result, so run −2 with
    // rise 0 gives 180.
    if (run == 0) return rise > 0 ? 90 : -90;
    const float degrees = std::atan(static_cast<float>(rise) / static_cast<float>(run)) * kDegreesPerRadian;
    return static_cast<int32_t>(degrees) + (run < 0 ? 180 : 0);
}

void draw_label_piece(HpglContext& c, int32_t x, int32_t y, std::string text) {
    const PlotState& p = c.plot;
    const int32_t w = truncate_coordinate(p.char_width * kCellFactor * kUnitsPerInch);
    const int32_t h = truncate_coordinate(p.char_height * kCellFactor * kUnitsPerInch);
    float cx = static_cast<float>(x), cy = static_cast<float>(y);
    // The start point is shifted 11.52 eighths of the character height across the text before
    // drawing.
    move_in_cells(p, cx, cy, 0, 11.52f);
    int32_t xi = truncate_coordinate(cx), yi = truncate_coordinate(cy);
    if (text.empty()) return;
    if (text[0] == '|' && p.char_set == 2) {
        text[0] = static_cast<char>(kDegreeGlyph);
        // Back one cell along the text, in either orientation.
        if (text_angle(p) == 0) xi -= w;
        else yi += w;
    }
    // However long a label or however often it backs up, it draws no more
    // characters than fit along a line across the page.
    const std::size_t budget = label_character_budget(w, p.page_width, p.page_height);
    // Characters already drawn by earlier pieces of the same command come out of the budget,
    // clamped so the difference cannot wrap: a budget of 80 with 85 drawn leaves 0.
    const std::size_t limit = budget - std::min(budget, c.label_characters);
    // Plotter y grows upward, so it is turned into a page row counted from the top.
    c.label_characters += draw_bitmap_text_on_page(c.dc, xi, p.page_height - yi, w, h, text, text_angle(p), p.font_ink,
                                                   {0, 0, p.page_width, p.page_height}, limit);
}

void advance_pen(PlotState& p, float sx, float sy, std::size_t cells) {
    p.pen_x += static_cast<float>(cells) * sx;
    p.pen_y += static_cast<float>(cells) * sy;
}

}  // namespace

void handle_si(HpglContext& c) {
    PlotState& p = c.plot;
    p.relative_size = false;
    if (c.count > 0) {
        // SI takes centimetres and stores inches.
        p.char_width = c.pair(0).x / 2.54f;
        p.char_height = c.pair(0).y / 2.54f;
    } else {
        p.char_width = 0.0736f;
        p.char_height = 0.105f;
    }
}

void handle_sr(HpglContext& c) {
    PlotState& p = c.plot;
    p.relative_size = true;
    // SR takes percentages of the P1–P2 span. With P2−P1 = 9000 in x and no values, the width is
    // 9000 × 0.0075 / 900 = 0.075.
    const float w_percent = c.count > 0 ? c.pair(0).x / 100 : 0.0075f;
    const float h_percent = c.count > 0 ? c.pair(0).y / 100 : 0.015f;
    p.char_width = static_cast<float>(p.p2_x - p.p1_x) * w_percent / kUnitsPerInch;
    p.char_height = static_cast<float>(p.p2_y - p.p1_y) * h_percent / kUnitsPerInch;
}

void handle_di(HpglContext& c) {
    c.plot.direction =
        c.count > 0 ? direction_angle(truncate_coordinate(c.pair(0).x), truncate_coordinate(c.pair(0).y)) : 0;
}

void handle_dr(HpglContext& c) {
    PlotState& p = c.plot;
    if (c.count == 0) {
        p.direction = 0;
        return;
    }
    // DR's run and rise are shares of the P1–P2 span, so each is scaled by its side, in 64 bits,
    // before the angle is taken.
    p.direction = direction_angle(int64_t{truncate_coordinate(c.pair(0).x)} * (p.p2_x - p.p1_x),
                                  int64_t{truncate_coordinate(c.pair(0).y)} * (p.p2_y - p.p1_y));
}

// Any RO value but exactly 90 means 0.
void handle_ro(HpglContext& c) { c.plot.rotation = c.pair(0).x == 90 ? 90 : 0; }

void handle_cs(HpglContext& c) { c.plot.char_set = c.count == 1 ? truncate_coordinate(c.pair(0).x) : 0; }

void handle_dt(HpglContext& c) {
    const char t = c.work.token[0];
    // A ';' after DT restores kEtx instead of making ';' the terminator.
    c.plot.label_terminator = t == ';' ? kEtx : static_cast<uint8_t>(t);
}

void handle_cp(HpglContext& c) {
    PlotState& p = c.plot;
    // CP counts in cells: 6 quarter-widths make one 1.5-width cell, and 16 eighths make two
    // character heights.
    if (c.count == 0) c.pair(0) = {0, -2 * p.char_height};
    move_in_cells(p, p.pen_x, p.pen_y, 6 * c.pair(0).x, 16 * c.pair(0).y);
}

void handle_lb(HpglContext& c) {
    PlotState& p = c.plot;
    // Only this piece is dropped: the flag is cleared, so later pieces of the same label draw.
    if (p.off_page_point && p.suppress_off_page) {
        p.off_page_point = false;
        return;
    }
    const float length = p.char_width * kCellFactor * kUnitsPerInch;
    const float t = static_cast<float>(text_angle(p)) / kDegreesPerRadian;
    const float sx = length * std::cos(t), sy = length * std::sin(t);
    // The reader leaves a NUL-terminated piece in the token buffer.
    const std::string_view piece(c.work.token.data());

    if (piece.starts_with(kContinuationPiece)) {
        p.label_saved_x = p.pen_x;
        p.label_saved_y = p.pen_y;
        p.label_pending = true;
        return;
    }
    if (p.label_pending) {
        // The piece after "  0)" goes in front of the "0)" held back.
        p.pen_x = p.label_saved_x;
        p.pen_y = p.label_saved_y;
        p.label_saved_x = p.label_saved_y = 0;
        p.label_pending = false;
        // The held "0)" is appended and the result cut to kContinuedTextMax characters, so piece
        // "A" gives "A0)".
        const std::string text = (std::string(piece) + "0)").substr(0, kContinuedTextMax);
        // The pen position and pending state are restored even when nothing is drawn.
        if (p.labels_off_page) return;
        draw_label_piece(c, truncate_coordinate(p.pen_x), truncate_coordinate(p.pen_y), text);
        advance_pen(p, sx, sy, text.size());
        return;
    }

    // A piece made only of blanks advances the pen by all of them and draws nothing.
    std::size_t skip = piece.find_first_not_of(' ');
    if (skip == std::string_view::npos) skip = piece.size();
    int64_t blanks = static_cast<int64_t>(skip);
    // A backspace right after the blanks cancels one blank's advance, so two blanks and a
    // backspace move the pen one cell.
    if (skip < piece.size() && piece[skip] == '\b') {
        ++skip;
        --blanks;  // a backspace steps back over the previous character
    }
    if (blanks != 0) {
        p.pen_x += static_cast<float>(blanks) * sx;
        p.pen_y += static_cast<float>(blanks) * sy;
    }
    std::string_view rest = piece.substr(skip);
    const std::size_t cells = rest.size();
    // Trailing blanks are not drawn but still count in cells, so the pen moves past them.
    rest = rest.substr(0, rest.find_last_not_of(' ') + 1);
    if (rest.empty() || p.labels_off_page) return;
    draw_label_piece(c, truncate_coordinate(p.pen_x), truncate_coordinate(p.pen_y), std::string(rest));
    advance_pen(p, sx, sy, cells);
}

void handle_uc(HpglContext& c) {
    PlotState& p = c.plot;
    const int32_t values = c.count;
    if (values != 0) {
        const float v1 = c.pair(1).x;
        // The second value selects an offset for the start: 4 shifts only text whose angle is not
        // 0, and 1.9 shifts across the text, or back and across when the angle is not 0.
        if (v1 == 4 && text_angle(p) != 0) move_in_cells(p, p.pen_x, p.pen_y, 0.8f, 1.6f);
        if (v1 == 1.9f) {
            if (text_angle(p) == 0) move_in_cells(p, p.pen_x, p.pen_y, 0, 2.4f);
            else move_in_cells(p, p.pen_x, p.pen_y, -2.4f, 0.8f);
        }
        float wx = p.pen_x, wy = p.pen_y;
        bool drawing = false;
        for (int32_t i = 0; i < values;) {
            const float v = c.pair(i).x;
            // Values above 98 put the pen down and values below −98 lift it; any other value
            // starts an x, y step in grid units.
            if (v > 98) {
                drawing = true;
                ++i;
            } else if (v < -98) {
                drawing = false;
                ++i;
            } else {
                if (drawing) c.dc.move_to(device_point(p, wx, wy));
                move_in_cells(p, wx, wy, v, c.pair(i + 1).x);
                if (drawing) c.dc.line_to(device_point(p, wx, wy));
                i += 2;
            }
        }
    }
    // After the symbol the pen moves 16 quarter-widths, four character widths, along the text.
    move_in_cells(p, p.pen_x, p.pen_y, 16, 0);
}

}  // namespace quelix::hpgl
