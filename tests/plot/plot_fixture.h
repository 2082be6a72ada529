// Runs HPGL text the way the plot pipeline does, onto a recording context.
#pragma once

#include "core/headless_host.h"
#include "program/program_state.h"
#include "gfx/painter_context.h"
#include "display/display_play.h"
#include "plot/hpgl_reader.h"
#include "plot/plot_drawing.h"
#include "support/recording_context.h"

#include <QImage>
#include <QPainter>

#include <string_view>

namespace quelix::test {

struct PlotRun {
    HeadlessHost host;
    PlotState plot;
    RecordingContext dc;
    int result = -1;

    // Resets the state as a new plot page does (DF included), then parses.
    explicit PlotRun(std::string_view text, bool logo_enabled = false) {
        reset_plot_state(plot);
        set_plot_defaults(plot);
        plot.drawing_pen = dc.create_pen(PenStyle::solid, 1, kBlack);
        dc.calls.clear();
        result = hpgl_parse(text, plot, dc, host, logo_enabled);
    }
};

// The display metafile on a white image of width x height pixels.
inline QImage render_display(const DisplayView& view, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    PainterContext dc(painter);
    play_display_on_white(view, dc, {width, height});
    return image;
}

}  // namespace quelix::test
