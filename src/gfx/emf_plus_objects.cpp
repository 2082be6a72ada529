/*
 * Turns the data of EMF+ object records into Object values. read_object picks a reader by object
 * type: brush, pen, path, region, image, font or string format. Each reads through a bounded
 * ByteCursor and yields an empty Object when a field it needs lies outside the data. The shared
 * readers read_float, read_rect_f, read_points and read_rects also serve the drawing records, and
 * read_float turns non-finite floats into 0. Images become a DIB header plus rows, or a metafile
 * in EMF form, with WMF converted. Gradients, and hatches GDI lacks, become one mixed colour, and
 * curve_path builds the Bézier form of cardinal curves.
 */
#include "gfx/emf_plus_objects.h"

#include "core/byte_order.h"
#include "gfx/dib_image.h"
#include "gfx/wmf_reader.h"
#include "image/dib.h"
#include "image/jpeg_codec.h"

#include <QImage>

#include <bit>
#include <cmath>
#include <cstring>

namespace quelix::emf::plus {
namespace {

// Every object starts with the version of the format that wrote it.
constexpr uint64_t kVersion = 4;

// Brushes ([MS-EMFPLUS] 2.2.1.1): type, then the data of the type.
enum BrushType : uint32_t { kSolid = 0, kHatch = 1, kTexture = 2, kPathGradient = 3, kLinearGradient = 4 };
// When this texture-brush flag is set, 24 bytes of transform come before the image and are
// skipped.
constexpr uint32_t kBrushTransform = 0x02;  // texture and gradient brush flag: a transform follows

// Pens: flags of the optional fields, in the order they are stored.
constexpr uint32_t kPenTransform = 0x01, kPenStartCap = 0x02, kPenEndCap = 0x04, kPenJoin = 0x08,
                   kPenMiterLimit = 0x10, kPenLineStyle = 0x20, kPenDashedLineCap = 0x40, kPenDashOffset = 0x80,
                   kPenDashedLine = 0x100, kPenAlignment = 0x200, kPenCompoundLine = 0x400,
                   kPenCustomStartCap = 0x800, kPenCustomEndCap = 0x1000;

// Regions: the node types; combining nodes are followed by their two operands.
constexpr uint32_t kNodeRect = 0x10000000, kNodePath = 0x10000001, kNodeEmpty = 0x10000002,
                   kNodeInfinite = 0x10000003;
// Deeper or larger trees are refused: they come from no drawing program.
constexpr int kMaxRegionDepth = 32;
// nodes counts every node in the whole tree, so a wide tree is bounded as well as a deep one.
constexpr int kMaxRegionNodes = 1024;

// Images: bitmaps, pixel rows or a compressed file.
constexpr uint32_t kImageBitmap = 1, kImageMetafile = 2;
constexpr uint32_t kMetafileWmf = 1, kMetafilePlaceableWmf = 2, kMetafileEmf = 3, kMetafileEmfPlusDual = 5;
// Bytes before a placeable WMF's records; its box sits inside them at offsets 6 to 12.
constexpr uint64_t kPlaceableHeaderSize = 22;
constexpr uint32_t kBitmapPixels = 0, kBitmapCompressed = 1;
// Pixel format bits: indexed colours, an alpha channel, and alpha already multiplied in.
constexpr uint32_t kPixelIndexed = 0x00010000, kPixelAlpha = 0x00040000, kPixelPremultiplied = 0x00080000;
constexpr uint32_t kFontBold = 1, kFontItalic = 2, kFontUnderline = 4, kFontStrikeOut = 8;
constexpr uint32_t kFormatVertical = 0x00000002;

// EMF+ integers of 7 or 15 bits, for relative points: the high bit of the
// first byte says a second byte follows.
std::optional<int32_t> read_packed(const ByteCursor& in, uint64_t& at) {
    // One byte holds a 7-bit two's-complement value, widened by shifting it to the top and back:
    // 0x3F gives 63, 0x7F gives -1. Two bytes hold 15 bits the same way: 0x80 0x05 gives 5, and
    // 0xFF 0xFF gives -1. `at` moves past each byte read.
    if (!in.holds(at, 1)) return std::nullopt;
    const uint8_t first = in.u8_at(at++);
    if ((first & 0x80) == 0) return static_cast<int32_t>(first << 25) >> 25;
    if (!in.holds(at, 1)) return std::nullopt;
    const int32_t value = ((first & 0x7F) << 8) | in.u8_at(at++);
    return (value << 17) >> 17;
}

// The header is kBmpInfoHeaderSize bytes with a negative height (top-down rows), one plane, the
// bit count at 14 and the compression at 16. Every other field is 0 and bits is left for the
// caller.
Image bitmap_of(int32_t width, int32_t height, int bit_count, uint32_t compression, bool alpha) {
    Image image;
    image.width = width;
    image.height = height;
    image.alpha = alpha;
    image.info.assign(kBmpInfoHeaderSize, 0);
    uint8_t* h = image.info.data();
    put_le32(h + dib_field::kSize, kBmpInfoHeaderSize);
    put_le32(h + dib_field::kWidth, static_cast<uint32_t>(width));
    put_le32(h + dib_field::kHeight, static_cast<uint32_t>(-height));  // top-down rows
    h[12] = 1;  // planes
    h[14] = static_cast<uint8_t>(bit_count);
    put_le32(h + 16, compression);
    return image;
}

// A BMP file image as the parts the context draws.
std::optional<Image> bmp_image(std::span<const uint8_t> file) {
    // The file must start with "BM" and run past its file header. split_packed_dib divides the
    // rest into the info part (with any colours) and the rows.
    if (file.size() <= kBmpFileHeaderSize || file[0] != 'B' || file[1] != 'M') return std::nullopt;
    const auto parts = split_packed_dib(file.subspan(kBmpFileHeaderSize));
    if (!parts) return std::nullopt;
    const ByteCursor info(parts->first);
    Image image;
    image.info.assign(parts->first.begin(), parts->first.end());
    image.bits.assign(parts->second.begin(), parts->second.end());
    image.width = info.i32_at(dib_field::kWidth);
    // The row count is kept positive; whether rows run bottom-up stays in the header for the
    // drawing code to read.
    image.height = std::abs(info.i32_at(dib_field::kHeight));
    return image;
}

// Compressed images name no size of their own: the file gives it.
std::optional<Image> read_compressed(std::span<const uint8_t> file) {
    static constexpr uint8_t kJpeg[] = {0xFF, 0xD8};
    // A JPEG, told by its first two bytes, goes through jpeg_to_bmp into a copy; a nonzero result
    // refuses the image, otherwise the copy is read as a BMP.
    if (file.size() >= 2 && std::equal(std::begin(kJpeg), std::end(kJpeg), file.begin())) {
        std::vector<uint8_t> bmp(file.begin(), file.end());
        if (jpeg_to_bmp(bmp) != 0) return std::nullopt;
        return bmp_image(bmp);
    }
    if (std::optional<Image> bmp = bmp_image(file)) return bmp;
    // PNG and GIF keep their transparency, which our PNG reader drops.
    QImage decoded;
    // Qt takes an int length, so the size is capped at INT32_MAX. Decoded images over
    // kMaxDibPixels are refused.
    if (!decoded.loadFromData(file.data(), static_cast<int>(std::min<std::size_t>(file.size(), INT32_MAX))) ||
        int64_t{decoded.width()} * decoded.height() > kMaxDibPixels)
        return std::nullopt;
    // Premultiplied 32-bit rows carry the alpha as alpha_dib draws it; they are copied line by
    // line into top-down rows of width × 4 bytes.
    decoded = decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Image image = bitmap_of(decoded.width(), decoded.height(), 32, kBiRgb, true);
    const auto row_bytes = static_cast<std::size_t>(decoded.width()) * 4;
    image.bits.resize(row_bytes * static_cast<std::size_t>(decoded.height()));
    for (int y = 0; y < decoded.height(); ++y)
        std::memcpy(image.bits.data() + row_bytes * static_cast<std::size_t>(y), decoded.constScanLine(y), row_bytes);
    return image;
}

std::optional<Image> read_pixels(const ByteCursor& in, uint64_t at, int32_t width, int32_t height, int32_t stride,
                                 uint32_t format) {
    // Bits 8 to 15 of the format give the bits per pixel. Indexed formats must be 1, 4 or 8 bits;
    // the others must be 24 or 32.
    const int bit_count = static_cast<int>((format >> 8) & 0xFF);
    const bool indexed = (format & kPixelIndexed) != 0;
    if (indexed != (bit_count == 1 || bit_count == 4 || bit_count == 8)) return std::nullopt;
    if (!indexed && bit_count != 24 && bit_count != 32) return std::nullopt;
    // Bytes of pixel data in a row, rounded up: width 10 at 4 bits gives (40+7)/8 = 5. The stride
    // must be at least that.
    const uint64_t row_bytes = (uint64_t{static_cast<uint32_t>(width)} * bit_count + 7) / 8;
    if (stride <= 0 || static_cast<uint64_t>(stride) < row_bytes) return std::nullopt;
    const bool alpha = bit_count == 32 && (format & kPixelAlpha) != 0;
    Image image = bitmap_of(width, height, bit_count, kBiRgb, alpha);
    if (indexed) {
        // A palette first: flags, count, colours (ARGB, stored as RGBQUADs are).
        const uint32_t count = in.u32_at(at + 4);
        if (count > (1u << bit_count) || !in.holds(at + 8, uint64_t{count} * 4)) return std::nullopt;
        const std::span<const uint8_t> colours = in.bytes_at(at + 8, uint64_t{count} * 4);
        image.info.insert(image.info.end(), colours.begin(), colours.end());
        put_le32(image.info.data() + dib_field::kClrUsed, count);
        at += 8 + uint64_t{count} * 4;
    }
    // Output rows use dib_stride; only row_bytes of each source row are copied, and each output
    // row's remaining bytes stay zero.
    const uint64_t out_stride = static_cast<uint64_t>(dib_stride(width, bit_count));
    // All rows, at the file's stride, must lie inside before the bits are allocated.
    if (!in.holds(at, uint64_t{static_cast<uint32_t>(stride)} * static_cast<uint32_t>(height))) return std::nullopt;
    image.bits.resize(out_stride * static_cast<uint32_t>(height));
    for (int32_t y = 0; y < height; ++y) {
        const std::span<const uint8_t> row = in.bytes_at(at + uint64_t{static_cast<uint32_t>(stride)} * y, row_bytes);
        std::copy(row.begin(), row.end(), image.bits.begin() + static_cast<std::ptrdiff_t>(out_stride * y));
    }
    // Straight alpha is multiplied in: each of the first three bytes of a pixel becomes byte ×
    // alpha / 255, so 200 at alpha 128 becomes 100.
    if (alpha && (format & kPixelPremultiplied) == 0) {
        for (std::size_t i = 0; i + 3 < image.bits.size(); i += 4) {
            const unsigned a = image.bits[i + 3];
            for (std::size_t c = 0; c < 3; ++c) image.bits[i + c] = static_cast<uint8_t>(image.bits[i + c] * a / 255);
        }
    }
    return image;
}

// Metafile images: their type, size and bytes.
std::optional<Image> read_metafile(const ByteCursor& in, uint64_t at) {
    // Layout: type, size, then the bytes. A size running past the data gives a shorter span and
    // refuses the image.
    const uint32_t type = in.u32_at(at), size = in.u32_at(at + 4);
    const std::span<const uint8_t> bytes = in.bytes_at(at + 8, size);
    if (bytes.size() != size) return std::nullopt;
    Image image;
    if (type == kMetafileWmf || type == kMetafilePlaceableWmf) {
        // The placeable header gives the picture's box; a plain one its window.
        const ByteCursor wmf(bytes);
        const bool placeable = type == kMetafilePlaceableWmf;
        const std::span<const uint8_t> records = placeable ? wmf.bytes_from(kPlaceableHeaderSize) : bytes;
        // A placeable WMF's box is four 16-bit values of its header; a plain one's comes from
        // wmf_window. Either way the records become an EMF that draw_metafile plays with play_emf.
        const std::optional<Rect> box =
            placeable ? std::optional<Rect>(Rect{wmf.i16_at(6), wmf.i16_at(8), wmf.i16_at(10), wmf.i16_at(12)})
                      : wmf_window(records);
        std::optional<std::vector<uint8_t>> emf = box ? wmf_to_emf(records, *box) : std::nullopt;
        if (!emf) return std::nullopt;
        image.metafile = std::move(*emf);
    } else if (type >= kMetafileEmf && type <= kMetafileEmfPlusDual) {
        image.metafile.assign(bytes.begin(), bytes.end());
    } else {
        return std::nullopt;
    }
    return image;
}

std::optional<Image> read_image(const ByteCursor& in, uint64_t at) {
    // Layout: version, then type at +4. A bitmap has width, height, stride, format and bitmap type
    // at +8 to +24, then data from +28.
    if (in.u32_at(at + 4) == kImageMetafile) return read_metafile(in, at + 8);
    if (in.u32_at(at + 4) != kImageBitmap || !in.holds(at, 28)) return std::nullopt;
    const int32_t width = in.i32_at(at + 8), height = in.i32_at(at + 12), stride = in.i32_at(at + 16);
    const uint32_t format = in.u32_at(at + 20), type = in.u32_at(at + 24);
    // A compressed bitmap is read before the size checks, since its file carries its own size.
    if (type == kBitmapCompressed) return read_compressed(in.bytes_from(at + 28));
    if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxDibPixels) return std::nullopt;
    if (type == kBitmapPixels) return read_pixels(in, at + 28, width, height, stride, format);
    return std::nullopt;
}

// An even mix of two colours, for gradients drawn in one colour.
Argb mix(Argb a, Argb b) {
    // Halves round up: 0 and 255 give 128.
    const auto mid = [](uint8_t x, uint8_t y) { return static_cast<uint8_t>((x + y + 1) / 2); };
    return {{mid(a.colour.r, b.colour.r), mid(a.colour.g, b.colour.g), mid(a.colour.b, b.colour.b)},
            mid(a.alpha, b.alpha)};
}

std::optional<Path> read_path(const ByteCursor& in, uint64_t at) {
    // Count at +4, flags at +8, points from +12; the point types follow the points, at the offset
    // read_points reports.
    const uint32_t count = in.u32_at(at + 4), flags = in.u32_at(at + 8);
    if (!in.holds(at, 12)) return std::nullopt;
    uint64_t types_at = 0;
    const std::optional<std::vector<QPointF>> points = read_points(
        in, at + 12, count, (flags & kPathCompressed) != 0, (flags & kPathRelative) != 0, &types_at);
    if (!points) return std::nullopt;
    std::vector<uint8_t> types;
    types.reserve(count);
    if ((flags & kPathTypesRle) != 0) {
        // Runs: a count (low six bits), then the type repeated.
        for (uint64_t i = types_at; types.size() < count; i += 2) {
            if (!in.holds(i, 2)) return std::nullopt;
            const uint32_t run = in.u8_at(i) & 0x3F;
            for (uint32_t k = 0; k < run && types.size() < count; ++k) types.push_back(in.u8_at(i + 1));
        }
    } else {
        const std::span<const uint8_t> stored = in.bytes_at(types_at, count);
        if (stored.size() != count) return std::nullopt;
        types.assign(stored.begin(), stored.end());
    }
    Path out;
    const std::vector<QPointF>& p = *points;
    for (std::size_t i = 0; i < p.size(); ++i) {
        uint8_t type = types[i];
        const uint8_t kind = type & kPointTypeMask;
        // The first point, or a start type, begins a figure. A Bézier type takes three points (two
        // controls and an end) and reads the close flag from the last of them; with fewer than
        // three left it is drawn as a line.
        if (kind == kPointStart || out.path.elementCount() == 0) {
            out.path.moveTo(p[i]);
        } else if (kind == kPointBezier && i + 2 < p.size()) {
            out.path.cubicTo(p[i], p[i + 1], p[i + 2]);
            i += 2;
            type = types[i];
        } else {
            out.path.lineTo(p[i]);
        }
        if ((type & kPointClose) != 0) out.path.closeSubpath();
    }
    return out;
}

struct RegionReader {
    const ByteCursor& in;
    int nodes = 0;

