// SVG and PDF files of graphics documents: written by extension, opened by
// independent renderers (rsvg-convert, poppler's pdftoppm) and matching our
// own PNG of the same document in geometry.
#include "files/pdf_info.h"
#include "files/save_document.h"

#include "files_fixture.h"
#include "display/bitmap_document.h"
#include "image/bmp_fixture.h"
#include "display/display_metafile.h"
#include "display/metafile_load.h"
#include "support/run_process.h"

#include <QImage>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <set>
#include <string>

namespace quelix {
namespace {

using test::read_file;

// The box of the pixels that are not near white, as fractions of the image;
// `inked` when there is any such pixel.
struct InkBox {
    // Left and top are the first inked column and row; right and bottom are one past the last,
    // each divided by the image size.
    double left, top, right, bottom;
    bool inked;
};

// Scans every pixel; a gray level above 160 counts as paper. Left starts at the width and right at
// -1, so an image with no ink ends with right < left. For example, in a 100-pixel-wide image inked
// only in column 20, left is 20 and right is 21, giving 0.20 and 0.21.
InkBox ink_box(const QImage& image) {
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) > 160) continue;
            left = std::min(left, x);
            right = std::max(right, x + 1);
            top = std::min(top, y);
            bottom = std::max(bottom, y + 1);
        }
    const double w = image.width(), h = image.height();
    // `inked` is right > left, which holds exactly when at least one pixel was dark enough.
    return {left / w, top / h, right / w, bottom / h, right > left};
}

void expect_same_geometry(const InkBox& ours, const InkBox& theirs) {
    // Two blank pictures would agree on any box.
    ASSERT_TRUE(ours.inked);
    ASSERT_TRUE(theirs.inked);
    // 0.01 is one percent of the image size, about 7.5 pixels on a 750-pixel-wide page.
    EXPECT_NEAR(theirs.left, ours.left, 0.01);
    EXPECT_NEAR(theirs.top, ours.top, 0.01);
    EXPECT_NEAR(theirs.right, ours.right, 0.01);
    EXPECT_NEAR(theirs.bottom, ours.bottom, 0.01);
}

std::string tool(const char* name) {
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    // A missing program records a non-fatal failure and yields an empty path. Callers assert the
    // path is non-empty to stop the test there.
    if (path.isEmpty()) ADD_FAILURE() << name << " is not installed (scripts/install-deps installs it)";
    return path.toStdString();
}

class VectorFilesTest : public test::FilesTest {
protected:
    void show_plot(std::string_view hpgl) {
        set_document(bytes_of(hpgl), kCapturePlot);
        // Rendering the plot into the display gives the SVG and PDF writers something drawn to
        // export.
        ASSERT_EQ(render_plot(display_context(state), hpgl, {}), 0);
    }

    // Our PNG, and the SVG and PDF rendered by the other programs, agree.
    void check_against_png(const std::string& name) {
        ASSERT_EQ(save_document_to(state, dir / (name + ".png")), 1);
        const QImage ours(QString::fromStdString((dir / (name + ".png")).string()));
        ASSERT_FALSE(ours.isNull());
        // Our own PNG is the reference box that both other renderings must match.
        const InkBox expected = ink_box(ours);

        const std::filesystem::path svg = dir / (name + ".svg"), pdf = dir / (name + ".pdf");
        ASSERT_EQ(save_document_to(state, svg), 1);
        ASSERT_EQ(save_document_to(state, pdf), 1);
        EXPECT_TRUE(host.messages.empty());
        const std::vector<uint8_t> pdf_bytes = read_file(pdf);
        ASSERT_GT(pdf_bytes.size(), 5u);
        EXPECT_EQ(std::string(pdf_bytes.begin(), pdf_bytes.begin() + 5), "%PDF-");

        const std::filesystem::path from_svg = dir / (name + "-svg.png");
        const std::string rsvg = tool("rsvg-convert");
        ASSERT_FALSE(rsvg.empty());
        // "-b white" paints a white background behind the SVG, so only what is drawn can count as
        // ink.
        ASSERT_EQ(test::run_process(rsvg, {"-b", "white", "-o", from_svg.string(), svg.string()}).exit_code, 0);
        {
            SCOPED_TRACE("rsvg-convert");
            expect_same_geometry(expected, ink_box(QImage(QString::fromStdString(from_svg.string()))));
        }

        const std::filesystem::path from_pdf = dir / (name + "-pdf");
        const std::string pdftoppm = tool("pdftoppm");
        ASSERT_FALSE(pdftoppm.empty());
        // At 100 dpi with -singlefile, pdftoppm writes one file named by the prefix plus ".png",
        // with no page number added.
        ASSERT_EQ(test::run_process(pdftoppm, {"-png", "-r", "100", "-singlefile", pdf.string(), from_pdf.string()})
                      .exit_code,
                  0);
        const QImage page(QString::fromStdString(from_pdf.string() + ".png"));
        // One page, 7.5 inches wide, in the picture's proportions.
        EXPECT_EQ(page.width(), 750);
        // 750 pixels is 7.5 inches at the 100 dpi asked for. An 800 by 600 PNG, for instance,
        // requires a page height of 562.5 give or take 2 pixels.
        EXPECT_NEAR(page.height(), 750.0 * ours.height() / ours.width(), 2);
        // The trace stays in force to the end of the function, covering the pdftoppm comparison.
        SCOPED_TRACE("pdftoppm");
        expect_same_geometry(expected, ink_box(page));
    }
};

