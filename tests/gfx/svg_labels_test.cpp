// Labels in SVG files: glyph shapes defined once and placed, words as text
// without ink, in the places the painter marked.
#include "gfx/svg_labels.h"

#include "gfx/bitmap_font.h"
#include "gfx/painter_context.h"
#include "gfx_samples.h"

#include <QBuffer>
#include <QSvgGenerator>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace quelix {
namespace {

// The generator's view box, the rendered image and the pixel loops all use this page size, so
// rendered pixels line up one to one.
constexpr int kWidth = 400, kHeight = 200;

// What the generator makes of `draw` on a 400 x 200 page, the labels given
// to `labels` (none: the painter's own images, as before).
QByteArray generated(const std::function<void(DrawContext&)>& draw, SvgLabels* labels) {
    QByteArray data;
    QBuffer buffer(&data);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize({kWidth, kHeight});
    svg.setViewBox(QRect(0, 0, kWidth, kHeight));
    QPainter painter(&svg);
    {
        // The context lives in its own block so that anything its destructor does happens before
        // painter.end() closes the file.
        PainterContext dc(painter);
        dc.set_svg_labels(labels);
        draw(dc);
    }
    // end() flushes the generator into `data`, so the returned bytes are the SVG before any labels
    // are written in.
    painter.end();
    return data;
}

// The whole file, its labels written in.
QByteArray svg_of(const std::function<void(DrawContext&)>& draw) {
    SvgLabels labels;
    QByteArray data = generated(draw, &labels);
    // write_into edits the bytes in place. For marks from another SvgLabels it returns false and
    // leaves the file untouched, as OnlyTheMarksOfTheirOwnRunTakeLabels checks.
    EXPECT_TRUE(labels.write_into(data));
    return data;
}

// What a viewer finds in the file.
struct SvgParts {
    QString error;
    int defs = 0, images = 0;
    std::map<QString, QString> shapes;  // glyph id: path data
    std::vector<QString> uses;          // the glyph each <use> shows, "#id"
    struct Words {
        QString text, fill_opacity;
        int uses_beside;  // <use> elements in the same group
    };
    std::vector<Words> words;
};

SvgParts parts_of(const QByteArray& svg) {
    SvgParts parts;
    QXmlStreamReader xml(svg);
    // This is a stack of <use> counts: one entry per open <g>, plus a bottom entry for content
    // outside any group. A <text> records the count of its innermost group so far, so only uses
    // that come before it in that group are counted.
    std::vector<int> uses_in_group{0};
    bool in_defs = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            // Each </g> drops the count pushed at its <g>.
            if (xml.name() == u"g") uses_in_group.pop_back();
            if (xml.name() == u"defs") in_defs = false;
        }
        if (token != QXmlStreamReader::StartElement) continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == u"defs") {
            ++parts.defs;
            in_defs = true;
        } else if (xml.name() == u"g") {
            uses_in_group.push_back(0);
        } else if (xml.name() == u"path" && in_defs) {
            parts.shapes[attributes.value(QStringLiteral("id")).toString()] = attributes.value(QStringLiteral("d")).toString();
        } else if (xml.name() == u"use") {
            // The href is read in the xlink namespace, so its value keeps the leading '#', which
            // the test strips with mid(1).
            parts.uses.push_back(attributes.value(QStringLiteral("http://www.w3.org/1999/xlink"), QStringLiteral("href")).toString());
            ++uses_in_group.back();
        } else if (xml.name() == u"image") {
            ++parts.images;
        } else if (xml.name() == u"text") {
            const QString opacity = attributes.value(QStringLiteral("fill-opacity")).toString();
            // readElementText consumes everything up to </text>, so that end element never reaches
            // the EndElement branch. Only the character data, with entities resolved, is kept.
            parts.words.push_back({xml.readElementText(), opacity, uses_in_group.back()});
        }
    }
    // A parse error ends the loop early. The tests assert this is empty before trusting any
    // counts.
    if (xml.hasError()) parts.error = xml.errorString();
    return parts;
}

