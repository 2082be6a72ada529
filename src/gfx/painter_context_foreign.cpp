// The PainterContext calls that metafiles of other programs need: polygons,
// hatched and pattern brushes, fonts and text, raster operations, alpha and
// transparent bitmaps, saved states and clipping.
#include "gfx/painter_context.h"

#include "gfx/dib_image.h"
#include "gfx/svg_labels.h"
#include "image/dib_info_header.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QRawFont>

#include <algorithm>
#include <cmath>

namespace quelix {
namespace {

// Only r, g and b are passed on, so the colour is always fully opaque.
QColor qcolour(Colour c) { return QColor(c.r, c.g, c.b); }

// Each hatch style maps to Qt's pattern of the same lines; a value the switch does not list falls
// back to a solid brush.
Qt::BrushStyle hatch_pattern(HatchStyle style) {
    switch (style) {
    case HatchStyle::horizontal: return Qt::HorPattern;
    case HatchStyle::vertical: return Qt::VerPattern;
    case HatchStyle::fdiagonal: return Qt::FDiagPattern;
    case HatchStyle::bdiagonal: return Qt::BDiagPattern;
    case HatchStyle::cross: return Qt::CrossPattern;
    case HatchStyle::diagcross: return Qt::DiagCrossPattern;
    }
    return Qt::SolidPattern;
}

// Closed figures of `counts` points each (as far as the points go), in
// device coordinates; figures of fewer than two points are left out.
template <typename ToDevice>
QPainterPath figures_path(std::span<const Point> points, std::span<const uint32_t> counts, Qt::FillRule rule,
                          ToDevice&& to_device) {
    QPainterPath path;
    path.setFillRule(rule);
    std::size_t at = 0;
    for (const uint32_t count : counts) {
        // `at` never passes points.size(), so the subtraction cannot wrap. A count that runs past
        // the points ends the path there, dropping that figure and every later one: 10 points with
        // counts {4, 8, 2} give one figure.
        if (count > points.size() - at) break;
        QPolygonF polygon;
        for (const Point& p : points.subspan(at, count)) polygon << to_device(p);
        at += count;
        // Its points are still used up, so the next figure starts at the right point.
        if (polygon.size() < 2) continue;
        path.addPolygon(polygon);
        path.closeSubpath();
    }
    return path;
}

// Qt's hatch styles are one unbroken run of the BrushStyle enum, from horizontal lines to diagonal
// cross.
bool is_hatch(const QBrush& brush) { return brush.style() >= Qt::HorPattern && brush.style() <= Qt::DiagCrossPattern; }

// A 32-bit DIB with its alpha channel, premultiplied as AlphaBlend wants it;
// a null image for other bitmaps.
QImage premultiplied_image(std::span<const uint8_t> info, std::span<const uint8_t> bits) {
    const std::optional<DibInfoHeader> header = read_dib_info_header(info, kAlphaSourceHeaderRule);
    // Only uncompressed 32-bit bitmaps carry an alpha byte per pixel; anything else returns null
    // so alpha_dib falls back to the plain decoder.
    if (!header || header->bit_count != 32 || header->compression != 0) return {};
    const int32_t width = header->width;
    const int32_t raw_height = header->height;
    // The height is widened before abs, so a height of INT32_MIN cannot overflow.
    const int64_t height = std::llabs(int64_t{raw_height});
    // The pixel cap and the size check keep every row the loop copies inside `bits`: a 10 by 3
    // bitmap needs 120 bytes.
    if (width <= 0 || height == 0 || int64_t{width} * height > kMaxDibPixels ||
        bits.size() < static_cast<uint64_t>(width) * 4 * static_cast<uint64_t>(height))
        return {};
    QImage image(width, static_cast<int>(height), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        // A positive height stores the bottom row first. With a height of 3, image row 0 reads
        // stored row 2.
        const int64_t row = raw_height > 0 ? height - 1 - y : y;
        // 32-bit rows are exactly 4 × width bytes with no padding, and the bytes go in unchanged.
        std::memcpy(image.scanLine(y), bits.data() + row * width * 4, static_cast<std::size_t>(width) * 4);
    }
    return image;
}

// Each UTF-16 unit of the text is taken as a glyph index, unchanged.
QList<quint32> glyph_numbers(const std::u16string& text) {
    QList<quint32> numbers;
    for (const char16_t c : text) numbers.push_back(c);
    return numbers;
}

// Glyphs of the font by number, one after another from `start`.
QGlyphRun placed_glyphs(const QRawFont& raw_font, const QFont& font, const QList<quint32>& numbers,
                        const std::vector<double>& advances, QPointF start) {
    // Each glyph sits at the running pen position. text_out fills `advances` with one entry per
    // UTF-16 unit, so the positions match the glyph indexes one to one.
    QList<QPointF> positions;
    for (std::size_t i = 0; i < advances.size(); ++i) {
        positions.push_back(start);
        start.rx() += advances[i];
    }
    QGlyphRun run;
    run.setRawFont(raw_font);
    run.setGlyphIndexes(numbers);
    run.setPositions(positions);
    run.setUnderline(font.underline());
    run.setStrikeOut(font.strikeOut());
    return run;
}

}  // namespace

bool PainterContext::raster_device() const {
    const QPaintEngine* engine = painter_.paintEngine();
    // An inactive painter has no engine, so it counts as neither raster nor PDF.
    return engine != nullptr && engine->type() == QPaintEngine::Raster;
}

void PainterContext::label_text(const Rect& box, std::string_view text, bool vertical) {
    // With SVG labels, the words are handed to the label writer, which places them itself; nothing
    // is drawn here.
    if (svg_labels_ != nullptr) {
        flush_before_other_drawing();
        svg_labels_->add_words(painter_, device_f({box.left, box.top}), device_f({box.right, box.bottom}), text, vertical);
        return;
    }
    // As text_out: no fonts without a GUI application.
    if (raster_device() || text.empty() || qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    flush_before_other_drawing();
    // Normalized, so a box given right to left or bottom to top still has a positive size.
    const QRectF r = QRectF(device_f({box.left, box.top}), device_f({box.right, box.bottom})).normalized();
    // `along` is the direction the text runs, and `across` is its line height.
    const double along = vertical ? r.height() : r.width(), across = vertical ? r.width() : r.height();
    // There is nothing to stretch over, or the box is under a pixel tall.
    if (along <= 0 || across < 1) return;
    // The bytes are read as Latin-1, one character each.
    const QString words = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    // Capped to stay inside int. The scale below corrects any size difference that remains.
    font.setPixelSize(static_cast<int>(std::min(across, 1e6)));
    const QFontMetricsF metrics(font, painter_.device());
    const double natural = metrics.horizontalAdvance(words);
    // Stretched over the label as it is drawn; turned text runs down the
    // page with the tops of its characters to the right.
    painter_.save();
    painter_.setFont(font);
    // The pen is fully transparent, so the words leave no visible mark but still go into the
    // output.
    painter_.setPen(QColor(0, 0, 0, 0));
    painter_.translate(vertical ? r.right() : r.left(), r.top());
    if (vertical) painter_.rotate(90);
    // This fits the natural width to the box. Text 50 px wide in a box 100 px long is scaled by 2
    // along it. A zero advance leaves the text unscaled.
    if (natural > 0) painter_.scale(along / natural, across / metrics.height());
    // The baseline sits at the ascent, so the top of the line meets the top of the box.
    painter_.drawText(QPointF(0, metrics.ascent()), words);
    painter_.restore();
}

bool PainterContext::pdf_device() const {
    const QPaintEngine* engine = painter_.paintEngine();
    return engine != nullptr && engine->type() == QPaintEngine::Pdf;
}

// SourceOver means "no raster operation", both off the raster engine and for codes not listed;
// pat_blt reads it that way.
QPainter::CompositionMode PainterContext::composition_for(uint32_t rop) const {
    // Raster operations exist on the raster engine (images) only.
    if (!raster_device()) return QPainter::CompositionMode_SourceOver;
    switch (rop) {
    case kRopSrcPaint: return QPainter::RasterOp_SourceOrDestination;
    case kRopSrcAnd: return QPainter::RasterOp_SourceAndDestination;
    case kRopSrcInvert: return QPainter::RasterOp_SourceXorDestination;
    case kRopSrcErase: return QPainter::RasterOp_SourceAndNotDestination;
    case kRopNotSrcCopy: return QPainter::RasterOp_NotSource;
    case kRopNotSrcErase: return QPainter::RasterOp_NotSourceAndNotDestination;
    case kRopMergePaint: return QPainter::RasterOp_NotSourceOrDestination;
    case kRopPatInvert: return QPainter::RasterOp_SourceXorDestination;
    case kRopDstInvert: return QPainter::RasterOp_NotDestination;
    default: return QPainter::CompositionMode_SourceOver;
    }
}

void PainterContext::set_rop2(uint32_t mode) {
    // Modes outside the R2 range are ignored. This keeps rop2_ - kRop2Black a valid index into
    // rop2_composition's table.
    if (mode < kRop2Black || mode > kRop2White) return;
    // The flush comes before the mode changes, so anything still pending is drawn under the mode
    // it was given with.
    flush();
    rop2_ = mode;
}

QPainter::CompositionMode PainterContext::rop2_composition() const {
    if (!raster_device()) return QPainter::CompositionMode_SourceOver;
    // By R2_ value, from R2_BLACK: P is the pen or brush, D the destination.
    constexpr QPainter::CompositionMode kModes[] = {
        QPainter::RasterOp_ClearDestination,              // 0
        QPainter::RasterOp_NotSourceAndNotDestination,    // ~(P | D)
        QPainter::RasterOp_NotSourceAndDestination,       // ~P & D
        QPainter::RasterOp_NotSource,                     // ~P
        QPainter::RasterOp_SourceAndNotDestination,       // P & ~D
        QPainter::RasterOp_NotDestination,                // ~D
        QPainter::RasterOp_SourceXorDestination,          // P ^ D
        QPainter::RasterOp_NotSourceOrNotDestination,     // ~(P & D)
        QPainter::RasterOp_SourceAndDestination,          // P & D
        QPainter::RasterOp_NotSourceXorDestination,       // ~(P ^ D)
        QPainter::CompositionMode_SourceOver,             // D (R2_NOP: not drawn at all)
        QPainter::RasterOp_NotSourceOrDestination,        // ~P | D
        QPainter::CompositionMode_SourceOver,             // P
        QPainter::RasterOp_SourceOrNotDestination,        // P | ~D
        QPainter::RasterOp_SourceOrDestination,           // P | D
        QPainter::RasterOp_SetDestination,                // 1
    };
    // For example, R2_BLACK gives index 0, which clears the destination.
    return kModes[rop2_ - kRop2Black];
}

void PainterContext::fill_hatch_background(const QPainterPath& device_path) {
    // Qt leaves the gaps between hatch lines unpainted. In opaque background mode the path is
    // first filled with the background colour, so the gaps show it.
    if (bk_mode_ == BkMode::opaque && is_hatch(brush_)) painter_.fillPath(device_path, qcolour(bk_colour_));
}

void PainterContext::polyline(std::span<const Point> points) {
    // A single point makes no line, so nothing is drawn.
    if (points.size() < 2) return;
    flush_before_other_drawing();
    QPolygon polygon;
    for (const Point& p : points) polygon << device(p);
    painter_.setPen(device_pen());
    painter_.setBrush(Qt::NoBrush);
    draw_with_rop2([&] { painter_.drawPolyline(polygon); });
}

void PainterContext::poly_polygon(std::span<const Point> points, std::span<const uint32_t> counts) {
    flush_before_other_drawing();
    // Winding fills every enclosed area; alternate filling leaves overlaps of an odd count
    // unfilled, as holes.
    const Qt::FillRule rule = fill_mode_ == PolyFillMode::winding ? Qt::WindingFill : Qt::OddEvenFill;
    const QPainterPath path = figures_path(points, counts, rule, [this](Point p) { return QPointF(device(p)); });
    painter_.setPen(device_pen());
    painter_.setBrush(brush_);
    draw_with_rop2([&] {
        // The background fill runs inside the same callback, so it gets the same raster mode as
        // the shape over it.
        fill_hatch_background(path);
        painter_.drawPath(path);
    });
}

ObjectId PainterContext::create_hatch_brush(HatchStyle style, Colour colour) {
    return add_object({Object::Kind::brush, {}, 0, false, QBrush(qcolour(colour), hatch_pattern(style)), {}});
}

ObjectId PainterContext::create_pattern_brush(std::span<const uint8_t> info, std::span<const uint8_t> bits) {
    const QImage tile = dib_to_image(info, bits);
    // A bitmap that cannot be decoded still yields a brush object, a solid grey one.
    if (tile.isNull()) return create_brush({128, 128, 128});
    return add_object({Object::Kind::brush, {}, 0, false, QBrush(tile), {}});
}

ObjectId PainterContext::create_font(const FontSpec& font) {
    return add_object({Object::Kind::font, {}, 0, false, {}, font});
}

void PainterContext::text_out(const TextRun& run) {
    // Fonts need a GUI application; without one (a console program) the text
    // is left out rather than taking the program down.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return;
    flush_before_other_drawing();
    // With no font selected, a default FontSpec is used; an empty face becomes Sans Serif.
    const FontSpec wanted_font = font_.value_or(FontSpec{});
    QFont font(wanted_font.face.empty() ? QStringLiteral("Sans Serif") : QString::fromStdU16String(wanted_font.face));
    // Heights below 0 are the character height, above 0 the cell height.
    const double scale_y = std::abs(mapping_.scale_y()), scale_x = std::abs(mapping_.scale_x());
    // A height of -12 at a y scale of 2 gives 24 px. A height of 0 gives 16 px. The result is
    // capped at 1e5 before rounding.
    const double wanted = wanted_font.height == 0 ? 16.0 : std::abs(wanted_font.height) * scale_y;
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(std::min(wanted, 1e5)))));
    if (wanted_font.height > 0) {
        const double cell = QFontMetricsF(font).height();
        // The font is rescaled so its cell, not its character, has the wanted height. Wanted 20
        // with a cell of 24 at 20 px gives 400 / 24 ≈ 16.67, rounded to 17 px.
        if (cell > 0) font.setPixelSize(std::max(1, static_cast<int>(std::lround(wanted * wanted / cell))));
    }
    // A weight of 0 means the default, 400; other weights are clamped to 100–900.
    font.setWeight(static_cast<QFont::Weight>(std::clamp(wanted_font.weight == 0 ? 400 : wanted_font.weight, 100, 900)));
    font.setItalic(wanted_font.italic);
    font.setUnderline(wanted_font.underline);
    font.setStrikeOut(wanted_font.strike_out);
    const QFontMetricsF metrics(font);
    const QString text = QString::fromStdU16String(run.text);
    const bool glyphs = (run.options & kTextGlyphIndex) != 0;
    // With the glyph-index option, the text holds glyph indexes. These are drawn through QRawFont,
    // bypassing character mapping.
    const QRawFont raw_font = glyphs ? QRawFont::fromFont(font) : QRawFont();
    const QList<quint32> glyph_indexes = glyphs ? glyph_numbers(run.text) : QList<quint32>();
    const QList<QPointF> glyph_advances = glyphs ? raw_font.advancesForGlyphIndexes(glyph_indexes) : QList<QPointF>();

    const bool update_cp = (text_align_ & kTextAlignUpdateCp) != 0;
    // When alignment updates the current position, the text starts there and the record's origin
    // is ignored.
    const QPointF reference = device_f(update_cp ? position_ : run.origin);
    std::vector<double> advances;
    double total = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto index = static_cast<std::size_t>(i);
        // An index past the advances the raw font returned gets 0.
        const double own = glyphs ? (i < glyph_advances.size() ? glyph_advances[i].x() : 0.0)
                                  : metrics.horizontalAdvance(text.at(i));
        // The record's own advances are logical units scaled to the device: dx 10 at an x scale of
        // 0.5 gives 5 px. Characters past the end of dx keep their font advance.
        const double advance = index < run.dx.size() ? run.dx[index] * scale_x : own;
        advances.push_back(advance);
        total += advance;
    }
    const uint32_t horizontal = text_align_ & kTextAlignCentre;
    // Centred text starts half its width left of the reference point, and right-aligned text its
    // whole width: a total of 80 gives -40 or -80.
    const double x0 = horizontal == kTextAlignCentre ? -total / 2 : horizontal == kTextAlignRight ? -total : 0;
    const uint32_t vertical = text_align_ & kTextAlignBaseline;
    // Baseline alignment puts the reference point on the baseline. Bottom alignment raises the
    // text by its descent. Otherwise (top alignment) the text moves down by its ascent.
    const double baseline = vertical == kTextAlignBaseline ? 0
                            : vertical == kTextAlignBottom ? -metrics.descent()
                                                           : metrics.ascent();

    // The opaque rectangle is filled in device space, before the rotation, and before clipping, so
    // the clip does not cut it.
    if ((run.options & kTextOpaque) != 0) painter_.fillRect(device_rect(run.rect), qcolour(bk_colour_));
    painter_.save();
    if ((run.options & kTextClipped) != 0) painter_.setClipRect(device_rect(run.rect), Qt::IntersectClip);
    painter_.translate(reference);
    // Escapement is in tenths of a degree, counterclockwise. Qt turns clockwise on a y-down
    // device, so the angle is negated: 900 rotates by -90, running the text upward.
    painter_.rotate(-wanted_font.escapement / 10.0);
    if (bk_mode_ == BkMode::opaque && (run.options & kTextOpaque) == 0)
        painter_.fillRect(QRectF(x0, baseline - metrics.ascent(), total, metrics.height()), qcolour(bk_colour_));
    painter_.setFont(font);
    painter_.setPen(qcolour(text_colour_));
    if (glyphs) {
        painter_.drawGlyphRun({}, placed_glyphs(raw_font, font, glyph_indexes, advances, {x0, baseline}));
    } else if (run.dx.empty()) {
        painter_.drawText(QPointF(x0, baseline), text);
    } else {
        double x = x0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            painter_.drawText(QPointF(x, baseline), QString(text.at(i)));
            x += advances[static_cast<std::size_t>(i)];
        }
    }
    painter_.restore();
    if (update_cp) {
        // The position moves along the baseline by the text's advance.
        const double angle = wanted_font.escapement / 10.0 * std::numbers::pi / 180;
        // Device y grows downward, so the sine is negated. Escapement 900 with a total of 50 moves
        // the end point 50 px straight up.
        const QPointF end = reference + QPointF(std::cos(angle) * total, -std::sin(angle) * total);
        const PointF logical = mapping_.to_logical({end.x(), end.y()});
        // The end point goes back to logical units, rounded, so it can be the next reference
        // point.
        position_ = {static_cast<int32_t>(std::lround(logical.x)), static_cast<int32_t>(std::lround(logical.y))};
    }
}