    // The node at `at` and what follows it; nothing when malformed.
    std::optional<Region> node(uint64_t& at, int depth) {
        // Every node, at any depth, counts against kMaxRegionNodes.
        if (depth > kMaxRegionDepth || ++nodes > kMaxRegionNodes || !in.holds(at, 4)) return std::nullopt;
        const uint32_t type = in.u32_at(at);
        at += 4;
        switch (type) {
        case kNodeRect: {
            if (!in.holds(at, 16)) return std::nullopt;
            Region r;
            // x, y, width, height; normalised so a negative size still covers its area.
            r.path.addRect(read_rect_f(in, at).normalized());
            at += 16;
            return r;
        }
        case kNodePath: {
            const uint32_t size = in.u32_at(at);
            if (!in.holds(at + 4, size)) return std::nullopt;
            // The path is read through a cursor bounded to its stated size, so it cannot read into
            // the nodes after it.
            const ByteCursor path_bytes(in.bytes_at(at + 4, size));
            const std::optional<Path> path = read_path(path_bytes, 0);
            if (!path) return std::nullopt;
            at += 4 + uint64_t{size};
            return Region{path->path, false};
        }
        case kNodeEmpty: return Region{};
        case kNodeInfinite: return Region{{}, true};
        default: break;
        }
        // Only the combine modes take two operands, read left then right as `at` moves on.
        if (type < static_cast<uint32_t>(CombineMode::intersect) || type > static_cast<uint32_t>(CombineMode::complement))
            return std::nullopt;
        std::optional<Region> left = node(at, depth + 1);
        if (!left) return std::nullopt;
        std::optional<Region> right = node(at, depth + 1);
        if (!right) return std::nullopt;
        return combine(*left, *right, static_cast<CombineMode>(type));
    }

