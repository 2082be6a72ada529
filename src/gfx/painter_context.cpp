/*
 * Replays GDI-style drawing calls onto a QPainter, whose device may be an image, a widget, a
 * printer, an SVG or a PDF. Logical points go through the Mapping's affine map, cached in
 * to_device_ and rebuilt by update_mapping after every mapping setter, and are rounded to device
 * pixels. Consecutive line_to calls build one device-pixel polyline that flush draws in one call,
 * leaving out polylines or segments already drawn in the same pen; every other kind of drawing
 * first calls flush_before_other_drawing, which draws pending lines and empties those caches.
 * Pens, brushes and fonts live in objects_ under ids from free_objects_, while stock ids are
 * recognised by their flag. Bitmaps enter through stretch_dib, which chooses shapes, a one-bit
 * image or draw_dib_image.
 */
#include "gfx/painter_context.h"

#include "gfx/dib_image.h"
#include "gfx/ink_rectangles.h"
#include "gfx/pixel_lines.h"
#include "gfx/svg_labels.h"
#include "image/dib.h"
#include "image/dib_info_header.h"

#include <QPaintDevice>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quelix {
namespace {

// Only red, green and blue are taken, so the colour is always opaque; alpha brushes and styled
// pens set alpha themselves.
QColor qcolour(Colour c) { return QColor(c.r, c.g, c.b); }

QPen make_pen(PenStyle style, Colour colour) {
    QPen pen(qcolour(colour));
    // Width 0 with a cosmetic pen is one device pixel whatever the painter's transform; device_pen
    // widens it later when the logical width calls for it.
    pen.setWidth(0);  // widths are set on the device when drawing
    pen.setCosmetic(true);
    switch (style) {
    case PenStyle::dash: pen.setStyle(Qt::DashLine); break;
    case PenStyle::dot: pen.setStyle(Qt::DotLine); break;
    case PenStyle::dash_dot: pen.setStyle(Qt::DashDotLine); break;
    case PenStyle::dash_dot_dot: pen.setStyle(Qt::DashDotDotLine); break;
    case PenStyle::null: pen.setStyle(Qt::NoPen); break;
    case PenStyle::solid: break;
    }
    return pen;
}

DeviceMetrics metrics_of(const QPaintDevice* device) {
    // A device reporting no physical size falls back to the reference device, so the metric map
    // modes still get usable millimetres.
    if (device == nullptr || device->widthMM() <= 0 || device->heightMM() <= 0) return kReferenceDevice;
    return {device->width(), device->height(), device->widthMM(), device->heightMM()};
}

// Angle of a device point around a centre, counter-clockwise as seen (y down).
double seen_angle(QPointF centre, QPointF p) {
    // The y difference is reversed because device y grows downward. The result is in degrees, from
    // -180 to 180. Example: centre (0,0) and point (0,-10), which is above it on screen, give
    // atan2(10, 0), which is 90 degrees.
    return std::atan2(centre.y() - p.y(), p.x() - centre.x()) * 180.0 / std::numbers::pi;
}

// On the screen, how many segments drawn lately are remembered: a thick
// pen's passes follow each other, and a table this small stays in the cache.
constexpr std::size_t kRecentSegments = 4096;

// Runs of consecutive points on one column (or row) become first, lowest,
// highest, last: the segments between them span the same pixels.
void compress_runs(std::vector<QPoint>& points, bool columns) {
    // `along` is the coordinate a run shares, and `across` is the one that varies within it.
    const auto along = [columns](const QPoint& p) { return columns ? p.x() : p.y(); };
    const auto across = [columns](const QPoint& p) { return columns ? p.y() : p.x(); };
    std::size_t out = 0;
    // Compaction happens in place: each run writes no more points than it had, so `out` never
    // passes `i`.
    for (std::size_t i = 0; i < points.size();) {
        std::size_t end = i + 1;
        while (end < points.size() && along(points[end]) == along(points[i])) ++end;
        // A run of four or fewer points would not shrink, so it is copied as it is.
        if (end - i <= 4) {
            for (std::size_t k = i; k < end; ++k) points[out++] = points[k];
        } else {
            const auto [low, high] = std::minmax_element(points.begin() + static_cast<std::ptrdiff_t>(i),
                                                         points.begin() + static_cast<std::ptrdiff_t>(end),
                                                         [&](const QPoint& a, const QPoint& b) { return across(a) < across(b); });
            // The four points are copied out first because the writes below may overwrite the
            // slots that low and high point into. Example: column x=5 with y values 3,7,1,9,4
            // becomes (5,3), (5,1), (5,9), (5,4).
            const QPoint first = points[i], lowest = *low, highest = *high, last = points[end - 1];
            points[out++] = first;
            points[out++] = lowest;
            points[out++] = highest;
            points[out++] = last;
        }
        i = end;
    }
    points.resize(out);
}

}  // namespace

