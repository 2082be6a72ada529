/*
 * Tests turning displays and documents into bitmaps. render_display_bitmap draws a display's EMF
 * at its view size into a packed DIB with a 40-byte header. Its bit depth follows the colour
 * count: 4-bit up to 16 colours, 8-bit up to 256, 24-bit above that, with the palette starting
 * from the bottom-left colour. draw_bitmap_document records a bitmap into the display metafile at
 * its own size. document_to_bitmap copies a bitmap document, with or without its 14-byte file
 * header, or otherwise renders the display. The fixture ties ProgramState to a HeadlessHost so
 * failure messages can be inspected.
 */
#include "image/bmp_fixture.h"
#include "core/byte_order.h"
#include "core/headless_host.h"
#include "program/document_bitmap.h"
#include "program/program_state.h"
#include "gfx/emf_recorder.h"
#include "display/bitmap_document.h"
#include "image/dib.h"
#include "display/display_bitmap.h"

#include <gtest/gtest.h>

#include <string>

namespace quelix {
namespace {

using Bytes = std::vector<uint8_t>;
using test::make_bitmap;

// EMR_SETSTRETCHBLTMODE in the EMF format.
constexpr uint32_t kEmrSetStretchBltMode = 21;

// The value of the first record of `type` in an EMF, or -1.
int64_t first_record_value(const Bytes& emf, uint32_t type) {
    // Each record holds its type at +0, its size at +4 and its first parameter at +8; a record of
    // size 12 at 0 leads to the next at 12.
    for (std::size_t at = 0; at + 12 <= emf.size();) {
        const uint32_t size = get_le32(&emf[at + 4]);
        if (get_le32(&emf[at]) == type) return get_le32(&emf[at + 8]);
        // A size below 8 would stall or step backwards, so the walk stops and reports -1.
        if (size < 8) break;
        at += size;
    }
    return -1;
}

// A display of frame x view size with vertical stripes of the given colours
// (1 unit wide each, from the left) over white.
DisplayView striped_display(int32_t width, int32_t height, const std::vector<Colour>& stripes) {
    EmfRecorder rec(width, height);
    for (std::size_t i = 0; i < stripes.size(); ++i) {
        const auto x = static_cast<int32_t>(i);
        // Stripe i covers x from i to i + 1 over the full height, so stripe colours run left to
        // right from x = 0.
        fill_rect_with_colour(rec, {x, 0, x + 1, height}, stripes[i]);
    }
    DisplayView view;
    view.metafile = rec.finish();
    // Frame and view are equal, so one frame unit maps to one pixel.
    view.frame_width = view.view_width = width;
    view.frame_height = view.view_height = height;
    return view;
}

// Red alone differs for every i below 256, so all colours are distinct; none is white, since green
// is i / 2, at most 127.
std::vector<Colour> distinct_colours(int count) {
    std::vector<Colour> colours;
    for (int i = 0; i < count; ++i)
        colours.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(i / 2), static_cast<uint8_t>(255 - i / 3)});
    return colours;
}

TEST(RenderDisplayBitmap, BitCountFollowsTheNumberOfColours) {
    struct Case {
        int stripes;  // white fills the rest, so colours = stripes + 1
        int bit_count;
        uint32_t pixel_offset;
    };
    // Header plus table sets the pixel offset: 40 + 16 * 4 = 104 for 16 colours, 40 + 256 * 4 =
    // 1064 for 17 and 256, and 40 with no table for 257.
    for (const Case c : {Case{15, 4, 104}, Case{16, 8, 1064}, Case{255, 8, 1064}, Case{256, 24, 40}}) {
        SCOPED_TRACE(c.stripes + 1);
        const std::optional<PackedBitmap> packed = render_display_bitmap(striped_display(640, 4, distinct_colours(c.stripes)));
        ASSERT_TRUE(packed.has_value());
        EXPECT_EQ(get_le16(&packed->bytes[14]), c.bit_count);
        EXPECT_EQ(packed->pixel_offset, c.pixel_offset);
        // 640 pixels give rows already a multiple of four bytes, for example 320 bytes at 4 bits
        // times 4 rows, plus 104.
        EXPECT_EQ(packed->bytes.size(), c.pixel_offset + static_cast<std::size_t>(640 * c.bit_count / 8 * 4));
        // Header size 40, width 640, height 4: a BITMAPINFOHEADER with positive, bottom-up height.
        EXPECT_EQ(get_le32(&packed->bytes[0]), 40u);
        EXPECT_EQ(get_le32(&packed->bytes[4]), 640u);
        EXPECT_EQ(get_le32(&packed->bytes[8]), 4u);
    }
}