    // Infinite operands short-cut intersect and unite. Elsewhere they become a 2e7-wide square
    // centred on the origin. replace gives the second operand.
    static Region combine(const Region& a, const Region& b, CombineMode mode) {
        // Infinite operands as a rectangle far beyond any drawing.
        const auto path = [](const Region& r) {
            if (!r.infinite) return r.path;
            QPainterPath everything;
            everything.addRect(QRectF(-1e7, -1e7, 2e7, 2e7));
            return everything;
        };
        switch (mode) {
        case CombineMode::intersect:
            if (a.infinite) return b;
            if (b.infinite) return a;
            return {a.path.intersected(b.path), false};
        case CombineMode::unite:
            if (a.infinite || b.infinite) return {{}, true};
            return {a.path.united(b.path), false};
        case CombineMode::exclusive_or: return {path(a).subtracted(path(b)).united(path(b).subtracted(path(a))), false};
        case CombineMode::exclude: return {path(a).subtracted(path(b)), false};
        case CombineMode::complement: return {path(b).subtracted(path(a)), false};
        case CombineMode::replace: break;
        }
        return b;
    }
};

std::optional<Pen> read_pen(const ByteCursor& in, uint64_t at) {
    if (!in.holds(at, 20)) return std::nullopt;
    Pen pen;
    const uint32_t flags = in.u32_at(at + 8);
    // Layout: version, a field not read here, flags at +8, unit at +12, width at +16, then the
    // optional fields present in flag order.
    pen.unit = static_cast<Unit>(in.u32_at(at + 12));
    pen.width = read_float(in, at + 16);
    uint64_t field = at + 20;
    // take returns where a flagged field sits and moves `field` past it. Fields that are not used
    // must still be skipped to reach the brush that ends the pen; with start cap and join flagged,
    // the cap is at +20, the join at +24 and the brush at +28.
    const auto take = [&](uint32_t flag, uint64_t size) -> std::optional<uint64_t> {
        if ((flags & flag) == 0) return std::nullopt;
        const uint64_t here = field;
        field += size;
        return here;
    };
    take(kPenTransform, 24);
    if (const auto start = take(kPenStartCap, 4)) {
        const uint32_t cap = in.u32_at(*start);
        pen.cap = cap == 1 ? LineCap::square : cap == 2 ? LineCap::round : LineCap::flat;
    }
    take(kPenEndCap, 4);
    if (const auto join = take(kPenJoin, 4)) {
        const uint32_t j = in.u32_at(*join);
        pen.join = j == 1 ? LineJoin::bevel : j == 2 ? LineJoin::round : LineJoin::miter;
    }
    take(kPenMiterLimit, 4);
    if (const auto style = take(kPenLineStyle, 4)) {
        const uint32_t s = in.u32_at(*style);
        pen.style = s <= 4 ? static_cast<PenStyle>(s) : PenStyle::dash;  // custom dashes drawn as dashes
    }
    take(kPenDashedLineCap, 4);
    take(kPenDashOffset, 4);
    // Variable fields begin with a count (of 4-byte entries) or a byte size, read at the current
    // position.
    if ((flags & kPenDashedLine) != 0) take(kPenDashedLine, 4 + uint64_t{in.u32_at(field)} * 4);
    take(kPenAlignment, 4);
    if ((flags & kPenCompoundLine) != 0) take(kPenCompoundLine, 4 + uint64_t{in.u32_at(field)} * 4);
    if ((flags & kPenCustomStartCap) != 0) take(kPenCustomStartCap, 4 + uint64_t{in.u32_at(field)});
    if ((flags & kPenCustomEndCap) != 0) take(kPenCustomEndCap, 4 + uint64_t{in.u32_at(field)});
    const std::optional<Brush> brush = read_brush(in, field);
    if (!brush) return std::nullopt;
    pen.brush = *brush;
    return pen;
}

std::optional<Font> read_font(const ByteCursor& in, uint64_t at) {
    // Em size at +4, unit at +8, style bits at +12, family length at +20, then the UTF-16 family,
    // which a NUL may end early.
    if (!in.holds(at, 24)) return std::nullopt;
    Font font;
    font.em_size = read_float(in, at + 4);
    font.unit = static_cast<Unit>(in.u32_at(at + 8));
    const uint32_t style = in.u32_at(at + 12);
    font.bold = (style & kFontBold) != 0;
    font.italic = (style & kFontItalic) != 0;
    font.underline = (style & kFontUnderline) != 0;
    font.strike_out = (style & kFontStrikeOut) != 0;
    const uint32_t length = in.u32_at(at + 20);
    if (!in.holds(at + 24, uint64_t{length} * 2)) return std::nullopt;
    for (uint32_t i = 0; i < length; ++i) {
        const auto c = static_cast<char16_t>(in.u16_at(at + 24 + 2 * uint64_t{i}));
        if (c == 0) break;
        font.family.push_back(c);
    }
    return font;
}

}  // namespace

