// The display as the window shows it, painted once into an image and reused
// while nothing it is drawn from changes: a repaint of a plot of many long
// traces is then one copy instead of a replay of every record.
#pragma once

#include "display/frame_recording.h"
#include "gfx/draw_types.h"

#include <QColor>
#include <QImage>

#include <cstdint>
#include <vector>

namespace quelix {

struct DisplayView;

class DisplayPicture {
public:
    // The client area (view.client_width x client_height, in device
    // independent pixels at `pixel_ratio`) on `background` with the display
    // painted by paint_display: bitmaps shrunk to fit are averaged, and each
    // line segment is drawn once per pen (PainterContext::set_screen_lines).
    const QImage& paint(const DisplayView& view, bool fit_to_window, Colour frame_colour, QColor background,
                        double pixel_ratio);

private:
    // Everything paint_display reads besides the metafile's bytes.
    struct Inputs {
        int32_t frame_width, frame_height, view_width, view_height;
        int32_t h_scroll, v_scroll, client_width, client_height;
        bool fit_to_window;
        Colour frame_colour;
        QRgb background;
        double pixel_ratio;
        bool operator==(const Inputs&) const = default;
    };

    Inputs inputs_{};
    std::vector<uint8_t> metafile_;  // the bytes the image shows
    QImage image_;
    FrameRecording recording_;  // how metafile_ played into its frame
};

}  // namespace quelix
