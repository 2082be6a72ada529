/*
 * Tests the painting of a TextView with QPainter: the fixed font's cell size, which lines a full
 * paint draws and at which column after scrolling, that one appended piece fills its own cell, and
 * the thirteen-entry piece colour table. The paint helper renders the whole client area onto a
 * white image. count_in_row counts one colour inside a single line's band of pixels, so each test
 * can check what landed in which row.
 */
#include "textview/text_view_painter.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace quelix {
namespace {

// Pixels of `colour` within the row band of one text line.
int count_in_row(const QImage& image, int row, int line_height, QRgb colour) {
    int count = 0;
    // The band runs from row × line_height up to the next row's top and stops at the image bottom
    // if the last row is cut off.
    for (int y = row * line_height; y < (row + 1) * line_height && y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == colour ? 1 : 0;
    }
    return count;
}

QImage paint(const TextView& view, const QFont& font) {
    QImage image(view.client_width(), view.client_height(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paint_text_view(painter, view, font);
    return image;
}

TEST(TextViewPainter, FixedFontHasACell) {
    const FixedFontMetrics metrics = fixed_font_metrics(text_view_font());
    EXPECT_GT(metrics.character_width, 2);
    EXPECT_GT(metrics.line_height, metrics.character_width);
}

TEST(TextViewPainter, DrawsCompletedLinesInTheirColoursOnly) {
    const QFont font = text_view_font();
    const FixedFontMetrics m = fixed_font_metrics(font);
    TextView view;
    // Attached with no window, so appending draws nothing and only paint_text_view puts pixels on
    // the image.
    view.attach(nullptr, m.character_width, m.line_height);
    view.on_size(40 * m.character_width, 6 * m.line_height);
    // Colour 7 is used so the second piece's pixels can be counted apart from the black text.
    const QRgb red = text_colour(7).rgb();
    view.put_text(kTextBlack, "MMMM");
    view.append_text("WWWW", 7);
    view.new_line();
    view.put_text(kTextBlack, "not completed");

    QImage image = paint(view, font);
    EXPECT_GT(count_in_row(image, 0, m.line_height, qRgb(0, 0, 0)), 10);
    EXPECT_GT(count_in_row(image, 0, m.line_height, red), 10);
    // The current line is drawn only by the appending itself.
    EXPECT_EQ(count_in_row(image, 1, m.line_height, qRgb(0, 0, 0)), 0);

    // Scrolled by one column the red piece moves left by one cell.
    view.put_text(kTextBlack, std::string(100, 'x'));
    // The 100 x's make the longest line wider than the 40 columns, so the horizontal maximum is
    // above zero and one step right is possible.
    view.new_line();
    view.scroll_horizontal(kScrollLineDown, 0);
    image = paint(view, font);
    // first_red starts at the image width so that any red pixel lowers it. The red piece began at
    // column 4, so after one step it should start inside column 3.
    int first_red = image.width();
    for (int y = 0; y < m.line_height; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == red) first_red = std::min(first_red, x);
        }
    }
    EXPECT_LT(first_red, 4 * m.character_width);
    EXPECT_GE(first_red, 3 * m.character_width);
}

TEST(TextViewPainter, AppendedPieceIsDrawnOpaque) {
    const QFont font = text_view_font();
    const FixedFontMetrics m = fixed_font_metrics(font);
    TextView view;
    view.attach(nullptr, m.character_width, m.line_height);
    view.put_text(kTextBlack, "ab");
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::blue);
    {
        QPainter painter(&image);
        // "ab" covers two cells from x 0. Its bottom-right pixel turns white over the blue, and
        // the pixel just past its right edge stays blue.
        paint_piece(painter, view, 0, view.line(0).pieces[0], font);
    }
    EXPECT_EQ(image.pixel(2 * m.character_width - 1, m.line_height - 1), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(2 * m.character_width + 1, 1), qRgb(0, 0, 255));
}

TEST(TextViewPainter, TheThirteenPieceColours) {
    const QColor described[] = {{255, 255, 255}, {0, 0, 0},   {128, 0, 0},   {0, 0, 128},     {64, 0, 64},
                                {0, 128, 0},     {64, 64, 0}, {196, 0, 0},   {0, 0, 196},     {255, 0, 255},
                                {0, 196, 0},     {175, 214, 255}, {128, 128, 128}};
    // Entry i of the table must equal text_colour(i).
    for (uint16_t index = 0; index < std::size(described); ++index) {
        SCOPED_TRACE("colour " + std::to_string(index));
        EXPECT_EQ(text_colour(index), described[index]);
    }
    // Outside the table: black.
    EXPECT_EQ(text_colour(13), QColor(Qt::black));
    EXPECT_EQ(text_colour(200), QColor(Qt::black));
}

}  // namespace
}  // namespace quelix