// The value is read as AARRGGBB: 0x80FF0000 gives red 255 with alpha 128.
Argb argb(uint32_t value) {
    return {{static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)},
            static_cast<uint8_t>(value >> 24)};
}

float read_float(const ByteCursor& in, uint64_t offset) {
    // The four bytes are taken as a float bit pattern; NaN and infinities read as 0.
    const float f = std::bit_cast<float>(in.u32_at(offset));
    return std::isfinite(f) ? f : 0.0f;
}

QRectF read_rect_f(const ByteCursor& in, uint64_t offset) {
    return {read_float(in, offset), read_float(in, offset + 4), read_float(in, offset + 8), read_float(in, offset + 12)};
}

std::optional<std::vector<QPointF>> read_points(const ByteCursor& in, uint64_t offset, uint32_t count, bool compressed,
                                                bool relative, uint64_t* end) {
    std::vector<QPointF> points;
    // A relative point is a pair of packed deltas added to the previous point, starting at (0,0).
    // Requiring two bytes a point first bounds the reserve by the data.
    if (relative) {
        // At least a byte per coordinate: the count is bounded by the bytes.
        if (!in.holds(offset, uint64_t{count} * 2)) return std::nullopt;
        points.reserve(count);
        double x = 0, y = 0;
        for (uint32_t i = 0; i < count; ++i) {
            const std::optional<int32_t> dx = read_packed(in, offset);
            const std::optional<int32_t> dy = dx ? read_packed(in, offset) : std::nullopt;
            if (!dy) return std::nullopt;
            x += *dx;
            y += *dy;
            points.emplace_back(x, y);
        }
        if (end != nullptr) *end = offset;
        return points;
    }
    // Compressed points are two 16-bit integers (4 bytes), others two floats, so 3 compressed
    // points need 12 bytes. *end is set just past the last point.
    const uint64_t size = compressed ? 4 : 8;
    if (!in.holds(offset, uint64_t{count} * size)) return std::nullopt;
    points.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t at = offset + i * size;
        if (compressed) points.emplace_back(in.i16_at(at), in.i16_at(at + 2));
        else points.emplace_back(read_float(in, at), read_float(in, at + 4));
    }
    if (end != nullptr) *end = offset + uint64_t{count} * size;
    return points;
}

