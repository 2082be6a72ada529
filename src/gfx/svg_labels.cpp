#include "gfx/svg_labels.h"

#include "gfx/bitmap_font.h"
#include "gfx/ink_rectangles.h"

#include <QBuffer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <map>

namespace quelix {
namespace {

constexpr int kCell = kGlyphSize;

QByteArray number(double v) {
    // Six digits keep a device unit's precision on any page we draw; no "-0".
    return v == 0 ? QByteArray("0") : QByteArray::number(v, 'g', 6);
}

// #rgb where it says the same as #rrggbb.
QByteArray colour(QRgb c) {
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    char text[8];
    if (r % 17 == 0 && g % 17 == 0 && b % 17 == 0) std::snprintf(text, sizeof text, "#%x%x%x", r / 17, g / 17, b / 17);
    else std::snprintf(text, sizeof text, "#%02x%02x%02x", r, g, b);
    return text;
}

// Latin-1 label text as XML character data in UTF-8. Control characters
// XML cannot carry at all become U+FFFD.
QByteArray xml_text(std::string_view words) {
    QByteArray out;
    for (const char ch : words) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\t':
        case '\n':
        case '\r': out += static_cast<char>(c); break;
        default:
            if (c < 0x20) {
                out += "\xEF\xBF\xBD";
            } else if (c >= 0x80) {
                out += static_cast<char>(0xC0 | (c >> 6));
                out += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

bool is_set(const SvgLabels::CellBits& bits, int x, int y) {
    return (bits[static_cast<std::size_t>(y)] & (0x8000u >> x)) != 0;
}

// A cell of a turned label (the tops of its characters to the right) as
// the upright cell it is turned from.
SvgLabels::CellBits upright(const SvgLabels::CellBits& turned) {
    SvgLabels::CellBits bits{};
    for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x)
            if (is_set(turned, kCell - 1 - y, x)) bits[static_cast<std::size_t>(y)] |= static_cast<uint16_t>(0x8000u >> x);
    return bits;
}

SvgLabels::CellBits cell_bits(const QImage& image, int left, int top, QRgb ink) {
    SvgLabels::CellBits bits{};
    for (int y = 0; y < kCell; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(top + y)) + left;
        for (int x = 0; x < kCell; ++x)
            if (row[x] == ink) bits[static_cast<std::size_t>(y)] |= static_cast<uint16_t>(0x8000u >> x);
    }
    return bits;
}

// Glyph ids in letters (a name starts with one): a ... Z, then ba, bb ...
QByteArray glyph_id(std::size_t n) {
    constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QByteArray id;
    do {
        id.prepend(kLetters[n % kLetters.size()]);
        n /= kLetters.size();
    } while (n != 0);
    return id;
}

}  // namespace

// Writes the labels, defining each glyph the first time one shows it.
class SvgLabels::Writer {
public:
    // One label as a group in upright cells: its background, its glyphs and
    // its words. A turned label's group turns them.
    QByteArray label(const Label& label) {
        const bool turned = label.width == kCell && (label.height > kCell || label.vertical);
        const int along = turned ? label.height : label.width;
        const double sx = (label.b.x() - label.a.x()) / label.width, sy = (label.b.y() - label.a.y()) / label.height;
        // Cell pixels to the device, as the bitmap is stretched; turned, an
        // upright cell's top runs down the bitmap's right edge.
        const QByteArray matrix = turned ? "0," + number(sy) + ',' + number(-sx) + ",0," +
                                               number(label.a.x() + kCell * sx) + ',' + number(label.a.y())
                                         : number(sx) + ",0,0," + number(sy) + ',' + number(label.a.x()) + ',' +
                                               number(label.a.y());
        QByteArray out = "<g transform=\"matrix(" + matrix + ")\" fill=\"" + colour(label.ink) + "\" stroke=\"none\">";
        if (label.has_bitmap) {
            // The background as a path: shorter than a rectangle.
            out += "<path d=\"M0 0h" + QByteArray::number(along) + 'v' + QByteArray::number(kCell) + "H0\" fill=\"" +
                   colour(label.background) + "\"/>";
        }
        for (std::size_t i = 0; i < label.cells.size(); ++i) {
            const CellBits bits = turned ? upright(label.cells[i]) : label.cells[i];
            if (bits == CellBits{}) continue;  // a space needs no shape
            out += "<use xlink:href=\"#" + glyph_id(glyph(bits)) + '"';
            if (i != 0) out += " x=\"" + QByteArray::number(static_cast<qulonglong>(i) * kCell) + '"';
            out += "/>";
        }
        if (!label.words.empty()) {
            // As long as the label, so selecting it covers the glyphs.
            out += "<text y=\"" + QByteArray::number(kGlyphBaseline) + "\" font-size=\"" + QByteArray::number(kCell) +
                   "\" textLength=\"" + QByteArray::number(along) + "\" fill-opacity=\"0\">" + xml_text(label.words) +
                   "</text>";
        }
        return out + "</g>";
    }