TEST_F(VectorFilesTest, PlotStaysVectorAndMatchesItsPng) {
    // A frame, a diagonal, a circle and a label well inside the page.
    show_plot("IN;SP1;PA1000,1000;PD9000,1000,9000,6500,1000,6500,1000,1000;PD9000,6500;PU;"
              "PA5000,3500;CI1500;PA2000,5000;LBMARKER 1\x03");
    check_against_png("plot");
    const std::vector<uint8_t> svg = read_file(dir / "plot.svg");
    const std::string text(svg.begin(), svg.end());
    EXPECT_NE(text.find("<svg"), std::string::npos);
    // Lines are paths, not a picture of the page; so are the labels' glyphs.
    EXPECT_NE(text.find("<polyline"), std::string::npos);
    EXPECT_EQ(text.find("<image"), std::string::npos);

    // In the PDF the labels are shapes: no image, no JPEG.
    const std::string pdf = (dir / "plot.pdf").string();
    const std::vector<uint8_t> pdf_bytes = read_file(pdf);
    // /DCTDecode is the PDF filter for JPEG-coded data, so its absence means no JPEG stream was
    // written.
    EXPECT_EQ(std::string(pdf_bytes.begin(), pdf_bytes.end()).find("/DCTDecode"), std::string::npos);
    const std::string pdfimages = tool("pdfimages");
    ASSERT_FALSE(pdfimages.empty());
    const test::ProcessResult images = test::run_process(pdfimages, {"-list", pdf});
    ASSERT_EQ(images.exit_code, 0);
    // pdfimages -list prints two heading lines and then one line per image, so exactly two
    // newlines means no images.
    EXPECT_EQ(std::count(images.out.begin(), images.out.end(), '\n'), 2) << images.out;  // the two heading lines
}