PainterContext::PainterContext(QPainter& painter)
    : painter_(painter),
      mapping_(metrics_of(painter.device())),
      pen_(make_pen(PenStyle::solid, kBlack)),
      brush_(Qt::white),
      pen_id_(stock_object(StockObject::black_pen)),
      brush_id_(stock_object(StockObject::white_brush)) {
    // The affine map is cached once here; the flush inside it finds no lines and draws nothing.
    update_mapping();
    // Drawing stays aliased, and images are stretched without smoothing, so pixels come out as
    // GDI's would.
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // A clip already set on the painter is remembered as the outer limit for any clip the metafile
    // sets later.
    if (painter_.hasClipping()) base_clip_ = painter_.clipPath();
}

// Lines still pending are drawn before the context goes away.
PainterContext::~PainterContext() { flush(); }

void PainterContext::update_mapping() {
    // Pending lines are drawn before the cached map changes, so a polyline never mixes points
    // converted under two different maps.
    flush();
    to_device_ = mapping_.to_device_affine();
}

QPointF PainterContext::device_f(Point p) const {
    const PointF d = to_device_.apply(p.x, p.y);
    return {d.x, d.y};
}

// Corners are sorted, and the right and bottom edges are left out as GDI does. Example: logical
// (10,10)-(20,20) under an identity map gives QRect (10,10)-(19,19), which is 10 by 10 pixels.
QRect PainterContext::device_rect(const Rect& r) const {
    const QPoint a = device({r.left, r.top});
    const QPoint b = device({r.right, r.bottom});
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()) - 1, std::max(a.y(), b.y()) - 1));
}

QPen PainterContext::device_pen() const {
    QPen pen = pen_;
    // Widths of 0 and 1 stay one pixel. Wider pens are scaled by the mean of the two axis scales.
    // Example: width 4 at scales 0.5 and 0.5 gives 2, which is drawn geometric; at 0.25 it gives
    // 1, which stays cosmetic.
    if (pen_width_ > 1) {
        // A wide pen's width is in logical units, as GDI's geometric pens are.
        const double width = pen_width_ * (std::abs(mapping_.scale_x()) + std::abs(mapping_.scale_y())) / 2;
        if (width > 1.5) {
            pen.setCosmetic(false);
            // The width is capped at 1e6, so a huge scale cannot hand Qt an absurd width.
            pen.setWidthF(std::min(width, 1e6));
            // Pens without their own join get mitred corners.
            if (!pen_shaped_) pen.setJoinStyle(Qt::MiterJoin);
        }
    }
    // On vector files a one-pixel line becomes a geometric line of the chosen width, so it does
    // not depend on the device's resolution.
    if (pen.isCosmetic() && thinnest_line_ > 0) {
        pen.setCosmetic(false);
        pen.setWidthF(thinnest_line_);
    }
    return pen;
}

