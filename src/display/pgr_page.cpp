/*
 * Composes the printer-graphics page into a new display metafile, top to bottom: the caller's logo
 * band, the title block, the body, then the bitmap stretched into the room left below. The header
 * text is split at its first blank line into title and body, and both go through the report
 * formatter, whose output record carries the running y from one block to the next. The body is
 * formatted twice: a measuring pass with to_page off records its longest line, and pgr_body_font
 * turns that into the size for the drawing pass.
 */
#include "display/pgr_page.h"

#include "image/dib.h"
#include "textview/report_formatter.h"

namespace quelix {
namespace {

// Two CRLF pairs in a row end the title block.
constexpr std::string_view kBlankLine = "\r\n\r\n";
// The ink of the header text: entry 3 of the pen colours.
constexpr std::size_t kHeaderInkPen = 3;

std::span<const uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

PgrHeaderParts split_pgr_header_text(std::string_view text) {
    const std::size_t blank = text.find(kBlankLine);
    // Without a blank line the whole text is body and the title is empty.
    if (blank == std::string_view::npos) return {{}, text};
    // The body starts after the four separator bytes even when the title was cut to 127
    // characters.
    return {text.substr(0, std::min(blank, kPgrTitleMax)), text.substr(blank + kBlankLine.size())};
}

PgrBodyFont pgr_body_font(int32_t longest_line) {
    if (longest_line <= kPgrBodyNormalLongest) return {};
    // Two extra characters are allowed for; a longest line of 100 gives 8960 / 102 = 87, and a
    // line step of 156.
    const int32_t width = kPgrPageWidth / (longest_line + 2);
    // 1.8 as the single-precision value it always was: a width of 50 steps 89.
    return {width, static_cast<int32_t>(width * static_cast<double>(1.8f))};
}

PgrLayout draw_pgr_page(const DisplayContext& ctx, TextView& text_view, std::string_view header_text,
                        std::span<const uint8_t> bitmap, const LogoPainter& draw_logo) {
    PgrLayout layout;
    const DibInfo info = parse_dib(bitmap);
    // A bitmap that does not parse returns the zero layout before any metafile is opened.
    if (info.invalid != 0) return layout;
    DrawContext* dc = create_display_metafile(ctx, kPgrPageWidth, kPgrPageHeight, kPageViewWidth, kPageViewHeight);
    if (dc == nullptr) {
        // The metafile is closed even when creating its context failed.
        close_display_metafile(ctx);
        return layout;
    }
    LogoBand band{kPgrTextLeft, 0, kPgrPageWidth, kPgrLogoHeight, field_text(ctx.settings.logo_path),
                  ctx.settings.logo_enabled != 0, true};
    // Without a painter the logo height stays 0 and the title starts one title line down, at 201.
    if (draw_logo) layout.logo_height = draw_logo(*dc, band);

    const PgrHeaderParts parts = split_pgr_header_text(header_text);
    ReportOutput out;
    out.page = dc;
    out.ink = ctx.plot.pen_colours[kHeaderInkPen];
    out.x = kPgrTextLeft;

    layout.title_top = layout.logo_height + kPgrTitleLineStep;
    out.y = layout.title_top;
    out.character_width = kPgrTitleCharWidth;
    out.line_step = kPgrTitleLineStep;
    out.to_page = true;
    format_report_text(text_view, out, kCapturePrinterGraphics, bytes_of(parts.title));
    layout.body_top = out.y + kPgrTitleLineStep;

    // Measure the body, then draw it at the size its longest line allows.
    out.to_page = false;
    // Reset so that only the body's lines are measured, not the title's.
    out.longest_line = 0;
    out.character_width = kPgrBodyCharWidth;
    out.line_step = kPgrBodyLineStep;
    format_report_text(text_view, out, kCapturePrinterGraphics, bytes_of(parts.body));
    layout.body_font = pgr_body_font(out.longest_line);
    // The measuring pass moved y, so the drawing pass starts again at the body's top.
    out.y = layout.body_top;
    out.character_width = layout.body_font.character_width;
    out.line_step = layout.body_font.line_step;
    out.to_page = true;
    format_report_text(text_view, out, kCapturePrinterGraphics, bytes_of(parts.body));

    const int32_t image_top = out.y + layout.body_font.line_step;
    const float aspect = static_cast<float>(info.width) / static_cast<float>(info.height);
    const auto room = static_cast<float>(kPgrPageHeight - image_top);
    int32_t width = kPgrPageWidth, height = 0;
    // A bitmap narrower than the room fills its height, else the page width; with 6000 units of
    // room, an aspect of 1.0 gives 6000 x 6000 and 2.0 gives 8960 x 4480.
    if (aspect < static_cast<float>(kPgrPageWidth) / room) {
        height = static_cast<int32_t>(room);
        width = static_cast<int32_t>(room * aspect);
    } else {
        height = static_cast<int32_t>(static_cast<float>(kPgrPageWidth) / aspect);
    }
    layout.image = {0, image_top, width - 1, height - 1};
    dc->set_stretch_mode(StretchMode::black_on_white);
    // The rows as far as the buffer holds them (RLE codes run to its end).
    std::span<const uint8_t> rows = bitmap.subspan(std::min(info.bits, bitmap.size()));
    // Uncompressed rows are further limited to the pixel data's length.
    if (info.compression == kBiRgb) rows = rows.first(std::min(rows.size(), info.pixel_end() - info.bits));
    // The bytes from the info offset up to the bits offset go as the bitmap's header.
    dc->stretch_dib(layout.image, {0, 0, info.width, info.height}, bitmap.subspan(info.info, info.bits - info.info),
                    rows, kRopSrcCopy);
    close_display_metafile(ctx);
    return layout;
}

}  // namespace quelix
