// The display metafile played onto a device: the one picture behind the
// window, bitmaps, SVG and PDF files and the printed page.
#pragma once

#include "gfx/draw_context.h"
#include "gfx/emf_player.h"
#include "display/display_view.h"
#include "display/frame_recording.h"

namespace quelix {

// Maps the frame, moved by -`offset` frame units, onto (0, 0)-`viewport` of
// `dc` (device units, from the viewport origin `dc` has) and plays the
// display metafile into it. While it plays, each frame unit is split as
// finely as the viewport needs, so a picture drawn larger than its frame
// keeps the fractions of its coordinates; afterwards `dc` maps the frame's
// own units onto the viewport. With a `recording`, what it played into the
// same frame before is replayed.
EmfStatus play_frame(const DisplayView& view, DrawContext& dc, Size viewport, Point offset = {},
                     FrameRecording* recording = nullptr);

// Fills the frame white and plays the display metafile into it, as
// play_frame does.
EmfStatus play_display_on_white(const DisplayView& view, DrawContext& dc, Size viewport);

}  // namespace quelix