TEST(SvgLabels, EachGlyphIsDefinedOnceAndServesBothDirections) {
    const SvgParts parts = parts_of(svg_of([](DrawContext& dc) {
        draw_bitmap_text(dc, 10, 10, 16, 16, "ABBA", 0, kBlack);
        // This string is drawn with 1 where the others pass 0. Its B and A must still point at the
        // shapes made for ABBA, as the equalities below check.
        draw_bitmap_text(dc, 300, 10, 16, 16, "BAD", 1, kBlack);
        draw_bitmap_text(dc, 10, 100, 24, 20, "A B", 0, {255, 0, 0});
    }));
    ASSERT_TRUE(parts.error.isEmpty()) << parts.error.toStdString();
    EXPECT_EQ(parts.defs, 1);
    EXPECT_EQ(parts.images, 0);
    // A, B and D, whichever way they run; the space has no shape.
    ASSERT_EQ(parts.shapes.size(), 3u);
    std::set<QString> outlines;
    for (const auto& [id, d] : parts.shapes) outlines.insert(d);
    // The outlines are compared as well as the ids, so no shape is defined twice under two names.
    EXPECT_EQ(outlines.size(), 3u);
    // One <use> per non-space character: 4 + 3 + 2 = 9.
    EXPECT_EQ(parts.uses.size(), 9u);
    for (const QString& use : parts.uses) EXPECT_TRUE(parts.shapes.contains(use.mid(1))) << use.toStdString();
    EXPECT_EQ(parts.uses[0], parts.uses[3]);  // ABBA
    EXPECT_EQ(parts.uses[1], parts.uses[4]);  // B of BAD
    ASSERT_EQ(parts.words.size(), 3u);
    const std::pair<QString, int> expected[] = {{"ABBA", 4}, {"BAD", 3}, {"A B", 2}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(parts.words[i].text, expected[i].first);
        EXPECT_EQ(parts.words[i].uses_beside, expected[i].second) << i;
        // fill-opacity 0 keeps the words as searchable text but paints nothing, so only the glyphs
        // show.
        EXPECT_EQ(parts.words[i].fill_opacity, "0");
    }
}

TEST(SvgLabels, WordsJoinTheGlyphsOnlyOverTheSameBox) {
    const test::OneBitDib dib = test::one_bit_dib(16, 16, [](int x, int y) { return x == y; });
    const SvgParts parts = parts_of(svg_of([&](DrawContext& dc) {
        dc.stretch_dib({10, 10, 32, 32}, {0, 0, 16, 16}, dib.info, dib.bits, kRopSrcCopy);
        // The label box is left, top, right, bottom. Since 10 + 32 = 42, it matches the 32 x 32
        // bitmap placed at 10, 10, and the words join that bitmap's group.
        dc.label_text({10, 10, 42, 42}, "HERE", false);
        dc.stretch_dib({100, 10, 32, 32}, {0, 0, 16, 16}, dib.info, dib.bits, kRopSrcCopy);
        // No bitmap lies at 200, 10, so these words stand alone with no <use>. The bitmap at 100
        // still becomes a glyph, which makes 2 uses in all.
        dc.label_text({200, 10, 232, 42}, "ELSEWHERE", false);
    }));
    ASSERT_TRUE(parts.error.isEmpty()) << parts.error.toStdString();
    EXPECT_EQ(parts.uses.size(), 2u);
    ASSERT_EQ(parts.words.size(), 2u);
    EXPECT_EQ(parts.words[0].text, "HERE");
    EXPECT_EQ(parts.words[0].uses_beside, 1);
    EXPECT_EQ(parts.words[1].text, "ELSEWHERE");
    EXPECT_EQ(parts.words[1].uses_beside, 0);
}

TEST(SvgLabels, WordsFromTheInstrumentAreCharacterDataAndNothingElse) {
    const struct {
        std::string_view words;
        QString text;
    } cases[] = {
        {"<&>\"", QStringLiteral("<&>\"")},
        {"</text><image/>", QStringLiteral("</text><image/>")},
        {"5\xB0" "C", QString::fromUtf8("5\u00B0C")},          // Latin-1
        {"A\x01" "B\x1F", QString::fromUtf8("A\uFFFDB\uFFFD")},  // no XML character
    };
    const SvgParts parts = parts_of(svg_of([&](DrawContext& dc) {
        // Each case gets its own 20-unit-high box, stacked down the page.
        for (int32_t i = 0; i < static_cast<int32_t>(std::size(cases)); ++i)
            dc.label_text({0, 20 * i, 100, 20 * i + 20}, cases[i].words, false);
    }));
    ASSERT_TRUE(parts.error.isEmpty()) << parts.error.toStdString();
    EXPECT_EQ(parts.images, 0);
    ASSERT_EQ(parts.words.size(), std::size(cases));
    // Markup comes back as the same characters and images stays 0, so the text was escaped rather
    // than turned into elements.
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(parts.words[i].text, cases[i].text) << i;
}

TEST(SvgLabels, BitmapsThatAreNotLabelsStayImages) {
    const test::OneBitDib wide = test::one_bit_dib(20, 16, [](int x, int) { return x < 4; });
    const test::OneBitDib cell = test::one_bit_dib(16, 16, [](int x, int) { return x < 4; });
    const SvgParts parts = parts_of(svg_of([&](DrawContext& dc) {
        // Only the third bitmap becomes a glyph. The first is 20 pixels wide, which is not a whole
        // number of 16-pixel cells, and the second ANDs instead of copying.
        dc.stretch_dib({0, 0, 40, 32}, {0, 0, 20, 16}, wide.info, wide.bits, kRopSrcCopy);
        dc.stretch_dib({50, 0, 32, 32}, {0, 0, 16, 16}, cell.info, cell.bits, kRopSrcAnd);
        dc.stretch_dib({100, 0, 32, 32}, {0, 0, 16, 16}, cell.info, cell.bits, kRopSrcCopy);
    }));
    ASSERT_TRUE(parts.error.isEmpty()) << parts.error.toStdString();
    EXPECT_EQ(parts.images, 2);
    EXPECT_EQ(parts.uses.size(), 1u);
}

