// What the text view needs from the window it draws into. The desktop
// program's widget implements it; without one the view keeps its model only.
#pragma once

#include <Qt>
#include <QRect>

namespace quelix {

struct TextPiece;

class TextViewWindow {
public:
    virtual ~TextViewWindow() = default;

    // Draw one piece of `line` now, on an opaque background, so a capture's
    // text shows while it arrives (ordinary painting is off meanwhile).
    virtual void draw_piece_now(int line, const TextPiece& piece) = 0;
    // Move the pixels inside `clip` by (dx, dy) and repaint the uncovered
    // strip at once.
    virtual void scroll_content(int dx, int dy, const QRect& clip) = 0;
    // Range 0..maximum and position; a maximum of 0 hides the bar.
    virtual void set_scroll_bar(Qt::Orientation orientation, int maximum, int position,
                                bool redraw) = 0;
    // Repaint the whole client area at once.
    virtual void repaint_now() = 0;
};

}  // namespace quelix
