/*
 * Checks the metafile player by recording drawings with EmfRecorder, playing the bytes into a
 * RecordingContext that logs each call as a string, and comparing the logs with calls made
 * directly. Helpers edit the raw bytes, where each record begins with a little-endian 32-bit type
 * and a 32-bit size, and insert records before EOF while keeping the header's totals in step. A
 * parameterised suite corrupts a fresh sample in one place per case and expects it refused with no
 * call made.
 */
#include "gfx/emf_player.h"

#include "core/byte_order.h"
#include "gfx/emf_recorder.h"
#include "gfx_samples.h"
#include "support/recording_context.h"

#include <gtest/gtest.h>

#include <functional>

namespace quelix {
namespace {

// A 16 by 16 one-bit bitmap inked along its diagonal, used by every sample file.
const test::OneBitDib kDib = test::one_bit_dib(16, 16, [](int x, int y) { return x == y; });

// Each call records the shared sample onto a fresh 1000 by 800 recorder, so a test may change the
// returned bytes freely.
std::vector<uint8_t> sample_emf() {
    EmfRecorder recorder(1000, 800);
    draw_sample(recorder, kDib);
    return recorder.finish();
}

// Offset of the first record of `type`, or 0.
std::size_t find_record(const std::vector<uint8_t>& emf, uint32_t type) {
    // The walk starts after the header, whose own size sits at offset 4, and advances by each
    // record's size. Returning 0 means not found, since offset 0 is the header, which the walk
    // never visits.
    for (std::size_t at = get_le32(emf.data() + 4); at + 8 <= emf.size(); at += get_le32(emf.data() + at + 4))
        if (get_le32(emf.data() + at) == type) return at;
    return 0;
}

// Puts a record in front of EOF and keeps the header's totals right.
void insert_before_eof(std::vector<uint8_t>& emf, const std::vector<uint8_t>& record) {
    // Type 14 is EOF. Offset 48 holds the file's byte count and offset 52 its record count; both
    // grow with the new record.
    const std::size_t eof = find_record(emf, 14);
    emf.insert(emf.begin() + static_cast<std::ptrdiff_t>(eof), record.begin(), record.end());
    put_le32(emf.data() + 48, static_cast<uint32_t>(emf.size()));
    put_le32(emf.data() + 52, get_le32(emf.data() + 52) + 1);
}

// Builds a record of the given type and size 8 + 4 bytes per word; for example record(54, {7, 8})
// is 16 bytes, with 7 and 8 as its two words.
std::vector<uint8_t> record(uint32_t type, std::vector<uint32_t> words) {
    std::vector<uint8_t> out(8 + 4 * words.size());
    put_le32(out.data(), type);
    put_le32(out.data() + 4, static_cast<uint32_t>(out.size()));
    for (std::size_t i = 0; i < words.size(); ++i) put_le32(out.data() + 8 + 4 * i, words[i]);
    return out;
}

TEST(EmfPlayer, RoundTripGivesTheSameDrawingCalls) {
    test::RecordingContext direct;
    draw_sample(direct, kDib);

    test::RecordingContext played;
    ASSERT_EQ(play_emf(sample_emf(), played, {0, 0, 1000, 800}), EmfStatus::ok);

    // The player keeps the file's mapping to itself; the target's is untouched.
    std::vector<std::string> expected = direct.calls;
    // map_mode calls are dropped from the expectation because the player does not pass them to the
    // target.
    std::erase_if(expected, [](const std::string& c) { return c.rfind("map_mode", 0) == 0; });
    // One-pixel pens are stored as cosmetic ones (width 0), which draw alike.
    for (std::string& c : expected) {
        // Only create_pen lines are changed, and nine characters are replaced, the length of "
        // width=1 ".
        if (const std::size_t at = c.find(" width=1 "); c.rfind("create_pen", 0) == 0 && at != std::string::npos)
            c.replace(at, 9, " width=0 ");
    }
    EXPECT_EQ(played.calls, expected);
    // Bitmaps reaching the context must be the same as well as the calls.
    EXPECT_EQ(played.images, direct.images);
}

// The 1000 by 800 frame goes onto a 500 by 400 target at (10, 20): half scale plus offset, so
// (100, 200) becomes (60, 120) and (1000, 800) becomes (510, 420).
TEST(EmfPlayer, ScalesTheFrameOntoTheTarget) {
    EmfRecorder recorder(1000, 800);
    recorder.move_to({100, 200});
    recorder.line_to({1000, 800});
    recorder.ellipse({0, 0, 500, 400});
    test::RecordingContext played;
    ASSERT_EQ(play_emf(recorder.finish(), played, {10, 20, 510, 420}), EmfStatus::ok);
    EXPECT_EQ(played.calls, (std::vector<std::string>{"move_to 60,120", "line_to 510,420", "ellipse 10,20,260,220"}));
}

// The window of 2000 by 1600 maps onto a viewport of 1000 by -800 with its origin at y 800, so y
// is flipped: (0, 0) lands at (0, 800) and (2000, 1600) at (1000, 0).
TEST(EmfPlayer, FollowsTheFilesOwnMapping) {
    EmfRecorder recorder(1000, 800);
    recorder.set_map_mode(MapMode::anisotropic);
    recorder.set_window_ext({2000, 1600});
    recorder.set_viewport_ext({1000, -800});
    recorder.set_viewport_org({0, 800});
    recorder.move_to({0, 0});
    recorder.line_to({2000, 1600});
    test::RecordingContext played;
    ASSERT_EQ(play_emf(recorder.finish(), played, {0, 0, 1000, 800}), EmfStatus::ok);
    EXPECT_EQ(played.calls, (std::vector<std::string>{"move_to 0,800", "line_to 1000,0"}));
}

TEST(EmfPlayer, SkipsUnknownRecordsBySize) {
    std::vector<uint8_t> emf = sample_emf();
    insert_before_eof(emf, record(0x7F, {1, 2, 3}));
    insert_before_eof(emf, record(54, {7, 8}));  // a line after the unknown one still plays
    test::RecordingContext played;
    ASSERT_EQ(play_emf(emf, played, {0, 0, 1000, 800}), EmfStatus::ok);
    // The record of type 54 plays as line_to, so its words 7 and 8 become the last call.
    EXPECT_EQ(played.calls.back(), "line_to 7,8");
}

// The file ends with its pen still selected; the player selects a stock object back before
// deleting the pen, so the pen is no longer selected when deleted.
TEST(EmfPlayer, ReleasesObjectsTheFileLeavesSelected) {
    EmfRecorder recorder(100, 100);
    recorder.select_object(recorder.create_pen(PenStyle::solid, 1, kBlack));
    test::RecordingContext played;
    ASSERT_EQ(play_emf(recorder.finish(), played, {0, 0, 100, 100}), EmfStatus::ok);
    EXPECT_EQ(played.calls, (std::vector<std::string>{"create_pen 1 style=0 width=0 colour=0,0,0", "select 1",
                                                      "select stock7", "delete 1"}));
}

struct Corruption {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> apply;
};

class MalformedEmf : public testing::TestWithParam<Corruption> {};

// No call at all may reach the target, so the whole file has to be refused before playback begins.
TEST_P(MalformedEmf, IsRefusedBeforeAnythingIsDrawn) {
    std::vector<uint8_t> emf = sample_emf();
    GetParam().apply(emf);
    test::RecordingContext played;
    EXPECT_EQ(play_emf(emf, played, {0, 0, 1000, 800}), EmfStatus::malformed);
    EXPECT_TRUE(played.calls.empty());
}

// The recorder's header record is 108 bytes, so kHeaderSize + 4 is the size field of the first
// record after it.
const std::size_t kHeaderSize = 108;

// Each case corrupts one field, either at a fixed header offset or in the first record of a type
// found with find_record; NoEof turns EOF into an unknown type, and SecondHeader turns a record
// into type 1. The case names name the tests.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedEmf,
    testing::Values(
        Corruption{"Empty", [](auto& e) { e.clear(); }},
        Corruption{"ShorterThanHeader", [](auto& e) { e.resize(80); }},
        Corruption{"Truncated", [](auto& e) { e.erase(e.end() - 4, e.end()); }},
        Corruption{"WrongSignature", [](auto& e) { e[40] = 'X'; }},
        Corruption{"NotAHeaderFirst", [](auto& e) { put_le32(e.data(), 2); }},
        Corruption{"HugeByteCount", [](auto& e) { put_le32(e.data() + 48, 0xFFFFFFF0u); }},
        Corruption{"ZeroFrameWidth", [](auto& e) { put_le32(e.data() + 32, 0); }},
        Corruption{"ZeroDeviceMillimetres", [](auto& e) { put_le32(e.data() + 80, 0); }},
        Corruption{"NoHandles", [](auto& e) { put_le16(e.data() + 56, 0); }},
        Corruption{"RecordSizeZero", [](auto& e) { put_le32(e.data() + kHeaderSize + 4, 0); }},
        Corruption{"RecordSizeNotMultipleOf4", [](auto& e) { put_le32(e.data() + kHeaderSize + 4, 13); }},
        Corruption{"RecordRunsPastTheEnd", [](auto& e) { put_le32(e.data() + kHeaderSize + 4, 0x10000); }},
        Corruption{"NoEof", [](auto& e) { put_le32(e.data() + find_record(e, 14), 0x7F); }},
        Corruption{"SecondHeader", [](auto& e) { put_le32(e.data() + find_record(e, 27), 1); }},
        Corruption{"PenIndexBeyondHandleTable", [](auto& e) { put_le32(e.data() + find_record(e, 38) + 8, 50); }},
        Corruption{"SelectIndexZero", [](auto& e) { put_le32(e.data() + find_record(e, 37) + 8, 0); }},
        Corruption{"LineRecordTooShort",
                   [](auto& e) { insert_before_eof(e, record(54, {})); }},
        Corruption{"BitmapBitsOutsideRecord",
                   [](auto& e) { put_le32(e.data() + find_record(e, 81) + 56, 0x7FFFFFF0u); }},
        Corruption{"BitmapInfoSizeHuge",
                   [](auto& e) { put_le32(e.data() + find_record(e, 81) + 52, 0xFFFFFFFFu); }}),
    [](const testing::TestParamInfo<Corruption>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quelix