void PainterContext::flush() {
    // A single point (or none) draws nothing and is simply discarded.
    if (polyline_.size() >= 2) {
        // A solid one-pixel line covers the same pixels with its runs along
        // one row or column cut to their ends and extremes, and drawing the
        // same line again in the same pen changes nothing: shrunk pictures
        // (thick passes, dense traces) draw far fewer segments.
        const QPen pen = device_pen();
        const bool thin_solid = pen.style() == Qt::SolidLine && pen.isCosmetic();
        // A repeat only changes nothing in the same pen, so a new pen empties both caches.
        if (pen != drawn_pen_) {
            drawn_polylines_.clear();
            drawn_segments_.clear();
            drawn_pen_ = pen;
        }
        // Only the screen, with a copying binary raster operation, takes the segment-by-segment
        // path.
        if (thin_solid && screen_lines_ && rop2_ == kRop2CopyPen) {
            draw_new_segments(pen);
            polyline_.clear();
            return;
        }
        if (thin_solid) {
            // Columns are compressed first and rows second; each pass merges runs along its own
            // axis.
            compress_runs(polyline_, true);
            compress_runs(polyline_, false);
        }
        // Only a copying pen leaves a line drawn twice as it was once.
        if (rop2_ != kRop2CopyPen || drawn_polylines_.insert(polyline_).second) {
            painter_.setPen(pen);
            draw_with_rop2([&] { painter_.drawPolyline(polyline_.data(), static_cast<int>(polyline_.size())); });
        }
    }
    polyline_.clear();
}

void PainterContext::flush_before_other_drawing() {
    flush();
    drawn_polylines_.clear();
    drawn_segments_.clear();
}

void PainterContext::draw_new_segments(const QPen& pen) {
    // Once the set grows past kRecentSegments it is emptied as a whole rather than trimmed.
    if (drawn_segments_.size() > kRecentSegments) drawn_segments_.clear();
    painter_.setPen(pen);
    // When PixelLines::on gives no pixel writer, every segment goes through the painter.
    const std::optional<PixelLines> pixels = PixelLines::on(painter_, pen);
    // For the painter, runs along a row or column are first cut to the
    // pixels they cover: far fewer segments to look up and draw. Written
    // as pixels, they cost less as they are.
    if (!pixels) {
        compress_runs(polyline_, true);
        compress_runs(polyline_, false);
    }
    // A segment the pixels cannot take joins the painter's polyline unless
    // the painter drew it lately. (Writing pixels again costs less than
    // remembering them.)
    const auto painted = [&](std::size_t i) {
        return !(pixels && pixels->draw(polyline_[i], polyline_[i + 1])) &&
               drawn_segments_.insert(polyline_[i], polyline_[i + 1]);
    };
    const std::size_t n = polyline_.size();
    // Consecutive segments the painter must draw are joined into one drawPolyline call. Example:
    // with 5 points, where segments 0 and 1 need the painter, 2 does not and 3 does, the painter
    // draws points 0 to 2 and then points 3 to 4.
    for (std::size_t i = 0; i + 1 < n;) {
        if (!painted(i)) {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j + 1 < n && painted(j)) ++j;
        painter_.drawPolyline(polyline_.data() + i, static_cast<int>(j - i + 1));
        i = j;
    }
}

std::size_t PainterContext::PolylineHash::operator()(const std::vector<QPoint>& points) const {
    // The hash starts from the point count, then each point is packed into one 64-bit word and
    // mixed in by xor and multiply.
    std::size_t h = points.size();
    for (const QPoint& p : points) {
        const auto xy = static_cast<std::size_t>(static_cast<uint32_t>(p.x())) << 32 | static_cast<uint32_t>(p.y());
        h = (h ^ xy) * 0x100000001b3u;
    }
    return h;
}

