// A recording passes every call on unchanged, and its replay on a fresh
// context makes the same calls again: the same picture, call for call.
#include "gfx/draw_recording.h"

#include "gfx/emf_player.h"
#include "gfx/painter_context.h"
#include "gfx_samples.h"
#include "support/corpus.h"
#include "support/recording_context.h"
#include "support/temp_dir.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

namespace quelix {
namespace {

// Every call a context takes, besides those of draw_sample.
void draw_everything(DrawContext& dc, const test::OneBitDib& dib) {
    // The shared sample comes first; the calls after it cover the rest of the DrawContext
    // interface.
    test::draw_sample(dc, dib);
    dc.set_window_org({-5, -5});
    dc.set_window_ext({400, 400});
    dc.set_viewport_org({2, 3});
    dc.set_viewport_ext({380, 390});
    // The clip, raster operation, fill mode and objects selected below all fall between this save
    // and the restore_dc(-1) further down.
    dc.save_dc();
    const Point square[] = {{20, 20}, {120, 20}, {120, 120}, {20, 120}};
    const uint32_t one[] = {4};
    // One figure of four points: the counts array gives the number of points in each figure.
    dc.set_clip(square, one);
    dc.set_rop2(kRop2CopyPen);
    dc.set_poly_fill_mode(PolyFillMode::winding);
    const ObjectId see_through = dc.create_alpha_brush({0, 0, 255}, 100);
    dc.select_object(see_through);
    dc.fill_rect({0, 0, 60, 60});
    const ObjectId styled = dc.create_styled_pen(PenSpec{PenStyle::dash, 3, {9, 8, 7}, 200, LineCap::round, LineJoin::bevel});
    dc.select_object(styled);
    dc.line_to({90, 10});
    const ObjectId hatch = dc.create_hatch_brush(HatchStyle::cross, {0, 128, 0});
    dc.select_object(hatch);
    dc.poly_polygon(square, one);
    // The pattern brush takes the same one-bit bitmap as the sample's stretch_dib, so the bitmap
    // bytes must also survive recording and replay here.
    const ObjectId pattern = dc.create_pattern_brush(dib.info, dib.bits);
    dc.select_object(pattern);
    dc.pat_blt({30, 30, 90, 90}, kRopPatCopy);
    dc.restore_dc(-1);
    dc.move_to({0, 300});
    const Point run[] = {{10, 310}, {20, 300}, {30, 310}};
    dc.lines_to(run);
    dc.polyline(run);
    dc.set_bk_colour({250, 240, 230});
    const ObjectId font = dc.create_font(FontSpec{.height = 20, .face = u"Sans"});
    dc.select_object(font);
    dc.text_out(TextRun{{40, 200}, u"Text", {}, 0, {}});
    dc.label_text({40, 230, 140, 250}, "S11 <&>", false);
    dc.alpha_dib({200, 200, 32, 32}, {0, 0, 16, 16}, dib.info, dib.bits, 128, false);
    dc.transparent_dib({240, 200, 32, 32}, {0, 0, 16, 16}, dib.info, dib.bits, kWhite);
    // Each object created above is deleted, in an order other than that of creation, so deletion
    // is recorded as well.
    dc.delete_object(hatch);
    dc.delete_object(pattern);
    dc.delete_object(font);
    dc.delete_object(see_through);
    dc.delete_object(styled);
}

// direct is the reference, passed_on receives the calls through the tee, and replayed receives
// them from the recording; all three call lists must be equal.
TEST(DrawRecording, PassesOnAndReplaysEveryCall) {
    const test::OneBitDib dib = test::one_bit_dib(16, 16, [](int x, int y) { return x == y; });
    test::RecordingContext direct, passed_on, replayed;
    draw_everything(direct, dib);
    DrawRecording recording;
    {
        RecordingTee tee(passed_on, recording);
        draw_everything(tee, dib);
    }
    recording.replay(replayed);
    EXPECT_EQ(passed_on.calls, direct.calls);
    EXPECT_EQ(replayed.calls, direct.calls);
    // clear must leave the recording empty.
    recording.clear();
    EXPECT_TRUE(recording.empty());
}

// Draws into a white 640 by 480 image with equal window and viewport extents, so one logical unit
// is one pixel; the context is closed before the image is returned.
QImage paint(const std::function<void(DrawContext&)>& draw) {
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    {
        PainterContext dc(painter);
        dc.set_map_mode(MapMode::anisotropic);
        dc.set_window_ext({640, 480});
        dc.set_viewport_ext({640, 480});
        draw(dc);
    }
    return image;
}

// Bitmaps, brushes, fonts, clips and paths of other programs' metafiles:
// played, played through a recording, and replayed, they look the same.
TEST(DrawRecording, ReplayedMetafilesLookAsPlayed) {
    std::filesystem::path dir;
    test::require_corpus("images", dir);
    // require_corpus leaves dir empty when the corpus is not there, and the test then ends without
    // checks.
    if (dir.empty()) return;
    for (const char* name : {"emf/test_libuemf_ref.emf", "emf/nested_wmf.emf", "emf/test_libuemf_p_ref.emf"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> emf = test::read_file(dir / name);
        // The frame matches the image, so playback maps the metafile onto the whole picture.
        const Rect frame{0, 0, 640, 480};
        const QImage played = paint([&](DrawContext& dc) { play_emf(emf, dc, frame); });
        DrawRecording recording;
        const QImage passed_on = paint([&](DrawContext& dc) {
            RecordingTee tee(dc, recording);
            play_emf(emf, tee, frame);
        });
        const QImage replayed = paint([&](DrawContext& dc) { recording.replay(dc); });
        // QImage equality compares pixels, so passing through the tee and replaying must each draw
        // the same picture as plain playback.
        EXPECT_EQ(passed_on, played);
        EXPECT_EQ(replayed, played);
    }
}

}  // namespace
}  // namespace quelix
