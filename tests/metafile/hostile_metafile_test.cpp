// Metafiles made to cost time or memory: object tables filled past their
// limit and storms of clip records. They must play with bounded work and
// output and still give the right picture.
#include "gfx/emf_recorder.h"
#include "gfx/emf_records.h"
#include "gfx/wmf_reader.h"
#include "gfx/wmf_records.h"
#include "metafile_builders.h"

#include <gtest/gtest.h>

namespace quelix {
namespace {

using test::EmfBuilder;
using test::render_emf;
using test::WmfBuilder;

constexpr QRgb kRedPixel = 0xFFFF0000, kWhitePixel = 0xFFFFFFFF;
constexpr uint32_t kNullPen = 0x80000008;

uint16_t w16(int v) { return static_cast<uint16_t>(v); }

// A red square over logical 0..1000 with a null pen, in a WMF whose window is
// that square; `before` adds records ahead of it, and the brush and pen are
// expected in the slots given.
template <typename Records>
std::optional<std::vector<uint8_t>> red_square_wmf(Records&& before, uint16_t brush_slot, uint16_t pen_slot) {
    WmfBuilder wmf;
    wmf.add(wmf::kSetWindowOrg, {0, 0}).add(wmf::kSetWindowExt, {1000, 1000});
    before(wmf);
    wmf.add(wmf::kCreateBrushIndirect, {0, 0x00FF, 0, 0})
        .add(wmf::kCreatePenIndirect, {5, 0, 0, 0, 0})
        .add(wmf::kSelectObject, {brush_slot})
        .add(wmf::kSelectObject, {pen_slot})
        .add(wmf::kRectangle, {1000, 1000, 0, 0});
    return wmf_to_emf(wmf.finish(), {0, 0, 1000, 1000});
}

TEST(HostileMetafileTest, ObjectsPastTheSixteenBitTableAreDropped) {
    // 65,537 pens in a file that declares 8 slots: the table grows to what a
    // 16-bit index reaches, the last pen is dropped, and playing ends.
    WmfBuilder wmf;
    for (int i = 0; i < 65537; ++i) wmf.add(wmf::kCreatePenIndirect, {0, 1, 0, 0, 0});
    wmf.add(wmf::kSelectObject, {0xFFFF}).add(wmf::kLineTo, {10, 10});
    const std::optional<std::vector<uint8_t>> emf = wmf_to_emf(wmf.finish(8), {0, 0, 100, 100});
    ASSERT_TRUE(emf);
    EXPECT_EQ(check_emf(*emf), EmfStatus::ok);
}

TEST(HostileMetafileTest, FreedSlotsAreTakenLowestFirst) {
    // Slots 0..9 filled, 7 and 3 freed: the brush goes to 3, the pen to 7.
    const auto emf = red_square_wmf(
        [](WmfBuilder& wmf) {
            for (int i = 0; i < 10; ++i) wmf.add(wmf::kCreatePenIndirect, {0, 1, 0, 0, 0});
            wmf.add(wmf::kDeleteObject, {7}).add(wmf::kDeleteObject, {3});
        },
        3, 7);
    ASSERT_TRUE(emf);
    EXPECT_EQ(render_emf(*emf, 100, 100).pixel(50, 50), kRedPixel);
}

// Holes of 10 x 10 units on a 40-unit grid: `count` of them, 25 to a row.
struct Hole {
    int x, y;
};
Hole hole(int i) { return {40 * (i % 25) + 15, 40 * (i / 25) + 15}; }

void expect_holes(const QImage& image, int count, double scale) {
    for (const int i : {0, count / 2, count - 1}) {
        SCOPED_TRACE(i);
        const Hole h = hole(i);
        EXPECT_EQ(image.pixel(static_cast<int>((h.x + 5) * scale), static_cast<int>((h.y + 5) * scale)), kWhitePixel);
        EXPECT_EQ(image.pixel(static_cast<int>((h.x - 5) * scale), static_cast<int>((h.y + 5) * scale)), kRedPixel);
    }
}

TEST(HostileMetafileTest, WmfClipStormKeepsEveryHoleInOneRecordedClip) {
    constexpr int kHoles = 600;
    const auto emf = red_square_wmf([](WmfBuilder& wmf) {
        for (int i = 0; i < kHoles; ++i) {
            const Hole h = hole(i);
            wmf.add(wmf::kExcludeClipRect, {w16(h.y + 10), w16(h.x + 10), w16(h.y), w16(h.x)});
        }
    }, 0, 1);
    ASSERT_TRUE(emf);
    // One clip of about a thousand rectangles, not one clip per record.
    EXPECT_LT(emf->size(), 64u << 10);
    expect_holes(render_emf(*emf, 1000, 1000), kHoles, 1.0);
}

TEST(HostileMetafileTest, EmfClipStormKeepsEveryHole) {
    constexpr int kHoles = 2000;
    EmfBuilder emf(1000, 1000);
    emf.add(emf::kCreateBrushIndirect, {1, emf::kBrushSolid, 0x0000FF, 0})
        .add(emf::kSelectObject, {1})
        .add(emf::kSelectObject, {kNullPen});
    for (int i = 0; i < kHoles; ++i) {
        const Hole h = hole(i % 625);  // the rows repeat: excluding twice is harmless
        emf.add(emf::kExcludeClipRect, {static_cast<uint32_t>(h.x), static_cast<uint32_t>(h.y),
                                        static_cast<uint32_t>(h.x + 10), static_cast<uint32_t>(h.y + 10)});
    }
    emf.add(emf::kRectangle, {0, 0, 1000, 1000});
    const std::vector<uint8_t> bytes = emf.finish();
    expect_holes(render_emf(bytes, 500, 500), 625, 0.5);
    // Recorded again (as saving converts it), the clip is written once.
    EmfRecorder recorder(1000, 1000);
    ASSERT_EQ(play_emf(bytes, recorder, {0, 0, 1000, 1000}), EmfStatus::ok);
    EXPECT_LT(recorder.finish().size(), 128u << 10);
}

}  // namespace
}  // namespace quelix
