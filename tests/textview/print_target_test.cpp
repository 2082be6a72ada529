/*
 * Checks HeadlessHost's printer: what open_printer reports with no printer, after a cancelled
 * dialog and with a remembered printer, then that a chosen PDF target reports its size and
 * resolution, writes one PDF page per page begun, and refuses a job whose output path cannot be
 * written.
 */
#include "core/headless_host.h"

#include "pdf_support.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace quelix {
namespace {

TEST(HeadlessPrinter, ChoosesCancelsOrFindsNone) {
    HeadlessHost host;
    // With the host's default printer settings there is no printer to find.
    EXPECT_EQ(host.open_printer(false).choice, PrinterChoice::not_found);
    host.printer.path = "/nonexistent/out.pdf";
    host.printer.dialog_cancels = true;
    const PrinterResult cancelled = host.open_printer(true);
    EXPECT_EQ(cancelled.choice, PrinterChoice::cancelled);
    EXPECT_EQ(cancelled.target, nullptr);
    // Without the dialog the remembered printer is used.
    EXPECT_EQ(host.open_printer(false).choice, PrinterChoice::chosen);
    EXPECT_EQ(host.print_dialogs, 1);
}

TEST(HeadlessPrinter, WritesAPortraitPdfPageByPage) {
    test::TempDir dir;
    HeadlessHost host;
    host.printer.path = dir / "job.pdf";
    host.printer.width_inches = 8.0;
    host.printer.height_inches = 11.0;
    PrinterResult result = host.open_printer(false);
    ASSERT_EQ(result.choice, PrinterChoice::chosen);
    PrintTarget& target = *result.target;
    // Page size is inches times 600 dpi: 8 x 600 = 4800 and 11 x 600 = 6600.
    EXPECT_EQ(target.page_width(), 4800);
    EXPECT_EQ(target.page_height(), 6600);
    EXPECT_EQ(target.dpi_x(), 600);
    EXPECT_EQ(target.dpi_y(), 600);
    ASSERT_TRUE(target.start("MarloxDoc"));
    target.painter().drawLine(0, 0, 4800, 6600);
    // The drawn page plus the one begun here make the two pages counted below.
    EXPECT_TRUE(target.new_page());
    EXPECT_TRUE(target.finish());
    EXPECT_EQ(test::pdf_page_count(dir / "job.pdf"), 2);
    EXPECT_EQ(host.print_jobs, std::vector<std::string>{"MarloxDoc"});
}

TEST(HeadlessPrinter, UnwritableOutputRefusesTheJob) {
    HeadlessHost host;
    host.printer.path = "/nonexistent/dir/out.pdf";
    PrinterResult result = host.open_printer(false);
    ASSERT_EQ(result.choice, PrinterChoice::chosen);
    // After a refused start, finish fails as well.
    EXPECT_FALSE(result.target->start("MarloxDoc"));
    EXPECT_FALSE(result.target->finish());
}

}  // namespace
}  // namespace quelix
