/*
 * Draws the text view with Qt. A full repaint walks the visible rows and draws each non-empty
 * piece in its palette colour over a transparent background. paint_piece draws a single piece over
 * a white cell, so that it shows at once. Both find the piece's pixel position with piece_origin
 * and its characters with piece_text, which keeps the piece inside its line's bytes.
 */
#include "textview/text_view_painter.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <array>

namespace quelix {

namespace {

// Indexed by a piece's colour. text_colour sends any index past the end to the black entry.
constexpr std::array<QRgb, kTextColourCount> kTextColours = {
    qRgb(255, 255, 255),  // 0 white
    qRgb(0, 0, 0),        // 1 black
    qRgb(128, 0, 0),      // 2 dark red
    qRgb(0, 0, 128),      // 3 dark blue
    qRgb(64, 0, 64),      // 4 purple
    qRgb(0, 128, 0),      // 5 dark green
    qRgb(64, 64, 0),      // 6 olive
    qRgb(196, 0, 0),      // 7 red
    qRgb(0, 0, 196),      // 8 blue
    qRgb(255, 0, 255),    // 9 magenta
    qRgb(0, 196, 0),      // 10 green
    qRgb(175, 214, 255),  // 11 light blue
    qRgb(128, 128, 128),  // 12 grey
};

QString piece_text(const TextLine& line, const TextPiece& piece) {
    // The start is clamped first so that line.length - start cannot wrap. With a line of length
    // 10, a piece at 8 of length 5 gives 2 characters, and a piece at 12 gives none.
    const std::size_t start = std::min<std::size_t>(piece.start, line.length);
    const std::size_t length = std::min<std::size_t>(piece.length, line.length - start);
    // Analyser text is single-byte; every byte stays one character.
    return QString::fromLatin1(line.text.data() + start, static_cast<qsizetype>(length));
}

QPoint piece_origin(const TextView& view, int line, const TextPiece& piece) {
    return {piece.x - view.horizontal_position() * view.character_width(),
            (line - view.vertical_position()) * view.line_height()};
}

}  // namespace

// Crisp cells, no smoothing: pieces keep their exact colours.
QFont text_view_font() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

FixedFontMetrics fixed_font_metrics(const QFont& font) {
    const QFontMetrics metrics(font);
    // Both sizes are floored at 1, so a font that reports zero still gives a non-empty cell.
    return {std::max(metrics.averageCharWidth(), 1), std::max(metrics.height(), 1)};
}

QColor text_colour(uint16_t index) {
    return QColor(index < kTextColours.size() ? kTextColours[index] : kTextColours[kTextBlack]);
}

void paint_text_view(QPainter& painter, const TextView& view, const QFont& font) {
    if (!view.has_store()) return;
    painter.save();
    painter.setFont(font);
    painter.setBackgroundMode(Qt::TransparentMode);
    const int ascent = QFontMetrics(font).ascent();
    const int first = view.vertical_position();
    const int end = std::min(view.line_count(), first + view.visible_rows() + 1);
    for (int index = first; index < end; ++index) {
        const TextLine line = view.line(index);
        for (uint16_t p = 0; p < line.piece_count; ++p) {
            const TextPiece& piece = line.pieces[p];
            if (piece.length == 0) continue;
            painter.setPen(text_colour(piece.colour));
            const QPoint origin = piece_origin(view, index, piece);
            // drawText works from the baseline, so the ascent moves the text down from the cell's
            // top.
            painter.drawText(origin + QPoint(0, ascent), piece_text(line, piece));
        }
    }
    painter.restore();
}

void paint_piece(QPainter& painter, const TextView& view, int line, const TextPiece& piece,
                 const QFont& font) {
    if (!view.has_store() || piece.length == 0) return;
    painter.save();
    painter.setFont(font);
    const QPoint origin = piece_origin(view, line, piece);
    // The white fill clears whatever the cell held before the piece is drawn over it.
    painter.fillRect(QRect(origin, QSize(piece.length * view.character_width(), view.line_height())),
                     Qt::white);
    painter.setPen(text_colour(piece.colour));
    painter.drawText(origin + QPoint(0, QFontMetrics(font).ascent()),
                     piece_text(view.line(line), piece));
    painter.restore();
}

}  // namespace quelix
