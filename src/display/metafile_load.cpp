#include "display/metafile_load.h"

#include "core/byte_order.h"
#include "core/settings.h"
#include "display/display_view.h"
#include "gfx/emf_player.h"
#include "gfx/painter_context.h"
#include "gfx/wmf_reader.h"
#include "gfx/wmf_records.h"

#include <QPainter>
#include <QPicture>

#include <cmath>

namespace quelix {
namespace {

constexpr uint32_t kEmfSignatureOffset = 40;
constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr int32_t kWideViewWidth = 1280;
constexpr int32_t kLandscapeViewWidth = 640, kLandscapeViewHeight = 480;
constexpr float kLandscapeLow = 0.7499f, kLandscapeHigh = 0.7501f;

void keep_metafile(DisplayView& view, std::vector<uint8_t> bytes) {
    view.metafile = std::move(bytes);
    choose_view_size(view);
}

// Where a metafile without a placeable header and without a window draws
// (in its logical units, taken one to one): it is played once onto a
// picture that measures what is painted, text with the fonts' own metrics.
std::optional<Rect> drawing_bounds(std::span<const uint8_t> records) {
    constexpr Rect kAll{INT16_MIN, INT16_MIN, INT16_MAX, INT16_MAX};
    const std::optional<std::vector<uint8_t>> emf = wmf_to_emf(records, kAll);
    if (!emf) return std::nullopt;
    QPicture picture;
    {
        QPainter painter(&picture);
        PainterContext dc(painter);
        play_emf(*emf, dc, kAll);
    }
    const QRect drawn = picture.boundingRect();
    if (drawn.isEmpty()) return std::nullopt;
    return Rect{drawn.left(), drawn.top(), drawn.right() + 1, drawn.bottom() + 1};
}

// The box of a Windows metafile without a placeable header: the window its
// records set, else the bounds of what they draw.
std::optional<Rect> standard_wmf_box(std::span<const uint8_t> bytes) {
    if (!starts_with_wmf_header(bytes)) return std::nullopt;
    if (const std::optional<Rect> window = wmf_window(bytes)) return window;
    return drawing_bounds(bytes);
}

}  // namespace

std::optional<Rect> placeable_box(std::span<const uint8_t> bytes) {
    if (bytes.size() < static_cast<std::size_t>(kPlaceableHeaderLength) || get_le32(bytes.data()) != wmf::kPlaceableKey)
        return std::nullopt;
    const auto s16 = [&](std::size_t at) { return static_cast<int32_t>(static_cast<int16_t>(get_le16(bytes.data() + at))); };
    return Rect{s16(6), s16(8), s16(10), s16(12)};
}

int32_t is_placeable_wmf(DisplayView& view, std::span<const uint8_t> bytes) {
    const std::optional<Rect> box = placeable_box(bytes);
    if (!box) return 0;
    // The box's size, not its right and bottom: pictures of other programs
    // seldom start at 0, 0. As unsigned 16-bit differences, like the fields.
    view.frame_width = static_cast<uint16_t>(box->right - box->left);
    view.frame_height = static_cast<uint16_t>(box->bottom - box->top);
    return kPlaceableHeaderLength;
}

int is_emf(std::span<const uint8_t> bytes) {
    return bytes.size() >= kEmfSignatureOffset + 4 && get_le32(bytes.data() + kEmfSignatureOffset) == kEmfSignature ? 1 : 0;
}

void load_enhanced_metafile(DisplayView& view, std::span<const uint8_t> bytes) {
    const std::optional<EmfHeader> header = read_emf_header(bytes);
    if (!header || check_emf(bytes) != EmfStatus::ok) return;
    // The picture frame from 0.01 mm into pixels of the device it was made
    // on; its size, so frames that do not start at 0, 0 keep their shape.
    const double frame_w = static_cast<double>(header->frame.right) - header->frame.left;
    const double frame_h = static_cast<double>(header->frame.bottom) - header->frame.top;
    const double width = std::trunc(header->device_px.width * frame_w / (header->device_mm.width * 100.0));
    const double height = std::trunc(header->device_px.height * frame_h / (header->device_mm.height * 100.0));
    if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX) return;
    view.frame_width = static_cast<int32_t>(width);
    view.frame_height = static_cast<int32_t>(height);
    keep_metafile(view, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

void load_windows_metafile(DisplayView& view, const Rect& box, std::span<const uint8_t> records) {
    // The frame is the box's size in the file's units, left and top its origin.
    const Rect frame{box.left, box.top, box.left + view.frame_width, box.top + view.frame_height};
    std::optional<std::vector<uint8_t>> emf = wmf_to_emf(records, frame);
    if (!emf) return;
    keep_metafile(view, std::move(*emf));
}

void choose_view_size(DisplayView& view) {
    if (view.frame_width <= 0 || view.frame_height <= 0) return;
    const float ratio = static_cast<float>(view.frame_height) / static_cast<float>(view.frame_width);
    if (ratio >= kLandscapeLow && ratio <= kLandscapeHigh) {
        view.view_width = kLandscapeViewWidth;
        view.view_height = kLandscapeViewHeight;
        return;
    }
    view.view_width = kWideViewWidth;
    view.view_height = static_cast<int32_t>(std::min(kWideViewWidth * ratio, 2.0e9f));
}

void show_metafile_document(DisplayView& view, std::span<const uint8_t> bytes, uint16_t document_type) {
    if (bytes.empty() || !view.metafile.empty()) return;
    if (document_type == kDocumentWmf) {
        const std::optional<Rect> box = placeable_box(bytes);
        if (box && is_placeable_wmf(view, bytes) == kPlaceableHeaderLength) {
            load_windows_metafile(view, *box, bytes.subspan(kPlaceableHeaderLength));
        } else if (const std::optional<Rect> window = standard_wmf_box(bytes)) {
            view.frame_width = window->right - window->left;
            view.frame_height = window->bottom - window->top;
            load_windows_metafile(view, *window, bytes);
        }
    } else if (document_type == kDocumentEmf && is_emf(bytes) == 1) {
        load_enhanced_metafile(view, bytes);
    }
}

}  // namespace quelix