TEST(RenderDisplayBitmap, TableStartsWithTheBottomLeftColour) {
    const std::vector<Colour> stripes = {{10, 20, 30}, {40, 50, 60}};
    const std::optional<PackedBitmap> packed = render_display_bitmap(striped_display(640, 4, stripes));
    ASSERT_TRUE(packed.has_value());
    const uint8_t* table = packed->bytes.data() + 40;
    // Entries are blue, green, red, 0: the bottom-left stripe first, the second stripe next, then
    // white.
    EXPECT_EQ(Bytes(table, table + 12), (Bytes{30, 20, 10, 0, 60, 50, 40, 0, 255, 255, 255, 0}));
    // Pixels: 0, 1, then white (2), two per byte, left one high.
    EXPECT_EQ(packed->bytes[104], 0x01);
    // Two white pixels, index 2 each.
    EXPECT_EQ(packed->bytes[105], 0x22);
}

// Three pen colours plus the white page give four colours, so 4-bit. Each row of 1280 pixels is
// 640 bytes, across 1734 rows after a 104-byte header and table.
TEST(RenderDisplayBitmap, PlotPageOfThreePensIsFourBit) {
    EmfRecorder rec(7750, 10500);
    int32_t y = 1000;
    for (const Colour pen : {Colour{255, 0, 0}, Colour{0, 128, 0}, Colour{0, 0, 255}}) {
        const ObjectId id = rec.create_pen(PenStyle::solid, 1, pen);
        rec.select_object(id);
        rec.move_to({500, y});
        rec.line_to({7000, y + 3000});
        y += 2000;
    }
    DisplayView view;
    view.metafile = rec.finish();
    view.frame_width = 7750;
    view.frame_height = 10500;
    view.view_width = 1280;
    view.view_height = 1734;
    const std::optional<PackedBitmap> packed = render_display_bitmap(view);
    ASSERT_TRUE(packed.has_value());
    EXPECT_EQ(get_le16(&packed->bytes[14]), 4);
    EXPECT_EQ(packed->bytes.size(), 104u + 640u * 1734u);
}

// Three ways to get nothing: no metafile, one cut short by 20 bytes, and a 60000 by 60000 view.
TEST(RenderDisplayBitmap, NothingWithoutAUsableMetafile) {
    DisplayView none;
    none.view_width = none.view_height = none.frame_width = none.frame_height = 10;
    EXPECT_FALSE(render_display_bitmap(none).has_value());
    DisplayView broken = striped_display(16, 4, {});
    broken.metafile.resize(broken.metafile.size() - 20);
    EXPECT_FALSE(render_display_bitmap(broken).has_value());
    DisplayView huge = striped_display(16, 4, {});
    huge.view_width = huge.view_height = 60000;
    EXPECT_FALSE(render_display_bitmap(huge).has_value());
}

class BitmapDocument : public ::testing::Test {
protected:
    // The document on screen is of `type` (its bytes are kept when there are some).
    void show_as(uint16_t type) {
        // Assigns a one-byte placeholder only when no document exists, so a document set earlier
        // keeps its bytes.
        if (!state.document.present()) state.document.assign({'x'});
        state.document_type = type;
    }

    HeadlessHost host;
    ProgramState state{host};
};

