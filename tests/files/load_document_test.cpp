/*
 * Drives load_document through the FilesTest fixture. It takes a name as from the command line,
 * or, when the name is empty, the dialog answer queued on the headless host. The tests check the
 * capture type each extension sets, the loaded length, the conversion of RLE and PNG input, the
 * printer-graphics trailer, and that the failures tested leave the shown document and report
 * through host messages.
 */
#include "files/load_document.h"

#include "core/byte_order.h"
#include "files_fixture.h"
#include "image/bmp_fixture.h"
#include "image/dib.h"
#include "image/png_codec.h"
#include "image/rle.h"

namespace quelix {
namespace {

using test::read_file;
using test::write_file;

class LoadDocumentTest : public test::FilesTest {
protected:
    // A copy, because load_document takes the name as a mutable string and empties it after a
    // load.
    int32_t load(const std::string& name) {
        std::string command_line = name;
        return load_document(state, command_line);
    }
};

std::vector<uint8_t> small_bitmap() {
    // Pixel value (x + y) mod 16, so all of 0 to 15 appear.
    return test::make_bitmap(16, 4, 4, 16, [](int32_t x, int32_t y) { return static_cast<uint32_t>((x + y) % 16); });
}

// Appends text after the bitmap, to build trailers or trailing junk.
std::vector<uint8_t> with_text(std::vector<uint8_t> bytes, std::string_view text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

// The same bitmap bytes load as printer graphics under .PGR and as tabular under .dat. With no
// extension, the capture type set beforehand, S2p here, is kept. Each load returns the whole
// length.
TEST_F(LoadDocumentTest, ExtensionDecidesTheDocumentType) {
    const std::vector<uint8_t> bitmap = small_bitmap();
    write_file(dir / "page.PGR", bitmap);
    write_file(dir / "picture.dat", bitmap);
    write_file(dir / "noext", bitmap);

    EXPECT_EQ(load((dir / "page.PGR").string()), static_cast<int32_t>(bitmap.size()));
    EXPECT_EQ(state.settings.capture_type, kCapturePrinterGraphics);
    // A BMP under a .dat name is tabular text, taken as it is.
    EXPECT_EQ(load((dir / "picture.dat").string()), static_cast<int32_t>(bitmap.size()));
    EXPECT_EQ(state.settings.capture_type, kCaptureTabular);
    state.settings.capture_type = kCaptureS2p;
    EXPECT_EQ(load((dir / "noext").string()), static_cast<int32_t>(bitmap.size()));
    EXPECT_EQ(state.settings.capture_type, kCaptureS2p);
    EXPECT_TRUE(host.messages.empty());
}

// The loaded length is bfSize at byte 2, so 100 trailing bytes are dropped. A bfSize one past the
// end of the file gives -1 and "Bitmap is Corrupt".
TEST_F(LoadDocumentTest, BitmapLengthIsBfSizeAndCorruptOnesAreRefused) {
    const std::vector<uint8_t> bitmap = small_bitmap();
    write_file(dir / "extra.bmp", with_text(bitmap, std::string(100, 'x')));
    EXPECT_EQ(load((dir / "extra.bmp").string()), static_cast<int32_t>(bitmap.size()));
    EXPECT_EQ(document_bytes(), bitmap);

    std::vector<uint8_t> lying = bitmap;
    put_le32(lying.data() + 2, static_cast<uint32_t>(bitmap.size() + 1));
    write_file(dir / "short.bmp", lying);
    EXPECT_EQ(load((dir / "short.bmp").string()), -1);
    EXPECT_EQ(host.messages, std::vector<std::string>{"Bitmap is Corrupt"});
    EXPECT_EQ(document_bytes(), bitmap);  // the document shown before stays
}

// A kind Quelix writes but does not read, or any other unknown extension,
// is tried as a bitmap; when it is none, the message names the file and its
// kind. Bitmap extensions keep the bitmap's own message.
TEST_F(LoadDocumentTest, UnsupportedKindsAreNamedAndKeepTheShownDocument) {
    // The shown document is set first, so each refusal can be seen to leave it in place.
    set_document(small_bitmap(), kCaptureBitmap);
    struct Case {
        const char* name;
        std::string content;
        std::string message;
    };
    const Case cases[] = {
        {"shot.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "shot.svg: SVG files are not supported"},
        {"report.Pdf", "%PDF-1.4", "report.Pdf: PDF files are not supported"},
        {"rows.tab", "1\t2\r\n", "rows.tab: TAB files are not supported"},
        {"odd.bmx", "BM short", "Bitmap is Corrupt"},
        {"dotted.", "no kind at all", "Bitmap is Corrupt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared each time, so each case's single expected message is compared alone.
        host.messages.clear();
        write_file(dir / c.name, bytes_of(c.content));
        EXPECT_EQ(load((dir / c.name).string()), -1);
        EXPECT_EQ(host.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(document_bytes(), small_bitmap());
        EXPECT_EQ(state.settings.capture_type, kCaptureBitmap);
    }
    // A real bitmap under an unknown extension still loads.
    host.messages.clear();
    write_file(dir / "screen.xyz", small_bitmap());
    EXPECT_GT(load((dir / "screen.xyz").string()), 0);
    EXPECT_TRUE(host.messages.empty());
}

// A 12-colour 8-bit bitmap, RLE-compressed, loads as plain 4-bit with the same pixel at (7, 2); a
// 24-bit bitmap loads byte for byte.
TEST_F(LoadDocumentTest, RleEightBitmapOfTwelveColoursBecomesPlainFourBit) {
    std::vector<uint8_t> bitmap =
        test::make_bitmap(30, 6, 8, 256, [](int32_t x, int32_t y) { return static_cast<uint32_t>((x / 3 + y) % 12); });
    DibInfo info = parse_dib(bitmap);
    std::optional<std::vector<uint8_t>> rle = rle_compress(bitmap, info);
    ASSERT_TRUE(rle);
    write_file(dir / "rle.bmp", *rle);
    ASSERT_GT(load((dir / "rle.bmp").string()), 0);
    const DibInfo loaded = parse_dib(document_bytes());
    EXPECT_EQ(loaded.bit_count, 4);
    EXPECT_EQ(loaded.compression, kBiRgb);
    EXPECT_EQ(test::pixel_at(document_bytes(), 7, 2), test::pixel_at(bitmap, 7, 2));

    const std::vector<uint8_t> rgb = test::make_bitmap(7, 3, 24, 0, [](int32_t x, int32_t) { return 0x0A0B0Cu * x; });
    write_file(dir / "rgb.bmp", rgb);
    ASSERT_GT(load((dir / "rgb.bmp").string()), 0);
    EXPECT_EQ(document_bytes(), rgb);
}

TEST_F(LoadDocumentTest, PngBecomesABitmapDocument) {
    std::vector<uint8_t> png = small_bitmap();
    // Converts in place, with the same vector as input and output; 0 means success.
    ASSERT_EQ(bmp_to_png(png, png), 0);
    write_file(dir / "shot.png", png);
    ASSERT_GT(load((dir / "shot.png").string()), 0);
    EXPECT_EQ(state.settings.capture_type, kCaptureBitmap);
    EXPECT_EQ(parse_dib(document_bytes()).width, 16);

    // Bitmap bytes under a .png name are decoded as PNG and refused.
    write_file(dir / "fake.png", small_bitmap());
    EXPECT_EQ(load((dir / "fake.png").string()), -1);
    EXPECT_EQ(host.messages, std::vector<std::string>{"Corrupt PNG File"});
}

// After the bitmap, "##OPGR" in any case, then at most 1800 characters, becomes pgr_header_text.
// 1801 characters, another marker or no trailer give an empty header, and the loaded length and
// document are the bitmap alone each time.
TEST_F(LoadDocumentTest, PrinterGraphicsTrailerUpTo1800Characters) {
    const std::vector<uint8_t> bitmap = small_bitmap();
    struct Case {
        std::string trailer;
        std::string header;
    } const cases[] = {
        {"##OPGR" + std::string(1800, 'h'), std::string(1800, 'h')},
        {"##OPGR" + std::string(1801, 'h'), ""},
        {"##opgrTitle\r\n", "Title\r\n"},
        {"##OPGR", ""},
        {"##OPXRText", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("trailer " + c.trailer.substr(0, 12));
        // Reset to "stale" each time, so an empty header is seen to be written, not left.
        state.pgr_header_text = "stale";
        write_file(dir / "page.pgr", with_text(bitmap, c.trailer));
        EXPECT_EQ(load((dir / "page.pgr").string()), static_cast<int32_t>(bitmap.size()));
        EXPECT_EQ(state.pgr_header_text, c.header) << c.trailer.substr(0, 12);
        EXPECT_EQ(document_bytes(), bitmap);
    }
}

// A quoted name loads, the name argument is emptied and the file's directory becomes
// last_directory. A missing file gives -1 and a message naming its path.
TEST_F(LoadDocumentTest, CommandLineNameWithQuotesAndMissingFile) {
    write_file(dir / "my shot.bmp", small_bitmap());
    std::string name = "\"" + (dir / "my shot.bmp").string() + "\"";
    EXPECT_GT(load_document(state, name), 0);
    EXPECT_TRUE(name.empty());
    EXPECT_EQ(field_text(state.settings.last_directory), dir.path().string());

    const std::string missing = (dir / "gone.bmp").string();
    EXPECT_EQ(load("\"" + missing + "\""), -1);
    EXPECT_EQ(host.messages, std::vector<std::string>{"File " + missing + " Not Found"});
    EXPECT_TRUE(state.document.present());  // the shot loaded before stays

    // A long name is cut to fit the message.
    host.messages.clear();
    // Three 200-character components make a path past 255 characters. The message is cut to
    // exactly 255 and still ends in " Not Found", so the path is what gets shortened.
    EXPECT_EQ(load((dir / std::string(200, 'a') / std::string(200, 'b') / std::string(200, 'c')).string()), -1);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].size(), 255u);
    EXPECT_TRUE(host.messages[0].ends_with(" Not Found"));
}

TEST_F(LoadDocumentTest, DialogCancelAndMissingFileKeepTheShownDocumentAndSayNothing) {
    set_document(small_bitmap(), kCaptureBitmap);
    state.text_view.append_text("kept", 0);
    state.text_view.new_line();
    // An empty name opens the dialog; with no answer queued it is cancelled, so -1 comes back and
    // the document and text view are unchanged.
    EXPECT_EQ(load(""), -1);
    ASSERT_EQ(host.file_dialogs.size(), 1u);
    EXPECT_TRUE(host.file_dialogs[0].title.ends_with(" - Display File"));
    EXPECT_EQ(host.file_dialogs[0].filters.size(), 11u);
    EXPECT_EQ(document_bytes(), small_bitmap());
    EXPECT_EQ(state.text_view.line_count(), 1);

    // A missing file chosen in the dialog gives -1 with no message, unlike a command-line name;
    // the filter index and file name are kept for the next dialog.
    answer_dialog(dir / "absent.bmp", 3);
    EXPECT_EQ(load(""), -1);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(document_bytes(), small_bitmap());
    EXPECT_EQ(state.file_dialogs.load_filter_index, 3);
    EXPECT_EQ(state.file_dialogs.file_name, "absent.bmp");
}

TEST_F(LoadDocumentTest, DialogChoiceLoadsAndEmptyFileGivesLengthZero) {
    write_file(dir / "svc.log", bytes_of("line one\r\n"));
    answer_dialog(dir / "svc.log", 10);
    std::string no_name, loaded_from;
    // The return is the length: "line one" plus CR LF is 10 bytes. The third argument receives the
    // full path.
    EXPECT_EQ(load_document(state, no_name, &loaded_from), 10);
    EXPECT_EQ(loaded_from, (dir / "svc.log").string());
    EXPECT_EQ(state.settings.capture_type, kCaptureServiceLog);
    EXPECT_EQ(document_bytes(), bytes_of("line one\r\n"));

    // An empty file returns 0 with no message and replaces nothing.
    write_file(dir / "empty.bmp", {});
    EXPECT_EQ(load((dir / "empty.bmp").string()), 0);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(document_bytes(), bytes_of("line one\r\n"));  // nothing replaces it
}

TEST_F(LoadDocumentTest, DirectoryIsNotAFile) {
    // A directory fails with one message; its wording is not checked.
    EXPECT_EQ(load(dir.path().string()), -1);
    EXPECT_EQ(host.messages.size(), 1u);
}

}  // namespace
}  // namespace quelix
