/*
 * Checks the bytes EmfRecorder produces: records_of walks them record by record using each
 * record's size, and the header read back with read_emf_header must agree with that walk and with
 * the file's length. Other tests cover an empty picture, reuse of freed object slots and the
 * values select_object returns.
 */
#include "gfx/emf_recorder.h"

#include "core/byte_order.h"
#include "gfx/emf_player.h"
#include "gfx_samples.h"

#include <gtest/gtest.h>

#include <map>

namespace quelix {
namespace {

struct RecordInfo {
    uint32_t type;
    uint32_t size;
};

// Walks from offset 0, so the header counts as a record; a size of 0 stops the walk rather than
// looping on the same offset.
std::vector<RecordInfo> records_of(const std::vector<uint8_t>& emf) {
    std::vector<RecordInfo> out;
    for (std::size_t at = 0; at + 8 <= emf.size();) {
        const uint32_t size = get_le32(emf.data() + at + 4);
        out.push_back({get_le32(emf.data() + at), size});
        if (size == 0) break;
        at += size;
    }
    return out;
}

TEST(EmfRecorder, HeaderDescribesTheWholeFile) {
    EmfRecorder recorder(1000, 800);
    draw_sample(recorder, test::one_bit_dib(16, 16, [](int x, int) { return x == 3; }));
    const std::vector<uint8_t> emf = recorder.finish();

    const std::vector<RecordInfo> records = records_of(emf);
    ASSERT_GE(records.size(), 3u);
    // Type 1, the header, must come first.
    EXPECT_EQ(records.front().type, 1u);
    EXPECT_EQ(records.back().type, 14u);  // EOF
    EXPECT_EQ(records.back().size, 20u);
    std::size_t total = 0;
    for (const RecordInfo& r : records) {
        SCOPED_TRACE("record type " + std::to_string(r.type));
        EXPECT_EQ(r.size % 4, 0u);
        total += r.size;
    }
    // The record sizes must add up to exactly the file's length, leaving no bytes before, between
    // or after records.
    EXPECT_EQ(total, emf.size());

    const std::optional<EmfHeader> header = read_emf_header(emf);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->bytes, emf.size());
    EXPECT_EQ(header->records, records.size());
    EXPECT_EQ(header->handles, 3);  // the pen and the fill brush, plus the reserved index 0
    // 1000 x 800 pixels of a 96-dpi device, in 0.01 mm rounded up.
    EXPECT_EQ(header->frame, (Rect{0, 0, 26459, 21167}));
    EXPECT_EQ(header->device_px, (Size{1920, 1440}));
    EXPECT_EQ(header->device_mm, (Size{508, 381}));
    // Bounds: inclusive device pixels of everything drawn, from the frame's
    // origin.
    EXPECT_EQ(header->bounds, (Rect{0, 0, 300, 400}));
    // Offset 40 of the header holds the signature word, which must be written exactly.
    EXPECT_EQ(get_le32(emf.data() + 40), 0x464D4520u);
    EXPECT_EQ(check_emf(emf), EmfStatus::ok);
}

// An empty picture is the 108-byte header plus the 20-byte EOF. finish starts a new file, so the
// second one holds header, move_to, line_to and EOF: four records.
TEST(EmfRecorder, EmptyPictureHasEmptyBoundsAndRestartsAfterFinish) {
    EmfRecorder recorder(10, 10);
    const std::vector<uint8_t> first = recorder.finish();
    ASSERT_EQ(first.size(), 108u + 20u);
    EXPECT_EQ(read_emf_header(first)->bounds, (Rect{0, 0, -1, -1}));
    recorder.move_to({1, 1});
    recorder.line_to({5, 5});
    const std::vector<uint8_t> second = recorder.finish();
    EXPECT_EQ(read_emf_header(second)->records, 4u);
    // From the frame's origin, where Inkscape puts the bounds' top left.
    EXPECT_EQ(read_emf_header(second)->bounds, (Rect{0, 0, 5, 5}));
}

// Deleting the pen frees slot 1, so each new pen takes it again, and the handle count stays at 2
// with the reserved index 0.
TEST(EmfRecorder, ReusesFreedObjectSlots) {
    EmfRecorder recorder(10, 10);
    for (int i = 0; i < 5; ++i) {
        const ObjectId pen = recorder.create_pen(PenStyle::solid, 1, kBlack);
        EXPECT_EQ(pen, 1u);
        recorder.select_object(pen);
        recorder.select_object(stock_object(StockObject::black_pen));
        recorder.delete_object(pen);
    }
    EXPECT_EQ(read_emf_header(recorder.finish())->handles, 2);
}

// The first selects return the stock black pen and white brush, which the test expects to be
// selected at the start; an id that was never created gives 0.
TEST(EmfRecorder, SelectReturnsThePreviousObjectOfTheSameKind) {
    EmfRecorder recorder(10, 10);
    const ObjectId pen = recorder.create_pen(PenStyle::solid, 1, kBlack);
    const ObjectId brush = recorder.create_brush(kWhite);
    EXPECT_EQ(recorder.select_object(pen), stock_object(StockObject::black_pen));
    EXPECT_EQ(recorder.select_object(brush), stock_object(StockObject::white_brush));
    EXPECT_EQ(recorder.select_object(stock_object(StockObject::null_pen)), pen);
    EXPECT_EQ(recorder.select_object(99), 0u);  // never created
}

}  // namespace
}  // namespace quelix