TEST_F(BitmapDocument, DrawnAtItsOwnSizeWithStretchModeBySize) {
    struct Case {
        int32_t width, height;
        uint32_t stretch_mode;
    };
    // Of these sizes, only 1280 x 1734 is drawn with stretch mode 1; one row shorter, or 40 x 30,
    // uses 3.
    for (const Case c : {Case{1280, 1734, 1}, Case{1280, 1733, 3}, Case{40, 30, 3}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const Bytes image = make_bitmap(c.width, c.height, 4, 16, [](int32_t x, int32_t) { return static_cast<uint32_t>(x % 16); });
        draw_bitmap_document(display_context(state), image);
        ASSERT_FALSE(state.display.metafile.empty());
        EXPECT_EQ(state.display.frame_width, c.width);
        EXPECT_EQ(state.display.frame_height, c.height);
        EXPECT_EQ(state.display.view_width, c.width);
        EXPECT_EQ(state.display.view_height, c.height);
        // The mode is read from the first SETSTRETCHBLTMODE record in the recorded metafile.
        EXPECT_EQ(first_record_value(state.display.metafile, kEmrSetStretchBltMode), int64_t{c.stretch_mode});
    }
}

TEST_F(BitmapDocument, InvalidBitmapStartsNoMetafile) {
    // Four bytes are too short to be a valid bitmap: nothing is recorded and recording stays off.
    draw_bitmap_document(display_context(state), Bytes{'B', 'M', 1, 2});
    EXPECT_TRUE(state.display.metafile.empty());
    EXPECT_FALSE(state.display.recording);
}

TEST_F(BitmapDocument, RenderedBackToTheSamePixels) {
    // Drawn 1:1 and rendered at its own size, a bitmap keeps its pixels.
    const Bytes image = make_bitmap(64, 16, 4, 16, [](int32_t x, int32_t y) { return static_cast<uint32_t>((x + y) % 5); });
    draw_bitmap_document(display_context(state), image);
    show_as(kCapturePlot);  // render rather than copy
    // true asks for the file form with its 14-byte header.
    const std::optional<Bytes> rendered = document_to_bitmap(state, true);
    ASSERT_TRUE(rendered.has_value());
    const DibInfo info = parse_dib(*rendered);
    ASSERT_EQ(info.invalid, 0);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            // Colours, not indices, are compared, because the rendered palette has its own order.
            const Bgr want = dib_palette_colour(image, parse_dib(image), static_cast<int>(test::pixel_at(image, x, y)));
            const Bgr got = dib_palette_colour(*rendered, info, static_cast<int>(test::pixel_at(*rendered, x, y)));
            ASSERT_EQ((std::array<uint8_t, 3>{got.b, got.g, got.r}), (std::array<uint8_t, 3>{want.b, want.g, want.r}))
                << x << "," << y;
        }
}

TEST_F(BitmapDocument, BitmapDocumentIsCopiedWithOrWithoutFileHeader) {
    const Bytes image = make_bitmap(8, 2, 24, 0, [](int32_t x, int32_t) { return static_cast<uint32_t>(x); });
    state.document.assign(image);
    show_as(kCaptureBitmap);
    // Setup has chosen another type since: the document decides.
    state.settings.capture_type = kCaptureTabular;
    // The bitmap document's own bytes are returned unchanged; without the header, only the first
    // 14 bytes are dropped.
    EXPECT_EQ(document_to_bitmap(state, true), image);
    EXPECT_EQ(document_to_bitmap(state, false), Bytes(image.begin() + 14, image.end()));
}

// A rendered EMF document in file form is the packed DIB behind a 14-byte header. The header holds
// "BM", the total size at offset 2, and the pixel offset at 10; with four colours at 4 bits that
// is 104 + 14.
TEST_F(BitmapDocument, RenderedDocumentGetsItsFileHeader) {
    state.display = striped_display(640, 4, distinct_colours(3));
    show_as(kDocumentEmf);
    const std::optional<Bytes> packed = document_to_bitmap(state, false);
    const std::optional<Bytes> file = document_to_bitmap(state, true);
    ASSERT_TRUE(packed && file);
    EXPECT_EQ(file->size(), packed->size() + 14);
    EXPECT_EQ((*file)[0], 'B');
    EXPECT_EQ((*file)[1], 'M');
    EXPECT_EQ(get_le32(&(*file)[2]), file->size());
    EXPECT_EQ(get_le32(&(*file)[10]), 104u + 14u);
    EXPECT_TRUE(std::equal(packed->begin(), packed->end(), file->begin() + 14));
}

TEST_F(BitmapDocument, FailuresAndTextDocuments) {
    // A printer-graphics capture with no display metafile fails and reports the conversion error.
    show_as(kCapturePrinterGraphics);  // no display metafile
    EXPECT_FALSE(document_to_bitmap(state, true).has_value());
    EXPECT_EQ(host.messages, (std::vector<std::string>{"Error converting display to a bitmap"}));
    host.messages.clear();
    // A tabular document is text: no bitmap and no message.
    show_as(kCaptureTabular);
    EXPECT_FALSE(document_to_bitmap(state, true).has_value());
    EXPECT_TRUE(host.messages.empty());
    // No document at all.
    state.document.release();
    state.settings.capture_type = kCaptureBitmap;
    // With no document, a bitmap capture type in settings still gives nothing, silently.
    EXPECT_FALSE(document_to_bitmap(state, true).has_value());
    EXPECT_TRUE(host.messages.empty());
}

}  // namespace
}  // namespace quelix