ObjectId PainterContext::add_object(Object object) {
    const std::optional<std::size_t> slot = free_objects_.take();
    // Id 0 means failure: free_objects_ has no slot left below the stock ids.
    if (!slot) return 0;
    // objects_ grows only as far as the highest slot handed out.
    if (*slot >= objects_.size()) objects_.resize(*slot + 1);
    objects_[*slot] = std::move(object);
    return static_cast<ObjectId>(*slot);
}

ObjectId PainterContext::create_pen(PenStyle style, int32_t width, Colour colour) {
    // The width stays in logical units, and the pen is not shaped, so device_pen may give it
    // mitred corners.
    Object pen{Object::Kind::pen, make_pen(style, colour), width, false, {}, {}};
    return add_object(std::move(pen));
}

ObjectId PainterContext::create_brush(Colour colour) {
    return add_object({Object::Kind::brush, {}, 0, false, QBrush(qcolour(colour)), {}});
}

ObjectId PainterContext::create_alpha_brush(Colour colour, uint8_t alpha) {
    return add_object({Object::Kind::brush, {}, 0, false, QBrush(QColor(colour.r, colour.g, colour.b, alpha)), {}});
}

ObjectId PainterContext::create_styled_pen(const PenSpec& shape) {
    // Zero alpha becomes a null pen, so a fully transparent pen draws nothing.
    QPen pen = make_pen(shape.alpha == 0 ? PenStyle::null : shape.style, shape.colour);
    QColor colour = pen.color();
    colour.setAlpha(shape.alpha);
    pen.setColor(colour);
    static constexpr Qt::PenCapStyle kCaps[] = {Qt::FlatCap, Qt::SquareCap, Qt::RoundCap};
    static constexpr Qt::PenJoinStyle kJoins[] = {Qt::MiterJoin, Qt::BevelJoin, Qt::RoundJoin};
    // The cap and join enums index these three-entry tables directly, so their values must stay 0
    // to 2 in this order.
    pen.setCapStyle(kCaps[static_cast<int>(shape.cap)]);
    pen.setJoinStyle(kJoins[static_cast<int>(shape.join)]);
    return add_object({Object::Kind::pen, pen, shape.width, true, {}, {}});
}

ObjectId PainterContext::select_object(ObjectId id) {
    if (is_stock_object(id)) {
        // The stock flag is stripped to get the StockObject value.
        switch (static_cast<StockObject>(id & ~kStockObjectFlag)) {
        // Pens flush first, so pending lines keep the pen they were made with. They then break to
        // the shared tail, which resets the width and shape; brushes return straight away.
        case StockObject::white_pen: flush(); pen_ = make_pen(PenStyle::solid, kWhite); break;
        case StockObject::black_pen: flush(); pen_ = make_pen(PenStyle::solid, kBlack); break;
        case StockObject::null_pen: flush(); pen_ = QPen(Qt::NoPen); break;
        case StockObject::white_brush: brush_ = QBrush(Qt::white); return std::exchange(brush_id_, id);
        case StockObject::light_grey_brush: brush_ = QBrush(QColor(192, 192, 192)); return std::exchange(brush_id_, id);
        case StockObject::grey_brush: brush_ = QBrush(QColor(128, 128, 128)); return std::exchange(brush_id_, id);
        case StockObject::dark_grey_brush: brush_ = QBrush(QColor(64, 64, 64)); return std::exchange(brush_id_, id);
        case StockObject::black_brush: brush_ = QBrush(Qt::black); return std::exchange(brush_id_, id);
        case StockObject::null_brush: brush_ = QBrush(Qt::NoBrush); return std::exchange(brush_id_, id);
        // Any other stock id selects nothing and returns 0.
        default: return 0;
        }
        pen_width_ = 0;
        pen_shaped_ = false;
        return std::exchange(pen_id_, id);
    }
    // Id 0, out-of-range ids and freed slots select nothing and return 0.
    if (id == 0 || id >= objects_.size() || objects_[id].kind == Object::Kind::free) return 0;
    const Object& object = objects_[id];
    switch (object.kind) {
    case Object::Kind::pen:
        flush();
        pen_ = object.pen;
        pen_width_ = object.pen_width;
        pen_shaped_ = object.pen_shaped;
        return std::exchange(pen_id_, id);
    case Object::Kind::font:
        font_ = object.font;
        return std::exchange(font_id_, id);
    // The only other live kind is a brush.
    default:
        brush_ = object.brush;
        return std::exchange(brush_id_, id);
    }
}