std::optional<std::vector<QRectF>> read_rects(const ByteCursor& in, uint64_t offset, uint32_t count, bool compressed) {
    // Compressed rectangles are four 16-bit integers (x, y, width, height), others four floats.
    const uint64_t size = compressed ? 8 : 16;
    if (!in.holds(offset, uint64_t{count} * size)) return std::nullopt;
    std::vector<QRectF> rects;
    rects.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t at = offset + i * size;
        if (compressed) rects.emplace_back(in.i16_at(at), in.i16_at(at + 2), in.i16_at(at + 4), in.i16_at(at + 6));
        else rects.push_back(read_rect_f(in, at));
    }
    return rects;
}

std::optional<Brush> read_brush(const ByteCursor& in, uint64_t at) {
    // Layout: version, type at +4, the type's data from +8.
    if (!in.holds(at, 12)) return std::nullopt;
    const uint32_t type = in.u32_at(at + 4);
    const uint64_t data = at + 8;
    Brush brush;
    switch (type) {
    case kSolid: brush.colour = argb(in.u32_at(data)); return brush;
    case kHatch: {
        if (!in.holds(data, 12)) return std::nullopt;
        const uint32_t style = in.u32_at(data);
        brush.colour = argb(in.u32_at(data + 4));
        brush.back = argb(in.u32_at(data + 8));
        // The six hatches GDI has; the rest as their mean colour.
        if (style <= static_cast<uint32_t>(HatchStyle::diagcross)) brush.hatch = static_cast<HatchStyle>(style);
        else brush.colour = mix(brush.colour, brush.back);
        return brush;
    }
    case kLinearGradient:
        if (!in.holds(data, 32)) return std::nullopt;
        // A linear gradient is drawn in the mean of its two colours, stored at +24 and +28 of its
        // data.
        brush.colour = mix(argb(in.u32_at(data + 24)), argb(in.u32_at(data + 28)));
        return brush;
    case kPathGradient: {
        if (!in.holds(data, 20)) return std::nullopt;
        const Argb centre = argb(in.u32_at(data + 8));
        const uint32_t surrounding = in.u32_at(data + 16);
        // A path gradient mixes its centre colour with the first surrounding colour when there is
        // one, else uses the centre alone.
        brush.colour = surrounding > 0 && in.holds(data + 20, 4) ? mix(centre, argb(in.u32_at(data + 20))) : centre;
        return brush;
    }
    case kTexture: {
        // Flags, then 4 more bytes, then an optional 24-byte transform, then the image. The grey
        // colour stands when the image cannot be read; the brush is still returned, with no
        // texture.
        const uint64_t image_at = data + 8 + ((in.u32_at(data) & kBrushTransform) != 0 ? 24 : 0);
        brush.colour = {{128, 128, 128}, 255};
        brush.texture = read_image(in, image_at);
        return brush;
    }
    default: return std::nullopt;
    }
}