TEST(SvgLabels, OnlyTheMarksOfTheirOwnRunTakeLabels) {
    SvgLabels ours, theirs;
    QByteArray file = generated([](DrawContext& dc) { dc.label_text({0, 0, 10, 10}, "THEIRS", false); }, &theirs);
    QImage canvas(10, 10, QImage::Format_RGB32);
    QPainter painter(&canvas);
    // The words are added through a painter that never writes the file, so `file` holds no mark of
    // `ours`.
    ours.add_words(painter, {0, 0}, {10, 10}, "OURS", false);
    painter.end();
    const QByteArray before = file;
    EXPECT_FALSE(ours.write_into(file));
    EXPECT_EQ(file, before);
    ASSERT_TRUE(theirs.write_into(file));
    const SvgParts parts = parts_of(file);
    ASSERT_EQ(parts.words.size(), 1u);
    EXPECT_EQ(parts.words[0].text, "THEIRS");
    EXPECT_EQ(parts.images, 0);
}

// Each pixel as the nearest of the colours the drawing uses.
int colour_class(QRgb c) {
    const QRgb colours[] = {qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(255, 255, 0)};
    int best = 0, best_distance = INT_MAX;
    for (int i = 0; i < 4; ++i) {
        const int dr = qRed(c) - qRed(colours[i]), dg = qGreen(c) - qGreen(colours[i]), db = qBlue(c) - qBlue(colours[i]);
        const int distance = dr * dr + dg * dg + db * db;
        // The comparison is strict, so a tie goes to the earlier colour: white, black, red,
        // yellow.
        if (distance < best_distance) best = i, best_distance = distance;
    }
    return best;
}

QImage rendered(const QByteArray& svg) {
    QSvgRenderer renderer(svg);
    EXPECT_TRUE(renderer.isValid());
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    // The white fill makes areas the SVG leaves unpainted compare as white in both renderings.
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

TEST(SvgLabels, LabelsLookAsTheirImagesDid) {
    // Red ink on yellow over a black line the background hides; a row of
    // cells (two shapes and a blank) and a column, stretched unevenly.
    const auto shape = [](int x, int y) {
        const int cx = x % 16, cy = y % 16;
        // The cells are 16 pixels. The first cell column has two bars, the second a vertical
        // stroke, and the second cell row a corner where cx + cy > 20. The 48-wide row's third
        // cell is therefore blank, and the 32-high column holds bars plus the corner.
        return (x / 16 == 0 && cx > 2 && cx < 12 && (cy < 3 || cy > 10)) || (x / 16 == 1 && cy > 1 && cy < 14 && cx == 7) ||
               (y / 16 == 1 && cx + cy > 20);
    };
    test::OneBitDib row = test::one_bit_dib(48, 16, shape), column = test::one_bit_dib(16, 32, shape);
    for (test::OneBitDib* dib : {&row, &column}) {
        dib->info[40] = 0, dib->info[41] = 0, dib->info[42] = 255;    // ink: red
        dib->info[44] = 0, dib->info[45] = 255, dib->info[46] = 255;  // background: yellow
    }
    const auto draw = [&](DrawContext& dc) {
        // A 1000 x 1000 window on a 400 x 200 viewport scales x by 0.4 and y by 0.2. The row at
        // 50, 300, 370 x 370 lands at 20, 60 with size 148 x 74, covering the black line at device
        // y 96 to 104.
        dc.set_map_mode(MapMode::anisotropic);
        dc.set_window_ext({1000, 1000});
        dc.set_viewport_ext({kWidth, kHeight});
        fill_rect_with_colour(dc, {0, 480, 1000, 520}, kBlack);
        dc.stretch_dib({50, 300, 370, 370}, {0, 0, 48, 16}, row.info, row.bits, kRopSrcCopy);
        dc.stretch_dib({600, 130, 155, 630}, {0, 0, 16, 32}, column.info, column.bits, kRopSrcCopy);
    };
    const QByteArray as_glyphs = svg_of(draw), as_images = generated(draw, nullptr);
    ASSERT_EQ(parts_of(as_glyphs).images, 0);
    // Without labels the same drawing keeps both bitmaps as images, which gives the reference
    // rendering.
    ASSERT_EQ(parts_of(as_images).images, 2);
    const QImage now = rendered(as_glyphs), before = rendered(as_images);
    int differ = 0;
    std::map<int, int> seen;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int c = colour_class(now.pixel(x, y));
            ++seen[c];
            differ += c != colour_class(before.pixel(x, y));
        }
    // Every colour shows; at most a few pixels on the edges of shapes differ.
    for (int c = 0; c < 4; ++c) EXPECT_GT(seen[c], 100) << c;
    // The allowance scales with the labelled area: fewer than one in 200 of the red and yellow
    // pixels may change class.
    EXPECT_LT(differ, (seen[2] + seen[3]) / 200);
}

}  // namespace
}  // namespace quelix