void PainterContext::delete_object(ObjectId id) {
    // A selected object stays in use by value, as GDI keeps it until deselected.
    if (is_stock_object(id) || id == 0 || id >= objects_.size() || objects_[id].kind == Object::Kind::free) return;
    // The slot goes back to Kind::free, so the stale id is rejected until free_objects_ hands the
    // slot out again.
    objects_[id] = Object{};
    free_objects_.give_back(id);
}

void PainterContext::move_to(Point p) {
    // A new start point ends the pending polyline.
    flush();
    position_ = p;
}

void PainterContext::line_to(Point p) { lines_to({&p, 1}); }

void PainterContext::lines_to(std::span<const Point> points) {
    if (points.empty()) return;
    // A new polyline starts from the current position, converted under the current map.
    if (polyline_.empty()) polyline_.push_back(device(position_));
    QPoint last = polyline_.back();
    for (const Point& p : points) {
        // Points that land on the pixel already reached add nothing.
        const QPoint q = device(p);
        if (q == last) continue;
        polyline_.push_back(q);
        last = q;
    }
    // The position is kept in logical units, so a later change of map applies to it as well.
    position_ = points.back();
}

void PainterContext::arc(const Rect& box, Point start, Point end) {
    // The arc counts as other drawing: pending lines are drawn first, and the repeat caches are
    // emptied.
    flush_before_other_drawing();
    const QRect r = device_rect(box);
    // The centre comes from the unrounded device corners, so the angles do not shift by half a
    // pixel.
    const QPointF centre = QRectF(device_f({box.left, box.top}), device_f({box.right, box.bottom})).center();
    const double from = seen_angle(centre, device_f(start));
    double span = seen_angle(centre, device_f(end)) - from;
    // Example: a start ray at 90 degrees and an end ray at 0 degrees give -90, which becomes 270:
    // from the top, round through the left and the bottom.
    if (span <= 0) span += 360.0;  // counter-clockwise; equal rays make a full ellipse
    painter_.setPen(device_pen());
    painter_.setBrush(Qt::NoBrush);
    draw_with_rop2(
        [&] { painter_.drawArc(r, static_cast<int>(std::lround(from * 16)), static_cast<int>(std::lround(span * 16))); });
}

void PainterContext::ellipse(const Rect& box) {
    flush_before_other_drawing();
    const QRect r = device_rect(box);
    QPainterPath path;
    path.addEllipse(QRectF(r));
    painter_.setPen(device_pen());
    painter_.setBrush(brush_);
    draw_with_rop2([&] {
        // The hatch background goes down first, so the ellipse's hatch lines land on top of it.
        fill_hatch_background(path);
        painter_.drawEllipse(r);
    });
}

void PainterContext::set_pixel(Point p, Colour colour) {
    flush_before_other_drawing();
    // Exactly one device pixel is filled whatever the map's scale, and no binary raster operation
    // applies.
    painter_.fillRect(QRect(device(p), QSize(1, 1)), qcolour(colour));
}

void PainterContext::fill_rect(const Rect& rect) {
    flush_before_other_drawing();
    // A null brush draws nothing, but pending lines are still flushed.
    if (brush_.style() == Qt::NoBrush) return;
    const QRect r = device_rect(rect);
    QPainterPath path;
    path.addRect(QRectF(r));
    fill_hatch_background(path);
    painter_.fillRect(r, brush_);
}

