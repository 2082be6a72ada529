// The labels of an SVG file: each glyph of the bitmap font's labels defined
// once as a vector shape and placed with <use> wherever a label shows it,
// and each label's words as text without ink over it, so the file stays
// small, crisp at any zoom and searchable.
//
// The SVG generator writes no shared definitions, so the painter draws a
// mark (a tiny image of our own) where each label goes, in drawing order,
// and write_into() puts the labels in the marks' places afterwards.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QPointF>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quelix {

class SvgLabels {
public:
    SvgLabels();

    // A two-colour bitmap (RGB32) drawn from device point `a` (its top-left
    // pixel's corner) to `b`: kept, and marked on the painter, when it is one
    // row or one column of 16 x 16 glyph cells; false (nothing kept or
    // drawn) otherwise.
    bool add_glyphs(QPainter& painter, const QImage& image, QRgb ink, QRgb background, QPointF a, QPointF b);

    // A label's words (Latin-1) over the device box from `a` to `b`, running
    // down the page when `vertical`. They join the glyphs added last when
    // these cover the same box; otherwise they are a label of their own.
    void add_words(QPainter& painter, QPointF a, QPointF b, std::string_view words, bool vertical);

    // Puts the glyph shapes into the SVG's <defs> and each label in its
    // mark's place; false, `svg` unchanged, when the marks found are not the
    // ones drawn.
    bool write_into(QByteArray& svg) const;

    // One bit per pixel of a 16 x 16 cell, ink set; row by row from the top,
    // the leftmost pixel in the high bit.
    using CellBits = std::array<uint16_t, 16>;

private:
    struct Label {
        QPointF a, b;
        int width, height;  // the bitmap's pixels, or 16 per character of words alone
        std::vector<CellBits> cells;  // along the bitmap's row or column
        QRgb ink, background;
        bool has_bitmap;
        std::string words;
        bool vertical;
    };
    class Writer;

    void mark(QPainter& painter) const;

    QImage mark_;
    QByteArray mark_reference_;  // how the generator writes the mark image
    std::vector<Label> labels_;
};

}  // namespace quelix
