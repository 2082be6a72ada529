/*
 * Tests the text printer: the page layout worked out from a printer's pixel size and resolution,
 * how many PDF pages a document of a given length gives, how a cancelled dialog, a missing printer
 * and a failed activation are reported, and how a line of text turns into glyph cells.
 * PrintFixture builds a ProgramState over a HeadlessHost whose printer writes a PDF into a
 * temporary directory. The tests count the pages in that file and read the host's counters for
 * jobs, dialogs, messages, beeps and pumps.
 */
#include "textview/text_printer.h"

#include "core/headless_host.h"
#include "program/program_state.h"
#include "pdf_support.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <string>

namespace quelix {
namespace {

TEST(TextPrinter, PageGeometry) {
    struct Case {
        int width, height, dpi;
        TextPageGeometry expected;
    };
    // Both margins are half an inch (dpi / 2), and the rows are the page height inside them,
    // rounded down: (6600 − 2 × 300) / 53 = 113 and (3300 − 2 × 150) / 28 = 107.
    const Case cases[] = {
        {4800, 6600, 600, {30, 53, 113, 300, 300}},
        {2550, 3300, 300, {16, 28, 107, 150, 150}},
        // A page smaller than an inch still prints, one tiny cell at a time.
        {100, 100, 600, {1, 1, 1, 300, 300}},
    };
    // For the 100-pixel page the margins alone exceed the page, yet the expected counts do not
    // drop below 1.
    for (const Case& c : cases) {
        const TextPageGeometry g = text_page_geometry(c.width, c.height, c.dpi, c.dpi);
        // The width goes into each failure message so the failing case can be told apart.
        EXPECT_EQ(g.character_width, c.expected.character_width) << c.width;
        EXPECT_EQ(g.line_height, c.expected.line_height) << c.width;
        EXPECT_EQ(g.rows_per_page, c.expected.rows_per_page) << c.width;
        EXPECT_EQ(g.left_margin, c.expected.left_margin) << c.width;
        EXPECT_EQ(g.top_margin, c.expected.top_margin) << c.width;
    }
}

// A document of `lines` lines printed on a 600 dpi 8 x 11 inch PDF printer.
struct PrintFixture {
    // Every tenth line (i % 10 == 9) gets no text, but new_line still makes it a row, so the page
    // arithmetic includes blank lines.
    explicit PrintFixture(int lines) {
        host.printer.path = dir / "print.pdf";
        host.printer.width_inches = 8.0;
        host.printer.height_inches = 11.0;
        for (int i = 0; i < lines; ++i) {
            if (i % 10 != 9) state.text_view.put_text(kTextBlack, "line " + std::to_string(i));
            state.text_view.new_line();
        }
    }
    int pages() const { return test::pdf_page_count(dir / "print.pdf"); }

    test::TempDir dir;
    HeadlessHost host;
    // state is built from host, so it must be declared after it; members are initialised in
    // declaration order.
    ProgramState state{host};
};

TEST(TextPrinter, PagesBreakAfterTheLastRow) {
    struct Case {
        int lines;
        int pages;
    };
    // 113 rows a page; a full last page is followed by an empty one.
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{112, 1}, Case{113, 2}, Case{114, 2}, Case{226, 3}}) {
        PrintFixture f(c.lines);
        print(text_context(f.state), false);
        // For 226 lines two page breaks fall, so the expected pumps are 226 + 226 / 113 = 228 and
        // the pages three.
        EXPECT_EQ(f.pages(), c.pages) << c.lines << " lines";
        // With false as the second argument no dialog is shown, and the host records a single job
        // under this name.
        EXPECT_EQ(f.host.print_jobs, std::vector<std::string>{"MarloxDoc"});
        EXPECT_EQ(f.host.print_dialogs, 0);
        EXPECT_TRUE(f.host.messages.empty());
        // One pump after every line and one at every page break.
        EXPECT_EQ(f.host.pumps, c.lines + c.lines / 113) << c.lines << " lines";
        EXPECT_FALSE(f.host.wait_cursor_shown());
    }
}

TEST(TextPrinter, DialogCancelNoPrinterAndActivationFailure) {
    {
        // A cancelled dialog ends the print quietly: no message, no job and no output file.
        PrintFixture f(3);
        f.host.printer.dialog_cancels = true;
        print(text_context(f.state), true);
        EXPECT_EQ(f.host.print_dialogs, 1);
        EXPECT_TRUE(f.host.messages.empty());
        EXPECT_TRUE(f.host.print_jobs.empty());
        EXPECT_FALSE(std::filesystem::exists(f.dir / "print.pdf"));
    }
    {
        PrintFixture f(3);
        // An empty path means no printer is found; the host shows a message and beeps once.
        f.host.printer.path.clear();
        print(text_context(f.state), false);
        EXPECT_EQ(f.host.messages, std::vector<std::string>{"Can't Find Printer"});
        EXPECT_EQ(f.host.beeps, 1);
    }
    {
        PrintFixture f(3);
        // A path inside a directory that does not exist makes activation fail before any line is
        // sent, so nothing is pumped and the wait cursor is hidden again.
        f.host.printer.path = f.dir / "missing" / "print.pdf";
        print(text_context(f.state), true);
        EXPECT_EQ(f.host.messages, std::vector<std::string>{"Printer activation error"});
        EXPECT_EQ(f.host.beeps, 1);
        EXPECT_FALSE(f.host.wait_cursor_shown());
        EXPECT_EQ(f.host.pumps, 0);
    }
}

TEST(TextPrinter, LinesAreBlackGlyphCellsThatMayPassTheMargin) {
    // 199 cells of 4 x 8 pixels: 796 pixels wide, nothing wrapped.
    QImage image(820, 20, QImage::Format_RGB32);
    // The blue background and red pen separate untouched pixels from drawn ones, and the glyphs
    // must come out black whatever the pen.
    image.fill(Qt::blue);
    {
        QPainter painter(&image);
        painter.setPen(Qt::red);
        draw_text_bitmap(painter, 0, 0, 4, 8, std::string(199, 'M'));
    }
    int ink = 0;
    int rightmost = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (pixel == qRgb(0, 0, 0)) {
                ++ink;
                rightmost = std::max(rightmost, x);
            }
            EXPECT_NE(pixel, qRgb(255, 0, 0));
        }
    }
    // Ink above 790 and below 796 means the row reaches the far end of the 796 pixels the cells
    // cover, with nothing drawn past them.
    EXPECT_GT(ink, 199);
    EXPECT_GT(rightmost, 790);
    EXPECT_LT(rightmost, 796);
    EXPECT_EQ(image.pixel(800, 4), qRgb(0, 0, 255));  // past the last cell
    EXPECT_EQ(image.pixel(10, 12), qRgb(0, 0, 255));  // below the line
}

}  // namespace
}  // namespace quelix
