/*
 * Keeps the painted client area in one image. paint collects everything paint_display reads into
 * Inputs and returns the cached image when those inputs and the metafile bytes match the last
 * call. Changed bytes make the frame recording forget before the image is repainted.
 */
#include "display/display_picture.h"

#include "gfx/painter_context.h"
#include "display/display_metafile.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quelix {

const QImage& DisplayPicture::paint(const DisplayView& view, bool fit_to_window, Colour frame_colour,
                                    QColor background, double pixel_ratio) {
    const Inputs inputs{view.frame_width,   view.frame_height,
                        view.view_width,    view.view_height,
                        view.h_scroll,      view.v_scroll,
                        view.client_width,  view.client_height,
                        fit_to_window,      frame_colour,
                        background.rgb(),   pixel_ratio};
    // The bytes are compared in full on every call.
    const bool same_metafile = view.metafile == metafile_;
    if (inputs == inputs_ && same_metafile && !image_.isNull()) return image_;
    if (!same_metafile) recording_.forget();

    // The size is in device pixels and at least 1 x 1. For example, 800 at ratio 1.25 gives 1000,
    // and setDevicePixelRatio lets painting stay in independent units.
    const int width = std::max(1, static_cast<int>(std::ceil(view.client_width * pixel_ratio)));
    const int height = std::max(1, static_cast<int>(std::ceil(view.client_height * pixel_ratio)));
    image_ = QImage(width, height, QImage::Format_RGB32);
    image_.setDevicePixelRatio(pixel_ratio);
    image_.fill(background);
    {
        // The painter ends at the closing brace, before the image is kept and returned.
        QPainter painter(&image_);
        PainterContext dc(painter);
        dc.set_shrink_smoothly(true);
        dc.set_screen_lines(true);
        paint_display(view, fit_to_window, frame_colour, dc, &recording_);
    }
    inputs_ = inputs;
    // The bytes are copied only when they changed.
    if (!same_metafile) metafile_ = view.metafile;
    return image_;
}

}  // namespace quelix