    // The glyphs' shapes for <defs>; filling closes each rectangle.
    QByteArray definitions() const {
        QByteArray out;
        for (std::size_t i = 0; i < shapes_.size(); ++i) {
            out += "<path id=\"" + glyph_id(i) + "\" d=\"";
            for (const QRect& r : ink_rectangles(kCell, kCell, [&](int x, int y) { return is_set(shapes_[i], x, y); })) {
                out += 'M' + QByteArray::number(r.x()) + ' ' + QByteArray::number(r.y()) + 'h' +
                       QByteArray::number(r.width()) + 'v' + QByteArray::number(r.height()) + 'H' +
                       QByteArray::number(r.x());
            }
            out += "\"/>\n";
        }
        return out;
    }

private:
    std::size_t glyph(const CellBits& bits) {
        const auto [at, added] = numbers_.try_emplace(bits, shapes_.size());
        if (added) shapes_.push_back(bits);
        return at->second;
    }

    std::map<CellBits, std::size_t> numbers_;
    std::vector<CellBits> shapes_;
};

SvgLabels::SvgLabels() : mark_(1, 1, QImage::Format_ARGB32) {
    mark_.fill(Qt::transparent);
    // A number of this run in the mark's own text chunk: no image from a
    // file can be mistaken for it.
    mark_.setText(QStringLiteral("quelix-label"), QString::number(QRandomGenerator::global()->generate64(), 16));
    // The generator stores each image as a PNG file in base64, as here.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    mark_.save(&buffer, "PNG");
    mark_reference_ = "data:image/png;base64," + png.toBase64() + '"';
}

void SvgLabels::mark(QPainter& painter) const { painter.drawImage(QRectF(0, 0, 1, 1), mark_); }

bool SvgLabels::add_glyphs(QPainter& painter, const QImage& image, QRgb ink, QRgb background, QPointF a, QPointF b) {
    const int width = image.width(), height = image.height();
    const bool row = height == kCell && width % kCell == 0, column = width == kCell && height % kCell == 0;
    if (width == 0 || !(row || column)) return false;
    // A label squeezed to nothing shows nothing.
    if (a.x() == b.x() || a.y() == b.y()) return true;
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    Label label{a, b, width, height, {}, ink, background, true, {}, false};
    for (int at = 0; at < std::max(width, height); at += kCell)
        label.cells.push_back(cell_bits(pixels, row ? at : 0, row ? 0 : at, ink));
    labels_.push_back(std::move(label));
    mark(painter);
    return true;
}

void SvgLabels::add_words(QPainter& painter, QPointF a, QPointF b, std::string_view words, bool vertical) {
    if (words.empty() || a.x() == b.x() || a.y() == b.y()) return;
    if (!labels_.empty()) {
        Label& last = labels_.back();
        if (last.has_bitmap && last.words.empty() && last.a == a && last.b == b) {
            last.words = words;
            last.vertical = vertical;
            return;
        }
    }
    // Words without a bitmap of ours: laid out as if over cells of the
    // font (how many only sets the scale, so a huge count may be cut).
    const int along = static_cast<int>(std::min<std::size_t>(words.size(), 1u << 20)) * kCell;
    labels_.push_back({a, b, vertical ? kCell : along, vertical ? along : kCell, {}, qRgb(0, 0, 0), 0, false,
                       std::string(words), vertical});
    mark(painter);
}

bool SvgLabels::write_into(QByteArray& svg) const {
    if (labels_.empty()) return true;
    qsizetype from = svg.indexOf("<defs>");
    if (from < 0) return false;
    from += 6;
    if (from < svg.size() && svg[from] == '\n') ++from;
    Writer writer;
    std::vector<QByteArray> placed;
    for (const Label& label : labels_) placed.push_back(writer.label(label));
    QByteArray out(svg.constData(), from);
    out += writer.definitions();
    std::size_t next = 0;
    for (qsizetype at = svg.indexOf(mark_reference_, from); at >= 0; at = svg.indexOf(mark_reference_, from)) {
        const qsizetype start = svg.lastIndexOf("<image", at), end = svg.indexOf("/>", at);
        if (start < from || end < 0 || next == placed.size()) return false;
        out.append(svg.constData() + from, start - from);
        out += placed[next++];
        from = end + 2;
    }
    if (next != placed.size()) return false;
    out.append(svg.constData() + from, svg.size() - from);
    svg = std::move(out);
    return true;
}

}  // namespace quelix
