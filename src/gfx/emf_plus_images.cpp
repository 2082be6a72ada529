// EMF+ images drawn into a rectangle or a parallelogram (of which the
// context draws the rectangle its first three corners span along the axes).
#include "gfx/emf_plus_player.h"

#include "gfx/dib_image.h"
#include "gfx/emf_player.h"

namespace quelix::emf::plus {
namespace {

// Metafiles in metafiles are drawn this deep at most.
constexpr int kMaxNesting = 2;
thread_local int nesting = 0;

void draw_metafile(PlusPlayer& p, std::span<const uint8_t> emf, const Rect& dest) {
    if (nesting >= kMaxNesting) return;
    ++nesting;
    p.use_clip();
    play_emf(emf, p.gdi_.dc_, dest);
    --nesting;
}

// The part of the image (pixels from its top-left corner) onto the points
// of the destination's top-left, top-right and bottom-left corners.
void draw_image(PlusPlayer& p, const Image& image, const QRectF& source, QPointF top_left, QPointF top_right,
                QPointF bottom_left) {
    const QTransform t = p.to_target();
    const Point a = to_point({t.map(top_left).x(), t.map(top_left).y()});
    const Point b = to_point({t.map(top_right).x(), t.map(top_right).y()});
    const Point c = to_point({t.map(bottom_left).x(), t.map(bottom_left).y()});
    const Box dest{a.x, a.y, b.x - a.x, c.y - a.y};
    if (!p.spend_image_bytes(image.metafile.size() + image.bits.size())) return;
    if (!image.metafile.empty()) {
        draw_metafile(p, image.metafile, {dest.x, dest.y, dest.x + dest.width, dest.y + dest.height});
        return;
    }
    // Rounded as target points are, which keeps any numbers of the file in range.
    const Point s0 = to_point({source.left(), source.top()}), s1 = to_point({source.right(), source.bottom()});
    const int32_t height = s1.y - s0.y;
    // Bottom-up rows count the source from the bottom.
    const int32_t y = dib_is_bottom_up(image.info) ? image.height - s0.y - height : s0.y;
    p.use_clip();
    p.gdi_.dc_.alpha_dib(dest, {s0.x, y, s1.x - s0.x, height}, image.info, image.bits, 255, image.alpha);
}

void play_draw_image(PlusPlayer& p, const Record& r) {
    // Attributes, source unit, source rectangle, destination rectangle.
    const Image* image = p.need<Image>(r.object_id());
    if (image == nullptr || !r.data.holds(24, r.has(kFlagCompressed) ? 8 : 16)) return;
    const auto dest = read_rects(r.data, 24, 1, r.has(kFlagCompressed));
    const QRectF d = dest->front();
    draw_image(p, *image, read_rect_f(r.data, 8), d.topLeft(), d.topRight(), d.bottomLeft());
}

void play_draw_image_points(PlusPlayer& p, const Record& r) {
    // Attributes, source unit, source rectangle, count (3), the points.
    const Image* image = p.need<Image>(r.object_id());
    if (image == nullptr || r.u32(24) != 3) return;
    const auto points = read_points(r.data, 28, 3, r.has(kFlagCompressed), r.has(kFlagRelative));
    if (!points) return;
    draw_image(p, *image, read_rect_f(r.data, 8), (*points)[0], (*points)[1], (*points)[2]);
}

constexpr std::array kImageRules{
    Rule{kDrawImage, 32, play_draw_image},
    Rule{kDrawImagePoints, 28, play_draw_image_points},
};

}  // namespace

std::span<const Rule> image_rules() { return kImageRules; }

}  // namespace quelix::emf::plus