void PainterContext::stretch_dib(const Box& dest, const Box& source, std::span<const uint8_t> info,
                                 std::span<const uint8_t> bits, uint32_t rop) {
    flush_before_other_drawing();
    // A two-colour bitmap copied as it is (the bitmap font's labels)
    // becomes shapes: crisp at any zoom and in print. In an SVG its glyphs
    // are defined once and placed; in a PDF it is drawn as rectangles, where
    // the PDF writer would store a blurred JPEG.
    const std::optional<DibInfoHeader> header = read_dib_info_header(info, kPackedDibHeaderRule);
    // A two-colour image needs both 4-byte palette entries after the header, hence size plus 8. A
    // palette declaring one entry is not treated as two-colour.
    const bool two_colours = header && header->bit_count == 1 && header->compression == kBiRgb &&
                             header->colours_used != 1 && info.size() >= header->size + 8;
    // Palette entries are stored blue, green, red.
    const auto entry = [&](std::size_t at) { return qRgb(info[at + 2], info[at + 1], info[at]); };
    // If cropping or add_glyphs fails, the bitmap falls through to the branches below.
    if (two_colours && rop == kRopSrcCopy && svg_labels_ != nullptr) {
        QImage image = dib_to_image(info, bits);
        const auto [a, b] = device_corners(dest);
        if (crop_to_source(image, source, dib_is_bottom_up(info)) &&
            svg_labels_->add_glyphs(painter_, image, entry(header->size), entry(header->size + 4), a, b))
            return;
    }
    if (two_colours && rop == kRopSrcCopy && pdf_device()) {
        draw_two_colour_shapes(dest, source, dib_to_image(info, bits), dib_is_bottom_up(info), entry(header->size),
                               entry(header->size + 4));
        return;
    }
    // Other non-raster devices, such as printers and PDFs drawn without the shape path, get a
    // one-bit image.
    if (two_colours && !raster_device()) {
        // Kept at one bit per pixel, the embedded image stays small.
        const QImage image = dib_to_image(info, bits).convertToFormat(
            QImage::Format_Mono, QList<QRgb>{entry(header->size), entry(header->size + 4)}, Qt::ThresholdDither);
        draw_dib_image(dest, source, image, dib_is_bottom_up(info), rop);
        return;
    }
    draw_dib_image(dest, source, dib_to_image(info, bits), dib_is_bottom_up(info), rop);
}

bool PainterContext::crop_to_source(QImage& image, const Box& source, bool bottom_up) {
    if (image.isNull()) return false;
    // GDI measures the source from the bottom-left of a bottom-up image.
    // In 64 bits: the source box comes from files.
    const int64_t top = bottom_up ? int64_t{image.height()} - source.y - source.height : int64_t{source.y};
    // minmax accepts negative widths and heights.
    const auto [left, right] = std::minmax({int64_t{source.x}, int64_t{source.x} + source.width});
    const auto [upper, lower] = std::minmax({top, top + source.height});
    const int64_t x0 = std::max<int64_t>(left, 0), x1 = std::min<int64_t>(right, image.width());
    const int64_t y0 = std::max<int64_t>(upper, 0), y1 = std::min<int64_t>(lower, image.height());
    // A source lying wholly outside the image crops to nothing and returns false.
    if (x0 >= x1 || y0 >= y1) return false;
    const QRect wanted(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0));
    // The image is copied only when the wanted part is smaller than the whole.
    if (wanted != image.rect()) image = image.copy(wanted);
    return true;
}

