// Save and the text export go by the document on screen, whatever the
// capture type chosen in Setup since; a refused save leaves an existing
// file alone; a failed load gives back the capture type it changed.
#include "program/document_command.h"
#include "program/text_copy.h"
#include "files/load_document.h"
#include "files/save_document.h"
#include "files_fixture.h"
#include "gfx/emf_recorder.h"
#include "image/bmp_fixture.h"
#include "image/dib.h"
#include "textview/text_export.h"

namespace quelix {
namespace {

using test::read_file;
using test::write_file;

const std::vector<uint8_t> kPrecious = {'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'};

std::vector<uint8_t> small_emf() {
    EmfRecorder recorder(200, 100);
    recorder.move_to({0, 0});
    recorder.line_to({199, 99});
    return recorder.finish();
}

std::vector<uint8_t> small_bitmap() {
    return test::make_bitmap(16, 4, 4, 16, [](int32_t x, int32_t y) { return static_cast<uint32_t>((x + y) % 16); });
}

class ShownDocumentTest : public test::FilesTest {
protected:
    // Loads `bytes` under `name` as the Load command does, then Setup
    // chooses `setting` as the capture type.
    void show(const std::string& name, const std::vector<uint8_t>& bytes, uint16_t setting) {
        write_file(dir / name, bytes);
        state.busy = 1;
        const int32_t length = load_document_from(state, dir / name);
        ASSERT_GT(length, 0) << name;
        end_document_command(state, length);
        state.settings.capture_type = setting;
    }
};

// (document shown, capture type chosen since, target) -> what is written.
TEST_F(ShownDocumentTest, SaveWritesTheShownDocumentWhateverSetupChose) {
    enum class Written { bitmap_of_document, rendered_bmp, text, refused };
    struct Case {
        const char* shown;
        uint16_t setting;
        const char* target;
        Written written;
        const char* message;
    };
    const Case cases[] = {
        // Setup's OK on a loaded metafile sets 20: the BMP is still rendered.
        {"pic.emf", kCaptureBitmap, "out.bmp", Written::rendered_bmp, nullptr},
        {"pic.emf", kCaptureTabular, "out.bmp", Written::rendered_bmp, nullptr},
        {"pic.emf", kCaptureTabular, "out.txt", Written::refused, "No Tabular Data file to convert"},
        // Tabular data with Setup on Bit Map: text is written, a BMP refused.
        {"data.dat", kCaptureBitmap, "out.txt", Written::text, nullptr},
        {"data.dat", kCaptureBitmap, "out.tab", Written::text, nullptr},
        {"data.dat", kCaptureBitmap, "out.bmp", Written::refused, "Error converting display"},
        {"data.dat", kCaptureBitmap, "out.wmf", Written::refused, "No active metafile to save"},
        // A bitmap with Setup on tabular data.
        {"pic.bmp", kCaptureTabular, "out.bmp", Written::bitmap_of_document, nullptr},
        {"pic.bmp", kCaptureServiceLog, "out.txt", Written::refused, "No Tabular Data file to convert"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shown) + " -> " + c.target);
        host.messages.clear();
        const std::string shown = c.shown;
        const std::vector<uint8_t> bytes = shown.ends_with(".emf")   ? small_emf()
                                           : shown.ends_with(".bmp") ? small_bitmap()
                                                                     : bytes_of("PNT DISTANCE\n1  2.5 mm\n");
        show(shown, bytes, c.setting);
        const std::filesystem::path target = dir / c.target;
        write_file(target, kPrecious);

        const int saved = save_document_to(state, target);
        const std::vector<uint8_t> written = read_file(target);
        switch (c.written) {
            case Written::refused:
                EXPECT_EQ(saved, 0);
                EXPECT_EQ(host.messages, std::vector<std::string>{c.message});
                EXPECT_EQ(written, kPrecious);
                break;
            case Written::bitmap_of_document:
                EXPECT_EQ(saved, 1);
                EXPECT_EQ(written, document_bytes());
                break;
            case Written::rendered_bmp: {
                EXPECT_EQ(saved, 1);
                EXPECT_EQ(parse_dib(written).invalid, 0);
                EXPECT_NE(written, small_emf());
                break;
            }
            case Written::text:
                EXPECT_EQ(saved, 1);
                EXPECT_NE(std::string(written.begin(), written.end()).find("PNT"), std::string::npos);
                break;
        }
        if (c.written != Written::refused) {
            EXPECT_TRUE(host.messages.empty());
        }
    }
}

TEST_F(ShownDocumentTest, SaveDialogFilterFollowsTheShownDocument) {
    show("data.dat", bytes_of("PNT DISTANCE\n"), kCaptureBitmap);
    answer_dialog(dir / "out.dat");
    save_document(state);
    ASSERT_EQ(host.file_dialogs.size(), 1u);
    ASSERT_FALSE(host.file_dialogs[0].filters.empty());
    EXPECT_EQ(host.file_dialogs[0].filters[0].description, "Tabular (DAT)");
}

// The spreadsheet form of tabular data drops the prose before "PNT"; a
// service log keeps every line. The export follows the document.
TEST_F(ShownDocumentTest, TextCopyExportsAsTheShownDocument) {
    show("data.dat", bytes_of("prose line\nPNT DISTANCE\n1  2.5 mm\n"), kCaptureServiceLog);
    ASSERT_GE(accept_text_copy(state, kCopyExcel), 0);
    ASSERT_EQ(host.clipboard_texts.size(), 1u);
    const std::string& text = host.clipboard_texts[0];
    EXPECT_EQ(text.find("prose"), std::string::npos) << text;
    EXPECT_NE(text.find("2.500000e-001"), std::string::npos) << text;
}

TEST_F(ShownDocumentTest, MetafileFormatsWithNothingToWriteLeaveTheFileAlone) {
    // Plain text under a metafile name, and a metafile that names no picture.
    show("log.txt", bytes_of("service log\n"), kCaptureServiceLog);
    for (const char* name : {"keep.wmf", "keep.emf"}) {
        SCOPED_TRACE(name);
        host.messages.clear();
        write_file(dir / name, kPrecious);
        EXPECT_EQ(save_document_to(state, dir / name), 0);
        EXPECT_EQ(host.messages, std::vector<std::string>{"No active metafile to save"});
        EXPECT_EQ(read_file(dir / name), kPrecious);
    }
}

TEST_F(ShownDocumentTest, FailedLoadGivesBackTheCaptureType) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    const Case cases[] = {
        {"broken.png", bytes_of("not a png"), "Corrupt PNG File"},
        {"broken.jpg", bytes_of("not a jpeg"), "Corrupt JPG File"},
        {"broken.wmf", bytes_of("not a wmf"), "Not a Placeable Meta File"},
        {"broken.bmp", bytes_of("BM short"), "Bitmap is Corrupt"},
        {"empty.hgl", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.messages.clear();
        state.settings.capture_type = kCapturePrinterGraphics;
        write_file(dir / c.name, c.bytes);
        EXPECT_LT(load_document_from(state, dir / c.name), 1);
        EXPECT_EQ(state.settings.capture_type, kCapturePrinterGraphics);
        if (c.message) {
            EXPECT_EQ(host.messages, std::vector<std::string>{c.message});
        }
    }
}

TEST_F(ShownDocumentTest, LongPathsAreUsedWhole) {
    // Deeper than the 780-character name buffer, each part within NAME_MAX.
    std::filesystem::path deep = dir.path();
    while (deep.string().size() < 900) deep /= std::string(200, 'd');
    std::filesystem::create_directories(deep);
    const std::filesystem::path file = deep / "picture.bmp";
    const std::vector<uint8_t> bitmap = small_bitmap();
    write_file(file, bitmap);

    ASSERT_EQ(load_document_from(state, file), static_cast<int32_t>(bitmap.size()));
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(state.file_dialogs.file_name.size(), kFileNameMax);
    state.document_type = kCaptureBitmap;
    ASSERT_EQ(save_document_to(state, deep / "copy.bmp"), 1);
    EXPECT_EQ(read_file(deep / "copy.bmp"), bitmap);

    // A name the system refuses says so.
    const std::filesystem::path too_long = dir / std::string(300, 'n');
    EXPECT_EQ(save_document_to(state, too_long), 0);
    EXPECT_EQ(load_document_from(state, too_long), -1);
    EXPECT_EQ(host.messages, (std::vector<std::string>{"File name too long", "File name too long"}));
}

}  // namespace
}  // namespace quelix
