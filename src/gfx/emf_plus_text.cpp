// EMF+ text: strings laid out in a rectangle and glyphs placed one by one,
// drawn with the context's fonts in the colour of their brush.
#include "gfx/emf_plus_player.h"

#include <cmath>
#include <numbers>

namespace quelix::emf::plus {
namespace {

// DrawDriverString options: the glyphs are characters, and only the first
// position is given (the font's advances place the rest).
constexpr uint32_t kDriverCharacters = 0x0001, kDriverRealizedAdvance = 0x0004;
// Lines follow each other at this many em sizes.
constexpr double kLineSpacing = 1.15;

// Draws text in the font at a target point with the alignment; the
// context's colours and alignment are given back afterwards.
class TextDrawer {
public:
    TextDrawer(PlusPlayer& p, const Font& font, Colour colour) : p_(p), dc_(p.gdi_.dc_) {
        const QTransform t = p.to_target();
        // The em size in world units, then on the target along the y axis.
        const double world_em =
            font.unit == Unit::world ? font.em_size
                                     : font.em_size * p.pixels_per(font.unit, true) /
                                           (p.pixels_per(p.state_.page_unit, true) * p.state_.page_scale);
        em_world_ = world_em;
        FontSpec wanted;
        const double em = world_em * std::hypot(t.m21(), t.m22());
        wanted.height = -static_cast<int32_t>(std::lround(std::clamp(em, 0.0, 1e6)));
        wanted.weight = font.bold ? 700 : 400;
        wanted.italic = font.italic;
        wanted.underline = font.underline;
        wanted.strike_out = font.strike_out;
        wanted.face = font.family;
        // Turned with the x axis; escapements run counter-clockwise.
        wanted.escapement = static_cast<int32_t>(std::lround(-std::atan2(t.m12(), t.m11()) * 1800 / std::numbers::pi));
        font_ = dc_.create_font(wanted);
        before_ = font_ != 0 ? dc_.select_object(font_) : 0;
        dc_.set_text_colour(colour);
        dc_.set_bk_mode(BkMode::transparent);
        p.use_clip();
    }
    ~TextDrawer() {
        if (before_ != 0) dc_.select_object(before_);
        if (font_ != 0) dc_.delete_object(font_);
        const PlayState& gdi = p_.gdi_.state_;
        dc_.set_text_colour(gdi.text_colour);
        dc_.set_bk_mode(gdi.bk_mode);
        dc_.set_text_align(gdi.text_align);
    }
    TextDrawer(const TextDrawer&) = delete;
    TextDrawer& operator=(const TextDrawer&) = delete;

    double em_world() const { return em_world_; }

    void draw(TextRun run, uint32_t align) {
        dc_.set_text_align(align);
        dc_.text_out(run);
    }

private:
    PlusPlayer& p_;
    DrawContext& dc_;
    ObjectId font_ = 0, before_ = 0;
    double em_world_ = 0;
};

Point target_point(const QTransform& t, QPointF world) {
    const QPointF q = t.map(world);
    return to_point({q.x(), q.y()});
}

void play_draw_string(PlusPlayer& p, const Record& r) {
    // Brush, format, length, layout rectangle, then the characters.
    const Font* font = p.need<Font>(r.object_id());
    const std::optional<Brush> brush = p.brush_of(r, 0);
    const uint32_t length = r.u32(8);
    if (font == nullptr || !brush || !r.data.holds(28, uint64_t{length} * 2)) return;
    const StringFormat* format = p.object<StringFormat>(r.u32(4));
    const StringFormat layout = format != nullptr ? *format : StringFormat{};
    std::vector<std::u16string> lines(1);
    for (uint32_t i = 0; i < length; ++i) {
        const auto c = static_cast<char16_t>(r.data.u16_at(28 + 2 * uint64_t{i}));
        if (c == u'\n') lines.emplace_back();
        else if (c != u'\r') lines.back().push_back(c);
    }
    const QRectF box = read_rect_f(r.data, 12);
    TextDrawer text(p, *font, brush->colour.colour);
    const double height = text.em_world() * kLineSpacing * static_cast<double>(lines.size());
    double y = box.top();
    if (box.height() > 0 && layout.line_align == 1) y += (box.height() - height) / 2;
    else if (box.height() > 0 && layout.line_align == 2) y += box.height() - height;
    const double x = box.width() <= 0 || layout.align == 0 ? box.left()
                     : layout.align == 1                   ? box.center().x()
                                                           : box.right();
    const uint32_t align = layout.align == 1 ? kTextAlignCentre : layout.align == 2 ? kTextAlignRight : kTextAlignLeftTop;
    const QTransform t = p.to_target();
    for (const std::u16string& line : lines) {
        if (!line.empty()) text.draw({target_point(t, {x, y}), line, {}, 0, {}}, align);
        y += text.em_world() * kLineSpacing;
    }
}

void play_draw_driver_string(PlusPlayer& p, const Record& r) {
    // Brush, options, whether a matrix follows, the count, the glyphs, then
    // their positions (baseline points).
    const Font* font = p.need<Font>(r.object_id());
    const std::optional<Brush> brush = p.brush_of(r, 0);
    const uint32_t options = r.u32(4), count = r.u32(12);
    if (font == nullptr || !brush || count == 0 || !r.data.holds(16, uint64_t{count} * 10)) return;
    const uint64_t positions_at = 16 + uint64_t{count} * 2;
    const std::optional<std::vector<QPointF>> positions = read_points(r.data, positions_at, count, false, false);
    if (!positions) return;
    const QTransform t = p.to_target();
    TextRun run;
    run.origin = target_point(t, positions->front());
    if ((options & kDriverCharacters) == 0) run.options = kTextGlyphIndex;
    for (uint32_t i = 0; i < count; ++i) run.text.push_back(static_cast<char16_t>(r.data.u16_at(16 + 2 * uint64_t{i})));
    if ((options & kDriverRealizedAdvance) == 0) {
        for (uint32_t i = 0; i + 1 < count; ++i) {
            const QPointF step = t.map((*positions)[i + 1]) - t.map((*positions)[i]);
            run.dx.push_back(static_cast<int32_t>(std::lround(std::clamp(std::hypot(step.x(), step.y()), 0.0, 1e6))));
        }
        run.dx.push_back(run.dx.empty() ? 0 : run.dx.back());
    }
    TextDrawer text(p, *font, brush->colour.colour);
    text.draw(run, kTextAlignBaseline);
}

constexpr std::array kTextRules{
    Rule{kDrawString, 28, play_draw_string},
    Rule{kDrawDriverString, 16, play_draw_driver_string},
};

}  // namespace

std::span<const Rule> text_rules() { return kTextRules; }

}  // namespace quelix::emf::plus