// The SVG's labels: each glyph defined once, placed with <use>, the words
// (what the plot says, markup characters and all) as text without ink. No
// fonts are needed for that.
TEST_F(VectorFilesTest, SvgLabelsAreGlyphsDefinedOnceWithTheirWordsBeside) {
    // \x03 ends each label. DI0,1 turns the direction before the third label, "MARK". The labels
    // hold M, A, R, K, E and <, &, >, " as nine distinct characters, placed 6 + 4 + 4 times.
    show_plot("IN;SP1;PA1000,1000;LBMARKER\x03PA1000,3000;LB<&>\"\x03" "DI0,1;PA6000,2000;LBMARK\x03");
    ASSERT_EQ(save_document_to(state, dir / "plot.svg"), 1);
    const std::vector<uint8_t> svg = read_file(dir / "plot.svg");
    QXmlStreamReader xml(QByteArray(reinterpret_cast<const char*>(svg.data()), static_cast<qsizetype>(svg.size())));
    int defs = 0, images = 0;
    std::set<QString> shapes, outlines;
    std::vector<QString> uses, words;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == u"defs") ++defs;
        if (xml.name() == u"image") ++images;
        // Only paths with an id are glyph definitions. The outlines set checks that the nine ids
        // also have nine different shapes.
        if (xml.name() == u"path" && attributes.hasAttribute(QStringLiteral("id"))) {
            shapes.insert(attributes.value(QStringLiteral("id")).toString());
            outlines.insert(attributes.value(QStringLiteral("d")).toString());
        }
        if (xml.name() == u"use")
            uses.push_back(attributes.value(QStringLiteral("http://www.w3.org/1999/xlink"), QStringLiteral("href")).toString());
        if (xml.name() == u"text") {
            EXPECT_EQ(attributes.value(QStringLiteral("fill-opacity")), u"0");
            // readElementText returns the unescaped text, so markup characters come back exactly
            // as the plot spelled them.
            words.push_back(xml.readElementText());
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(defs, 1);
    EXPECT_EQ(images, 0);
    // M A R K E < & > " once each, whichever way the label runs.
    EXPECT_EQ(shapes.size(), 9u);
    EXPECT_EQ(outlines.size(), 9u);
    // 14 placements: six for MARKER, four for <&>" and four for MARK.
    EXPECT_EQ(uses.size(), 14u);
    // mid(1) drops the leading '#' so the reference can be matched against a defined glyph id.
    for (const QString& use : uses) EXPECT_TRUE(shapes.contains(use.mid(1))) << use.toStdString();
    EXPECT_EQ(words, (std::vector<QString>{"MARKER", "<&>\"", "MARK"}));
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(VectorFilesTest, BitmapIsEmbeddedAsAnImage) {
    // A black block on white, 24 bits per pixel.
    const std::vector<uint8_t> bitmap = test::make_bitmap(
        64, 48, 24, 0, [](int32_t x, int32_t y) { return (x >= 10 && x < 50 && y >= 5 && y < 30) ? 0u : 0xffffffu; });
    set_document(bitmap, kCaptureBitmap);
    // Drawing the bitmap into the display gives the vector writers an image to embed.
    draw_bitmap_document(display_context(state), bitmap);
    check_against_png("bitmap");
}

TEST_F(VectorFilesTest, LoadedMetafileIsPlayedAgain) {
    show_plot("IN;SP1;PA2000,2000;PD8000,6000;PU;");
    ASSERT_EQ(save_document_to(state, dir / "plot.emf"), 1);
    const std::vector<uint8_t> emf = read_file(dir / "plot.emf");
    // The saved EMF becomes the document. The display metafile is deleted and rebuilt from the
    // document bytes, so the SVG and PDF come from the replayed file, not from the first drawing.
    set_document(emf, kDocumentEmf);
    delete_display_metafile(state.display);
    show_metafile_document(state.display, state.document.bytes(), state.settings.capture_type);
    ASSERT_TRUE(has_display_metafile(state.display));
    check_against_png("loaded");
}

// The value of one field of `pdfinfo`'s report.
std::string pdf_field(const std::string& report, const std::string& name) {
    // The name is only matched just after a newline, that is at the start of a line, which is why
    // callers put "\n" before the report.
    const std::size_t at = report.find("\n" + name + ":");
    if (at == std::string::npos) return {};
    // name.size() + 2 steps over the newline and the colon. For example, in "\nTitle:   abc\n" the
    // value starts at index 9 and "abc" is returned.
    const std::size_t value = report.find_first_not_of(' ', at + name.size() + 2);
    return report.substr(value, report.find('\n', value) - value);
}

TEST_F(VectorFilesTest, ACaptureSaysWhereItCameFromWhateverTheAnalyserCalledItself) {
    show_plot("IN;SP1;PA1000,1000;PD9000,6500;PU;");
    // Each part holds characters that are special in XML, in PDF strings or in CDATA.
    const IdentityText awkward{"<KX&\"8406>", "(12)\\3", "]]>V1"};
    state.capture_origin = CaptureOrigin{awkward, std::chrono::system_clock::now(), kCapturePlot};
    // The title is "Plot from " followed by the three identity parts joined with ", ".
    const std::string title = "Plot from <KX&\"8406>, (12)\\3, ]]>V1";
    ASSERT_EQ(save_document_to(state, dir / "plot.svg"), 1);
    ASSERT_EQ(save_document_to(state, dir / "plot.pdf"), 1);

    const std::vector<uint8_t> svg = read_file(dir / "plot.svg");
    QXmlStreamReader xml(QByteArray(reinterpret_cast<const char*>(svg.data()), static_cast<qsizetype>(svg.size())));
    std::string svg_title, description;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == u"title") svg_title = xml.readElementText().toStdString();
        if (xml.name() == u"desc") description = xml.readElementText().toStdString();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(svg_title, title);
    EXPECT_TRUE(description.starts_with("Source: <KX&\"8406>, (12)\\3, ]]>V1\nCreation Time: ")) << description;

    const test::ProcessResult info = test::run_process(tool("pdfinfo"), {(dir / "plot.pdf").string()});
    ASSERT_EQ(info.exit_code, 0) << info.err;
    EXPECT_EQ(info.err, "");
    EXPECT_EQ(pdf_field("\n" + info.out, "Title"), title);
    EXPECT_EQ(pdf_field("\n" + info.out, "Creator"), "Quelix 1.0.0");
    EXPECT_EQ(pdf_field("\n" + info.out, "Producer"), "Quelix 1.0.0");
    EXPECT_FALSE(pdf_field("\n" + info.out, "CreationDate").empty());

    // The same picture loaded from a file says nothing of a capture.
    state.capture_origin.reset();
    ASSERT_EQ(save_document_to(state, dir / "loaded.svg"), 1);
    const std::vector<uint8_t> loaded = read_file(dir / "loaded.svg");
    const std::string text(loaded.begin(), loaded.end());
    EXPECT_NE(text.find("<title>Quelix display</title>"), std::string::npos);
    EXPECT_EQ(text.find("Source:"), std::string::npos);
}