Object read_object(ObjectType type, std::span<const uint8_t> data) {
    const ByteCursor in(data);
    // Data shorter than 4 bytes gives an empty Object; `some` turns a failed read into one as
    // well.
    if (!in.holds(0, kVersion)) return {};
    const auto some = [](auto value) -> Object {
        if (value) return *value;
        return {};
    };
    switch (type) {
    case ObjectType::brush: return some(read_brush(in, 0));
    case ObjectType::pen: return some(read_pen(in, 0));
    case ObjectType::path: return some(read_path(in, 0));
    case ObjectType::region: {
        // The root node of a region starts at offset 8, after 8 bytes this reader does not look
        // at.
        uint64_t at = 8;
        RegionReader reader{in};
        return some(in.holds(0, 8) ? reader.node(at, 0) : std::nullopt);
    }
    case ObjectType::image: return some(read_image(in, 0));
    case ObjectType::font: return some(read_font(in, 0));
    case ObjectType::string_format:
        if (!in.holds(0, 20)) return {};
        // A string format takes its values at 12 and 16, and its vertical bit from the flags at 4.
        return StringFormat{in.u32_at(12), in.u32_at(16), (in.u32_at(4) & kFormatVertical) != 0};
    }
    return {};
}

// Each segment from point i to i+1 gets controls p[i] + (p[i+1] − p[i−1]) × tension/3 and p[i+1] −
// (p[i+2] − p[i]) × tension/3. With (0,0), (3,0), (6,0), open, at tension 1, the first segment's
// controls are both (1,0). Fewer than two points give an empty path.
QPainterPath curve_path(const std::vector<QPointF>& p, float tension, bool closed) {
    QPainterPath path;
    const std::size_t n = p.size();
    if (n < 2) return path;
    const auto at = [&](std::ptrdiff_t i) {
        const auto size = static_cast<std::ptrdiff_t>(n);
        // Closed curves wrap indexes, negatives included; open ones clamp them to the end points.
        if (closed) return p[static_cast<std::size_t>(((i % size) + size) % size)];
        return p[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(i, 0, size - 1))];
    };
    const double t = tension / 3.0;
    path.moveTo(p[0]);
    // A closed curve has one more segment, from the last point back to the first.
    const std::size_t segments = closed ? n : n - 1;
    for (std::size_t k = 0; k < segments; ++k) {
        const auto i = static_cast<std::ptrdiff_t>(k);
        const QPointF c1 = at(i) + (at(i + 1) - at(i - 1)) * t;
        const QPointF c2 = at(i + 1) - (at(i + 2) - at(i)) * t;
        path.cubicTo(c1, c2, at(i + 1));
    }
    if (closed) path.closeSubpath();
    return path;
}

}  // namespace quelix::emf::plus
