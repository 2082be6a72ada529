#include "files/vector_files.h"

#include "program/program_state.h"
#include "files/capture_metadata.h"
#include "files/document_writer.h"
#include "files/pdf_info.h"
#include "gfx/painter_context.h"
#include "gfx/svg_labels.h"
#include "display/display_play.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace quelix {
namespace {

constexpr std::string_view kConvertFailed = "Error converting display";
const QString kLoadedTitle = QStringLiteral("Quelix display");
// As wide as the placeable WMF header says the picture is.
constexpr double kPageInches = 7.5;
// One device unit per drawing unit, so coordinates keep their precision.
int units_per_inch(const DisplayView& view) {
    return std::max(1, static_cast<int>(std::lround(view.frame_width / kPageInches)));
}

bool has_picture(const DisplayView& view) {
    return !view.metafile.empty() && view.frame_width > 0 && view.frame_height > 0;
}

// Plays the display onto the painter's whole device; false when refused.
// One-pixel lines are one pixel of the view (the PNG's size) wide, so the
// page looks like our bitmap of it at any zoom and on paper. Labels go to
// `svg_labels` where given.
bool paint_display_page(const DisplayView& view, QPainter& painter, SvgLabels* svg_labels = nullptr) {
    const QPaintDevice* device = painter.device();
    EmfStatus status = EmfStatus::malformed;
    {
        PainterContext dc(painter);
        dc.set_svg_labels(svg_labels);
        if (view.view_width > 0) dc.set_thinnest_line(static_cast<double>(device->width()) / view.view_width);
        status = play_display_on_white(view, dc, {device->width(), device->height()});
    }
    return painter.end() && status == EmfStatus::ok;
}

std::vector<uint8_t> bytes_of(const QByteArray& data) { return {data.begin(), data.end()}; }

std::optional<CaptureMetadata> metadata_of(const ProgramState& state) {
    if (!state.capture_origin) return std::nullopt;
    return capture_metadata(*state.capture_origin);
}

int write_converted(ProgramState& state, const std::filesystem::path& file,
                    const std::optional<std::vector<uint8_t>>& bytes) {
    if (!bytes) {
        report_failure(state.host, kConvertFailed);
        return 0;
    }
    return write_checked(state.host, file, *bytes);
}

}  // namespace

std::optional<std::vector<uint8_t>> display_to_svg(const DisplayView& view, const CaptureMetadata* capture) {
    if (!has_picture(view)) return std::nullopt;
    QByteArray data;
    QBuffer buffer(&data);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize({view.frame_width, view.frame_height});
    svg.setViewBox(QRect(0, 0, view.frame_width, view.frame_height));
    svg.setResolution(units_per_inch(view));
    // The generator writes title and description as they are: what the
    // analyser calls itself must not become markup.
    svg.setTitle(capture ? QString::fromStdString(capture->title).toHtmlEscaped() : kLoadedTitle);
    if (capture) svg.setDescription(QString::fromStdString(metadata_description(*capture)).toHtmlEscaped());
    SvgLabels labels;
    QPainter painter;
    if (!painter.begin(&svg) || !paint_display_page(view, painter, &labels) || !labels.write_into(data))
        return std::nullopt;
    return bytes_of(data);
}

std::optional<std::vector<uint8_t>> display_to_pdf(const DisplayView& view, const CaptureMetadata* capture) {
    if (!has_picture(view)) return std::nullopt;
    QByteArray data;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::WriteOnly)) return std::nullopt;
    {
        QPdfWriter pdf(&buffer);
        const int resolution = units_per_inch(view);
        pdf.setResolution(resolution);
        const QSizeF inches(kPageInches, kPageInches * view.frame_height / view.frame_width);
        pdf.setPageSize(QPageSize(inches, QPageSize::Inch, QString(), QPageSize::ExactMatch));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setTitle(QStringLiteral("Quelix display"));
        pdf.setCreator(QStringLiteral("Quelix"));
        QPainter painter;
        if (!painter.begin(&pdf) || !paint_display_page(view, painter)) return std::nullopt;
    }
    std::vector<uint8_t> bytes = bytes_of(data);
    // Should the writer's trailer ever not be understood, the file keeps the
    // writer's own information rather than being lost.
    if (capture) update_pdf_info(bytes, {capture->title, capture->software, capture->software, capture->pdf_date});
    return bytes;
}

int write_svg_file(ProgramState& state, const std::filesystem::path& file) {
    const std::optional<CaptureMetadata> capture = metadata_of(state);
    return write_converted(state, file, display_to_svg(state.display, capture ? &*capture : nullptr));
}

int write_pdf_file(ProgramState& state, const std::filesystem::path& file) {
    const std::optional<CaptureMetadata> capture = metadata_of(state);
    return write_converted(state, file, display_to_pdf(state.display, capture ? &*capture : nullptr));
}

}  // namespace quelix