void PainterContext::pat_blt(const Rect& rect, uint32_t rop) {
    flush_before_other_drawing();
    const QRect r = device_rect(rect);
    switch (rop) {
    // A pattern copy is a plain fill with the current brush.
    case kRopPatCopy: fill_rect(rect); return;
    case kRopBlackness: painter_.fillRect(r, Qt::black); return;
    case kRopWhiteness: painter_.fillRect(r, Qt::white); return;
    case kRopPatInvert:
    case kRopDstInvert: {
        const QPainter::CompositionMode mode = composition_for(rop);
        // Raster operations exist only on the raster engine; elsewhere the operation is skipped.
        if (mode == QPainter::CompositionMode_SourceOver) return;  // not on this device
        painter_.setCompositionMode(mode);
        // NotDestination ignores the source, so any brush does there; a pattern invert XORs the
        // current brush.
        painter_.fillRect(r, rop == kRopDstInvert ? QBrush(Qt::black) : brush_);
        // The default mode is restored, so later drawing is not affected.
        painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
        return;
    }
    default: return;
    }
}

void PainterContext::alpha_dib(const Box& dest, const Box& source, std::span<const uint8_t> info,
                               std::span<const uint8_t> bits, uint8_t constant_alpha, bool source_alpha) {
    flush_before_other_drawing();
    // Only with source alpha does the 32-bit premultiplied path apply; a null result falls back to
    // the plain decoder.
    QImage image = source_alpha ? premultiplied_image(info, bits) : QImage();
    if (image.isNull()) image = dib_to_image(info, bits);
    // Constant alpha 0–255 becomes painter opacity (128 ≈ 0.5), reset to 1 once the image is
    // drawn.
    painter_.setOpacity(constant_alpha / 255.0);
    draw_dib_image(dest, source, image, dib_is_bottom_up(info), kRopSrcCopy);
    painter_.setOpacity(1.0);
}