void PainterContext::draw_two_colour_shapes(const Box& dest, const Box& source, QImage image, bool bottom_up,
                                            QRgb ink, QRgb background) {
    if (!crop_to_source(image, source, bottom_up)) return;
    const auto [a, b] = device_corners(dest);
    // A destination with zero width or height draws nothing.
    if (a.x() == b.x() || a.y() == b.y()) return;
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const QRect& r : ink_rectangles(image, ink)) path.addRect(QRectF(r));
    // The transform maps one image pixel to the destination's size divided by the image's;
    // negative extents mirror the shapes.
    const QTransform to_device(static_cast<double>(b.x() - a.x()) / image.width(), 0, 0,
                               static_cast<double>(b.y() - a.y()) / image.height(), a.x(), a.y());
    // The background fills the whole destination first; the ink rectangles are filled over it.
    painter_.fillRect(QRectF(a, b).normalized(), QColor(background));
    painter_.fillPath(to_device.map(path), QColor(ink));
}

std::pair<QPointF, QPointF> PainterContext::device_corners(const Box& dest) const {
    // The far corner is summed in 64 bits and clamped, so large boxes from files cannot overflow.
    return {device_f({dest.x, dest.y}),
            device_f({clamp_to_int32(int64_t{dest.x} + dest.width), clamp_to_int32(int64_t{dest.y} + dest.height)})};
}

void PainterContext::draw_dib_image(const Box& dest, const Box& source, QImage image, bool bottom_up, uint32_t rop) {
    if (!crop_to_source(image, source, bottom_up)) return;
    const QPoint a = device({dest.x, dest.y});
    const QPoint b =
        device({clamp_to_int32(int64_t{dest.x} + dest.width), clamp_to_int32(int64_t{dest.y} + dest.height)});
    // Negative sizes mean the destination is mirrored along that axis.
    const int width = b.x() - a.x(), height = b.y() - a.y();
    if (width == 0 || height == 0) return;
    // Shrinking is ours (GDI's rules) unless asked to be smooth; enlarging
    // is plain pixel repetition.
    const bool shrinking = std::abs(width) < image.width() || std::abs(height) < image.height();
    if (shrinking && shrink_smoothly_) {
        image = image.scaled(std::min(std::abs(width), image.width()), std::min(std::abs(height), image.height()),
                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else if (shrinking) {
        const bool alpha = image.hasAlphaChannel();
        QImage shrunk = shrink_image(image, std::min(std::abs(width), image.width()),
                                     std::min(std::abs(height), image.height()),
                                     stretch_mode_ == StretchMode::black_on_white);
        // The alpha channel, where there is one, shrinks by dropping.
        if (alpha) {
            shrunk = shrunk.convertToFormat(QImage::Format_ARGB32);
            // Scaled without smoothing, the mask keeps one source alpha value for each shrunk
            // pixel.
            const QImage mask = image.scaled(shrunk.size()).convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < shrunk.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(shrunk.scanLine(y));
                const auto* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
                for (int x = 0; x < shrunk.width(); ++x) row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), qAlpha(m[x]));
            }
        }
        image = shrunk;
    }
    // Mirroring follows shrinking, so shrink_image always works on the upright image.
    if (width < 0 || height < 0) image = image.mirrored(width < 0, height < 0);
    const QRect target(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())), QSize(std::abs(width), std::abs(height)));
    painter_.setCompositionMode(composition_for(rop));
    painter_.drawImage(target, image);
    // The composition mode is reset, so later drawing composes normally.
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void PainterContext::set_map_mode(MapMode mode) {
    // Each mapping setter changes mapping_ first, then update_mapping flushes and rebuilds the
    // cached affine map.
    mapping_.set_map_mode(mode);
    update_mapping();
}

void PainterContext::set_window_org(Point origin) {
    mapping_.set_window_org(origin);
    update_mapping();
}

void PainterContext::set_window_ext(Size extent) {
    mapping_.set_window_ext(extent);
    update_mapping();
}

void PainterContext::set_viewport_org(Point origin) {
    mapping_.set_viewport_org(origin);
    update_mapping();
}

void PainterContext::set_viewport_ext(Size extent) {
    mapping_.set_viewport_ext(extent);
    update_mapping();
}

}  // namespace quelix
