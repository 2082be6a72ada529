#include "gfx/draw_context.h"

namespace quelix {

void fill_rect_with_colour(DrawContext& dc, const Rect& rect, Colour colour) {
    const ObjectId brush = dc.create_brush(colour);
    const ObjectId before = dc.select_object(brush);
    dc.fill_rect(rect);
    dc.select_object(before);
    dc.delete_object(brush);
}

}  // namespace quelix