void PainterContext::transparent_dib(const Box& dest, const Box& source, std::span<const uint8_t> info,
                                     std::span<const uint8_t> bits, Colour transparent) {
    flush_before_other_drawing();
    QImage image = dib_to_image(info, bits);
    if (image.isNull()) return;
    // ARGB32 makes every pixel one QRgb word with its own alpha.
    image = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = qRgb(transparent.r, transparent.g, transparent.b);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((row[x] | 0xFF000000u) == key) row[x] = 0;
    }
    draw_dib_image(dest, source, image, dib_is_bottom_up(info), kRopSrcCopy);
}

void PainterContext::save_dc() {
    flush();
    // Each entry pushed here is matched by exactly one painter_.save, so the painter's clip and
    // transform are restored together with this state.
    saved_.push_back({mapping_, pen_, pen_width_, pen_shaped_, brush_, pen_id_, brush_id_, font_id_, font_, text_colour_,
                      bk_colour_, bk_mode_, text_align_, fill_mode_, rop2_, stretch_mode_, position_});
    painter_.save();
}

void PainterContext::restore_dc(int32_t relative) {
    // Only negative values count, -1 being the latest state. A value reaching past the saved
    // states, or a zero or positive one, is ignored. Negating as int64 keeps INT32_MIN from
    // overflowing.
    if (relative >= 0 || static_cast<std::size_t>(-int64_t{relative}) > saved_.size()) return;
    flush_before_other_drawing();
    // For -3 the loop runs for -3 and -2, discarding two newer states on both stacks; the third is
    // restored below.
    for (int32_t i = relative; i < -1; ++i) {
        saved_.pop_back();
        painter_.restore();
    }
    const Saved s = saved_.back();
    saved_.pop_back();
    painter_.restore();
    mapping_ = s.mapping;
    pen_ = s.pen;
    pen_width_ = s.pen_width;
    pen_shaped_ = s.pen_shaped;
    brush_ = s.brush;
    pen_id_ = s.pen_id;
    brush_id_ = s.brush_id;
    font_id_ = s.font_id;
    font_ = s.font;
    text_colour_ = s.text_colour;
    bk_colour_ = s.bk_colour;
    bk_mode_ = s.bk_mode;
    text_align_ = s.text_align;
    fill_mode_ = s.fill_mode;
    rop2_ = s.rop2;
    stretch_mode_ = s.stretch_mode;
    position_ = s.position;
}

void PainterContext::set_clip(std::span<const Point> points, std::span<const uint32_t> counts) {
    flush_before_other_drawing();
    // No figures resets the clip to the base clip, or turns clipping off when there is none.
    if (counts.empty()) {
        if (base_clip_) painter_.setClipPath(*base_clip_);
        else painter_.setClipping(false);
        return;
    }
    // The figures come from a region's fill polygons: alternate filling
    // keeps its holes.
    const QPainterPath region =
        figures_path(points, counts, Qt::OddEvenFill, [this](Point p) { return QPointF(device(p)); });
    // Intersecting with the base clip means a region can never widen the clip beyond it.
    painter_.setClipPath(base_clip_ ? region.intersected(*base_clip_) : region);
}

}  // namespace quelix
