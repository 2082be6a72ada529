/*
 * Tests TextView on its own through a RecordingWindow. It covers how text and coloured pieces fill
 * the current line and become completed lines, the per-line and piece-table limits, and how the
 * line store grows and shrinks. It also covers how scroll maxima, positions, key scrolling and
 * resizing follow from the line count and the longest line. AttachedView uses 8 × 16 pixel cells
 * and a 640-pixel-wide client area, so there are 80 visible columns and each test picks its row
 * count.
 */
#include "textview/text_view.h"

#include "text_view_support.h"

#include <gtest/gtest.h>

#include <string>

namespace quelix {
namespace {

using test::RecordingWindow;
using test::view_lines;

constexpr int kCharWidth = 8;
constexpr int kLineHeight = 16;

// A view attached to a recording window whose client area shows `rows` rows.
struct AttachedView {
    // A height of rows × 16 pixels gives exactly rows visible rows.
    explicit AttachedView(int rows = 20) {
        view.attach(&window, kCharWidth, kLineHeight);
        view.on_size(640, rows * kLineHeight);
    }
    void add_lines(int count) {
        for (int i = 0; i < count; ++i) {
            view.put_text(kTextBlack, "line " + std::to_string(i));
            view.new_line();
        }
    }
    TextView view;
    // window is declared after view and holds a pointer to it, so it can ask updating() during
    // repaints.
    RecordingWindow window{&view};
};

TEST(TextView, StartsEmptyWithDefaultGeometry) {
    TextView view;
    EXPECT_TRUE(view.has_store());
    EXPECT_EQ(view.capacity(), 512);
    EXPECT_EQ(view.line_count(), 0);
    EXPECT_EQ(view.visible_columns(), 80);  // 640 / 8
    EXPECT_EQ(view.visible_rows(), 30);     // 480 / 16
    EXPECT_EQ(view.clip_rectangle(), QRect(0, 0, 640, 480));
}

TEST(TextView, LongTextIsCutAtTheLineLimit) {
    AttachedView v;
    // Of the 250 characters, a 199-character line keeps the first 199. The later "more" finds the
    // line full and is dropped, leaving a single piece.
    v.view.append_text(std::string(250, 'x'), kTextBlack);
    v.view.append_text("more", kTextBlack);  // no room left
    v.view.new_line();
    ASSERT_EQ(v.view.line_count(), 1);
    EXPECT_EQ(v.view.line(0).view(), std::string(199, 'x'));
    EXPECT_EQ(v.view.line(0).piece_count, 1);
    EXPECT_EQ(v.view.longest_line(), 199);
}

TEST(TextView, PiecesAppendAtTheCursorAndDrawAtOnce) {
    AttachedView v;
    v.view.put_text(kTextBlack, "ab");
    // The second piece starts at offset 2 and pixel 2 × 8 = 16, and it is drawn at once: one draw
    // per append.
    v.view.append_text("cde", 7);
    ASSERT_EQ(v.window.drawn.size(), 2u);
    EXPECT_EQ(v.window.drawn[1].line, 0);
    EXPECT_EQ(v.window.drawn[1].piece.start, 2);
    EXPECT_EQ(v.window.drawn[1].piece.length, 3);
    EXPECT_EQ(v.window.drawn[1].piece.colour, 7);
    EXPECT_EQ(v.window.drawn[1].piece.x, 2 * kCharWidth);
    EXPECT_EQ(v.view.current_line_length(), 5);
    // Not a completed line until new_line.
    EXPECT_EQ(v.view.line_count(), 0);
    v.view.new_line();
    EXPECT_EQ(view_lines(v.view), std::vector<std::string>{"abcde"});
}

TEST(TextView, PutTextStopsAtNulAndAt255Bytes) {
    TextView view;
    // The embedded NUL ends the text, so "cd" never arrives.
    view.put_text(kTextBlack, std::string_view("ab\0cd", 5));
    view.new_line();
    EXPECT_EQ(view.line(0).view(), "ab");
    // The three 100-byte appends stop at the 199-character line: all the a's, 99 b's and no c's.
    for (int i = 0; i < 3; ++i) view.put_text(kTextBlack, std::string(100, 'a' + i));
    view.new_line();
    EXPECT_EQ(view.line(1).view(), std::string(100, 'a') + std::string(99, 'b'));
}

TEST(TextView, PieceTableFullDropsFurtherText) {
    TextView view;
    // Each one-character append is its own piece. After 32 the table is full, and the remaining 8
    // are lost along with their text.
    for (int i = 0; i < 40; ++i) view.append_text("x", kTextBlack);
    view.new_line();
    EXPECT_EQ(view.line(0).piece_count, 32);
    EXPECT_EQ(view.line(0).view(), std::string(32, 'x'));
}

TEST(TextView, StoreGrowsPastThreeQuartersAndClearShrinksIt) {
    AttachedView v;
    // 384 lines are exactly three quarters of 512, which keeps the capacity. The 385th goes past
    // that and doubles the store to 1024.
    v.add_lines(384);
    EXPECT_EQ(v.view.capacity(), 512);
    v.add_lines(1);
    EXPECT_EQ(v.view.capacity(), 1024);
    EXPECT_EQ(v.view.line_count(), 385);
    EXPECT_EQ(v.view.line(0).view(), "line 0");
    EXPECT_EQ(v.view.line(384).view(), "line 0");
    EXPECT_EQ(v.view.line(383).view(), "line 383");
    EXPECT_EQ(v.view.line(385).length, 0);
    // The clip height counts the 385 completed lines plus the current one: 386 × 16.
    EXPECT_EQ(v.view.clip_rectangle().height(), 386 * kLineHeight);

    // clear returns the store to 512 and the clip height to the client area's 20 rows.
    v.view.clear();
    EXPECT_EQ(v.view.capacity(), 512);
    EXPECT_EQ(v.view.line_count(), 0);
    EXPECT_EQ(v.view.longest_line(), 0);
    EXPECT_EQ(v.view.line(0).length, 0);
    EXPECT_EQ(v.view.line(0).piece_count, 0);
    EXPECT_EQ(v.view.clip_rectangle().height(), 20 * kLineHeight);
    // The window is blanked at once: the repaint draws no text.
    EXPECT_EQ(v.window.blank_repaints, 1);
    EXPECT_FALSE(v.view.updating());
}

TEST(TextView, EveryLineKeepsItsOwnPiecesThroughGrowth) {
    // Lines of one to three pieces in turn, past two doublings: each line's
    // text and pieces stay its own.
    AttachedView v;
    // 1600 lines end above 1536, three quarters of 2048, so the store finishes at 4096.
    for (int i = 0; i < 1600; ++i) {
        // Line i gets i % 3 + 1 pieces, each holding the number i in colour p + 2.
        for (int p = 0; p <= i % 3; ++p) v.view.append_text(std::to_string(i), static_cast<uint16_t>(p + 2));
        v.view.new_line();
    }
    EXPECT_EQ(v.view.capacity(), 4096);
    for (const int i : {0, 1, 2, 511, 1024, 1599}) {
        SCOPED_TRACE(i);
        const TextLine line = v.view.line(i);
        const std::string number = std::to_string(i);
        std::string text;
        for (int p = 0; p <= i % 3; ++p) text += number;
        EXPECT_EQ(line.view(), text);
        ASSERT_EQ(line.piece_count, i % 3 + 1);
        const TextPiece& last = line.pieces[line.piece_count - 1];
        EXPECT_EQ(last.start, (i % 3) * number.size());
        EXPECT_EQ(last.colour, i % 3 + 2);
        EXPECT_EQ(last.x, static_cast<int>(last.start) * kCharWidth);
    }
    EXPECT_EQ(v.view.line(1600).length, 0);  // the current line, still empty
    // Far past the line count, line() still returns an empty line with no pieces.
    EXPECT_EQ(v.view.line(3000).piece_count, 0);
}

TEST(TextView, VerticalMaximumFollowsTheLineCount) {
    struct Case {
        int lines;
        int maximum;
    };
    // 20 visible rows.
    for (const Case c : {Case{0, 0}, Case{18, 0}, Case{19, 1}, Case{21, 3}, Case{100, 82}}) {
        AttachedView v(20);
        v.add_lines(c.lines);
        EXPECT_EQ(v.view.vertical_maximum(), c.maximum) << c.lines << " lines";
        EXPECT_EQ(v.window.vertical.first, c.maximum) << c.lines << " lines";
    }
}

TEST(TextView, HorizontalMaximumFollowsTheLongestLine) {
    AttachedView v;  // 80 columns
    v.view.put_text(kTextBlack, std::string(100, 'w'));
    v.view.new_line();
    // The horizontal maximum also leaves two spare columns: 100 − 80 + 2 = 22.
    EXPECT_EQ(v.view.horizontal_maximum(), 22);
    EXPECT_EQ(v.window.horizontal.first, 22);
}

TEST(TextView, ScrollStepsAndClamping) {
    struct Case {
        int start;
        int code;
        int thumb;
        int expected;
    };
    // 100 lines in 20 rows: maximum 82.
    const Case cases[] = {
        {10, kScrollLineUp, 0, 9},     {10, kScrollLineDown, 0, 11},   {50, kScrollPageUp, 0, 29},
        {50, kScrollPageDown, 0, 70},  {10, kScrollThumbTrack, 40, 40}, {10, kScrollTop, 0, 0},
        {10, kScrollBottom, 0, 82},    {10, kScrollThumbPosition, 40, 10}, {10, kScrollEndScroll, 0, 10},
        {0, kScrollLineUp, 0, 0},      {80, kScrollPageDown, 0, 82},  {5, kScrollPageUp, 0, 0},
        {10, kScrollThumbTrack, 500, 82},
    };
    // Page up moves 21 lines and page down 20 (50 → 29, 50 → 70). Thumb track jumps and is clamped
    // to 0..82, while thumb position and end scroll leave the position alone.
    for (const Case& c : cases) {
        AttachedView v(20);
        v.add_lines(100);
        // Thumb track sets the starting position. The scrolls recorded so far are then dropped so
        // only the step under test is seen.
        v.view.scroll_vertical(kScrollThumbTrack, c.start);
        v.window.scrolled.clear();
        v.view.scroll_vertical(c.code, c.thumb);
        EXPECT_EQ(v.view.vertical_position(), c.expected) << "code " << c.code << " from " << c.start;
        const int step = c.expected - c.start;
        // An unchanged position scrolls nothing. Otherwise one scroll moves the content by −step ×
        // 16 pixels.
        if (step == 0) {
            EXPECT_TRUE(v.window.scrolled.empty());
        } else {
            ASSERT_EQ(v.window.scrolled.size(), 1u);
            EXPECT_EQ(v.window.scrolled[0].dy, -step * kLineHeight);
            EXPECT_EQ(v.window.vertical.second, c.expected);
        }
    }
}

TEST(TextView, HorizontalScrollHasPagesOfEightAndNoEnds) {
    AttachedView v;  // 80 columns, longest 150 -> maximum 72
    v.view.put_text(kTextBlack, std::string(150, 'w'));
    v.view.new_line();
    // The horizontal page is 8 columns, sent as one scroll of −64 pixels; top and bottom do
    // nothing on this axis.
    v.view.scroll_horizontal(kScrollPageDown, 0);
    EXPECT_EQ(v.view.horizontal_position(), 8);
    EXPECT_EQ(v.window.scrolled.back().dx, -8 * kCharWidth);
    v.view.scroll_horizontal(kScrollLineUp, 0);
    EXPECT_EQ(v.view.horizontal_position(), 7);
    v.view.scroll_horizontal(kScrollBottom, 0);
    v.view.scroll_horizontal(kScrollTop, 0);
    EXPECT_EQ(v.view.horizontal_position(), 7);
    // Thumb track to 100 is clamped to the maximum 72.
    v.view.scroll_horizontal(kScrollThumbTrack, 100);
    EXPECT_EQ(v.view.horizontal_position(), 72);
}

TEST(TextView, KeysScroll) {
    AttachedView v(20);
    v.add_lines(100);
    v.view.put_text(kTextBlack, std::string(150, 'w'));
    v.view.new_line();  // 101 lines: maximum 83
    // End goes to the maximum 83, page up to 62 (21 lines) and page down back to 82 (20 lines).
    v.view.scroll_by_key(Qt::Key_End);
    EXPECT_EQ(v.view.vertical_position(), 83);
    v.view.scroll_by_key(Qt::Key_PageUp);
    EXPECT_EQ(v.view.vertical_position(), 62);
    v.view.scroll_by_key(Qt::Key_PageDown);
    EXPECT_EQ(v.view.vertical_position(), 82);  // page up goes one line further
    v.view.scroll_by_key(Qt::Key_Up);
    EXPECT_EQ(v.view.vertical_position(), 81);
    v.view.scroll_by_key(Qt::Key_Down);
    EXPECT_EQ(v.view.vertical_position(), 82);
    v.view.scroll_by_key(Qt::Key_Home);
    EXPECT_EQ(v.view.vertical_position(), 0);
    v.view.scroll_by_key(Qt::Key_Right);
    v.view.scroll_by_key(Qt::Key_Right);
    v.view.scroll_by_key(Qt::Key_Left);
    EXPECT_EQ(v.view.horizontal_position(), 1);
    // A key with no scroll request changes neither position.
    v.view.scroll_by_key(Qt::Key_A);
    EXPECT_EQ(v.view.vertical_position(), 0);
    EXPECT_EQ(v.view.horizontal_position(), 1);
    EXPECT_FALSE(scroll_request_for_key(Qt::Key_A).has_value());
}

TEST(TextView, ResizeLowersPositionsToTheNewMaxima) {
    AttachedView v(20);
    v.add_lines(100);
    v.view.scroll_by_key(Qt::Key_End);
    // With 60 rows the maximum drops to 100 − 58 = 42, and the position at 82 is lowered to it.
    v.view.on_size(640, 60 * kLineHeight);
    EXPECT_EQ(v.view.visible_rows(), 60);
    EXPECT_EQ(v.view.vertical_maximum(), 42);
    EXPECT_EQ(v.view.vertical_position(), 42);
    // 4000 pixels would be 500 columns, but visible columns stop at 200; a zero height still
    // counts as one row.
    v.view.on_size(4000, 0);
    EXPECT_EQ(v.view.visible_columns(), 200);
    EXPECT_EQ(v.view.visible_rows(), 1);
}

}  // namespace
}  // namespace quelix
