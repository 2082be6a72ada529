// Qt painting of the text view, free of widgets: the window (or a test's
// image) hands in a painter on its client area.
#pragma once

#include "textview/text_view.h"

#include <QColor>
#include <QFont>

class QPainter;

namespace quelix {

struct FixedFontMetrics {
    int character_width = kStartCharacterWidth;
    int line_height = kStartLineHeight;
};

// The system's fixed-pitch font and its cell size.
QFont text_view_font();
FixedFontMetrics fixed_font_metrics(const QFont& font);

// One of the 13 piece colours; an index outside the table gives black.
QColor text_colour(uint16_t index);

// Repaint: the completed lines from the first visible one, transparent
// background, each piece in its colour.
void paint_text_view(QPainter& painter, const TextView& view, const QFont& font);

// The piece just appended, drawn at once on an opaque background.
void paint_piece(QPainter& painter, const TextView& view, int line, const TextPiece& piece,
                 const QFont& font);

}  // namespace quelix