TEST(PdfInfo, OnlyAFileEndingInATrailerGetsNewInformation) {
    const PdfInfo info{"t", "c", "p", "D:20210304050607+00'00'"};
    // Neither a bare header nor a trailer without startxref is changed. The call returns false and
    // the bytes stay exactly as given.
    for (const std::string text : {"%PDF-1.4\n", "%PDF-1.4\ntrailer\n<<\n/Size 3\n>>\n%%EOF\n"}) {
        std::vector<uint8_t> pdf(text.begin(), text.end());
        EXPECT_FALSE(update_pdf_info(pdf, info));
        EXPECT_EQ(std::string(pdf.begin(), pdf.end()), text);
    }
    // The new object and its cross-reference entry, found where they say.
    const std::string text = "%PDF-1.4\ntrailer\n<<\n/Size 3\n/Info 1 0 R\n/Root 2 0 R\n>>\nstartxref\n9\n%%EOF\n";
    std::vector<uint8_t> pdf(text.begin(), text.end());
    ASSERT_TRUE(update_pdf_info(pdf, {"(a)\\b", "c", "p", "D:1"}));
    const std::string updated(pdf.begin(), pdf.end());
    // Parentheses and the backslash in the title are escaped with a backslash inside the PDF
    // literal string.
    EXPECT_NE(updated.find("/Title (\\(a\\)\\\\b)"), std::string::npos) << updated;
    // The appended trailer counts one more object. The new Info object gets number 3, the old
    // /Size. /Root is kept, and /Prev points to the old cross-reference at offset 9.
    EXPECT_NE(updated.find("/Size 4\n/Info 3 0 R\n/Root 2 0 R\n/Prev 9\n"), std::string::npos) << updated;
    // Skipping the 10 characters of "startxref\n" leaves the new cross-reference offset, which
    // stoul reads up to the newline.
    const std::size_t xref = std::stoul(updated.substr(updated.rfind("startxref\n") + 10));
    EXPECT_EQ(updated.substr(xref, 9), "xref\n3 1\n");
    // The single entry's first ten digits are the byte offset of object 3, which must point at its
    // "3 0 obj" line.
    const std::size_t object = std::stoul(updated.substr(xref + 9, 10));
    EXPECT_EQ(updated.substr(object, 8), "3 0 obj\n");
}

TEST_F(VectorFilesTest, TextDocumentHasNoVectorFile) {
    // Tabular text has no drawing, so both SVG and PDF are refused with the metafile message and
    // no file is created.
    set_document(bytes_of("1 2 3\n"), kCaptureTabular);
    for (const char* name : {"data.svg", "data.pdf"}) {
        SCOPED_TRACE(name);
        host.messages.clear();
        EXPECT_EQ(save_document_to(state, dir / name), 0);
        EXPECT_EQ(host.messages, (std::vector<std::string>{"No active metafile to save"}));
        EXPECT_FALSE(std::filesystem::exists(dir / name));
    }
}

}  // namespace
}  // namespace quelix
