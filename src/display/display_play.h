// The display metafile played whole onto a white page of any device: the
// one picture behind bitmaps, SVG and PDF files.
#pragma once

#include "gfx/draw_context.h"
#include "gfx/emf_player.h"
#include "display/display_view.h"

namespace quelix {

// Maps the frame onto (0, 0)-`viewport` of `dc` (device units), fills it
// white and plays the display metafile into it.
EmfStatus play_display_on_white(const DisplayView& view, DrawContext& dc, Size viewport);

}  // namespace quelix
