// The HPGL plotter state and the pen colour table. One PlotState lives in
// ProgramState; the plot pipeline resets it before every plot, except the
// pen colours, which follow the colour scheme and the analyser's colours.
#pragma once

#include "gfx/draw_types.h"

#include <array>
#include <cstdint>

namespace quelix {

inline constexpr int kPenCount = 44;
using PenColourTable = std::array<Colour, kPenCount>;

// The 44 pens as the program starts: 0-8 scheme pens, 10-43 trace pens.
extern const PenColourTable kInitialPenColours;

// Plotter units: the landscape page and the default P1 and P2.
inline constexpr int32_t kPlotterWidth = 10500;
inline constexpr int32_t kPlotterHeight = 7758;
inline constexpr int32_t kDefaultP1X = 250, kDefaultP1Y = 279;
inline constexpr int32_t kDefaultP2X = 10250, kDefaultP2Y = 7479;
inline constexpr uint8_t kEtx = 3;

struct PlotState {
    float pen_x = 0, pen_y = 0;  // drawing units, y up
    bool pen_up = true;
    bool relative_mode = false;
    int32_t p1_x = kDefaultP1X, p1_y = kDefaultP1Y, p2_x = kDefaultP2X, p2_y = kDefaultP2Y;
    bool scaling_on = false;
    // SC limits; they start as P1..P2 so that an SC with one pair keeps a
    // one-to-one Y scale.
    float sc_xmin = kDefaultP1X, sc_xmax = kDefaultP2X, sc_ymin = kDefaultP1Y, sc_ymax = kDefaultP2Y;
    float scale_x = 1, scale_y = 1, offset_x = 0, offset_y = 0, user_x_low = 0, user_x_high = kPlotterWidth;
    float char_width = 0.0735f, char_height = 0.106f;  // inches
    bool relative_size = true;
    int32_t direction = 0;
    int32_t rotation = 0;
    int32_t char_set = 0;
    float tick_plus = 0.5f, tick_minus = 0.5f;
    uint8_t label_terminator = kEtx;
    bool off_page_point = false;
    bool suppress_off_page = false;
    bool instrument_logo = false;
    bool labels_off_page = false;
    int32_t pen_number = 0;
    Colour pen_colour = kBlack;
    PenStyle line_style = PenStyle::solid;
    int32_t page_height = 10500;
    int32_t page_width = 7750;  // the frame: labels draw only what falls on it
    float label_saved_x = 0, label_saved_y = 0;
    bool label_pending = false;

    // The drawing pen selected in the metafile, and the bitmap font's ink.
    ObjectId drawing_pen = 0;
    Colour font_ink = kBlack;

    // Not reset per plot.
    PenColourTable pen_colours = kInitialPenColours;
};

}  // namespace quelix
