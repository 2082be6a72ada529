/*
 * Draws the analyser display into an indexed Raster and encodes it as a BMP. render_screen first
 * builds a palette for the scheme, then draws the annotation, graticule, both traces, marker 1 and
 * the start and stop labels; on family 3 it adds a shaded status bar. It draws the soft keys only
 * for the whole area. After all drawing, merge_equal_inks remaps pixels so that equal colours
 * share one index, and screen_bitmap picks 24-bit output for true colour and 8-bit output
 * otherwise.
 */
#include "engine/screen.h"

#include "engine/report_format.h"

#include <algorithm>
#include <cstdio>

namespace quelix::sim {

namespace {

// Palette indices of the display elements.
enum Ink : uint8_t {
    kBackground, kText, kData, kMenu, kLayout, kGraticule, kSecondTrace, kKeyFace, kMarker,
    kInkCount,
    // Shades take indices 16 to 47, after the nine inks.
    kShadeFirst = 16,  // family 3 shades its soft keys and status bar with a gradient
};
constexpr int kShades = 32;
constexpr int kStatusBarHeight = 24;
constexpr int kDivisionsX = 10;
constexpr int kDivisionsY = 8;
constexpr double kDbPerDivision = 10.0;
constexpr double kReferenceDb = 0.0;
constexpr int kSecondTraceColour = 37;

constexpr const char* kSoftKeys[] = {"MARKER 1", "MARKER 2", "MARKER 3", "MARKER 4", "ALL OFF", "MKR>CENTER", "RETURN"};

Rgb mix(Rgb a, Rgb b, double t) {
    // Rounds to the nearest value: halfway from 0 to 255 gives 0 + 127.5 + 0.5 = 128.
    auto blend = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(x + (y - x) * t + 0.5); };
    return {blend(a.r, b.r), blend(a.g, b.g), blend(a.b, b.b)};
}

std::vector<Rgb> scheme_palette(const Model& model, BitmapScheme scheme) {
    DisplayColours c = display_colours(model);
    // Sized to the nine inks, so each initializer list below gives them in Ink order.
    std::vector<Rgb> p(kInkCount);
    const Rgb white{255, 255, 255}, black{0, 0, 0};
    switch (scheme) {
    case BitmapScheme::black_on_white:
        // All inks are black except the background and key face, so merging leaves two indices.
        std::fill(p.begin(), p.end(), black);
        p[kBackground] = p[kKeyFace] = white;
        break;
    case BitmapScheme::colour_on_white:
        p = {white, black, palette_colour(c.data), palette_colour(c.menu), palette_colour(c.layout),
             palette_colour(c.graticule), palette_colour(kSecondTraceColour), {224, 224, 224}, black};
        break;
    case BitmapScheme::true_colour:
        p = {{0, 0, 40}, {230, 230, 230}, palette_colour(c.data), palette_colour(c.menu), {170, 170, 170},
             palette_colour(c.graticule), {80, 160, 255}, {40, 40, 90}, {255, 255, 255}};
        break;
    }
    if (model.family == 3) {
        p.resize(kShadeFirst + kShades);
        Rgb top = scheme == BitmapScheme::true_colour ? Rgb{70, 70, 140} : white;
        Rgb bottom = scheme == BitmapScheme::black_on_white ? Rgb{150, 150, 150}
                     : scheme == BitmapScheme::true_colour ? Rgb{20, 20, 50}
                                                           : Rgb{170, 180, 200};
        // t runs from 0 to 1 over the 32 shades, so index 16 is the top colour and 47 the bottom.
        for (int i = 0; i < kShades; ++i) p[static_cast<std::size_t>(kShadeFirst + i)] = mix(top, bottom, i / (kShades - 1.0));
    }
    return p;
}

struct Frame {
    int x, y, w, h;
};

void draw_graticule(Raster& r, const Frame& g) {
    for (int i = 1; i < kDivisionsX; ++i) {
        // Integer division places the nine inner lines at tenths of the width; the frame supplies
        // the edges.
        int x = g.x + g.w * i / kDivisionsX;
        r.dotted_line(x, g.y, x, g.y + g.h - 1, kGraticule, 3);
    }
    for (int i = 1; i < kDivisionsY; ++i) {
        int y = g.y + g.h * i / kDivisionsY;
        r.dotted_line(g.x, y, g.x + g.w - 1, y, kGraticule, 3);
    }
    r.frame(g.x, g.y, g.w, g.h, kLayout);
}

int trace_y(const Frame& g, double db) {
    double divisions = (kReferenceDb - db) / kDbPerDivision;
    // The reference level sits at the top edge and each 10 dB is one of eight divisions: with g.h
    // 384, -20 dB is 2 divisions, 96 px below g.y; values beyond the grid are clamped to its
    // edges.
    int y = g.y + static_cast<int>(divisions * g.h / kDivisionsY + 0.5);
    return std::clamp(y, g.y, g.y + g.h - 1);
}

void draw_trace(Raster& r, const Frame& g, const TwoPort& device, int parameter, uint8_t ink) {
    const auto& data = device.trace(parameter, true);
    int n = static_cast<int>(data.size());
    int px = 0, py = 0;
    for (int i = 0; i < n; ++i) {
        // Spreads the points evenly, from g.x for the first to g.x + g.w - 1 for the last.
        int x = g.x + static_cast<int>(static_cast<double>(i) * (g.w - 1) / (n - 1) + 0.5);
        int y = trace_y(g, to_db(data[static_cast<std::size_t>(i)]));
        // The first point only sets the start; each later point draws a segment from the previous
        // one.
        if (i > 0) r.line(px, py, x, y, ink);
        px = x;
        py = y;
    }
}

void draw_soft_keys(Raster& r, const Model& model, int x, int y, int w, int key_h) {
    r.text(x + 4, y, "MARKER", kMenu, 1);
    y += 14;
    for (const char* label : kSoftKeys) {
        if (model.family == 3) {
            for (int row = 0; row < key_h - 4; ++row) {
                // Each pixel row of the key face gets its own shade: with key_h 56, rows 0 to 51
                // map through row * 32 / 52 to shades 0 to 31.
                r.fill(x, y + row, w, 1, static_cast<uint8_t>(kShadeFirst + row * kShades / (key_h - 4)));
            }
        } else {
            r.fill(x, y, w, key_h - 4, kKeyFace);
        }
        r.frame(x, y, w, key_h - 4, kMenu);
        r.text(x + 4, y + (key_h - 4) / 2 - 3, label, kMenu, 1);
        y += key_h;
    }
}

// Inks of the same colour share one palette index, as in the analyser's own
// frame buffer (black on white is then two indices).
void merge_equal_inks(Screen& screen) {
    // first[i] is the lowest index with the same colour as i; an index matching no earlier entry
    // maps to itself.
    std::vector<uint8_t> first(screen.palette.size());
    for (std::size_t i = 0; i < screen.palette.size(); ++i) {
        first[i] = static_cast<uint8_t>(i);
        for (std::size_t j = 0; j < i; ++j) {
            const Rgb& a = screen.palette[i];
            const Rgb& b = screen.palette[j];
            if (a.r == b.r && a.g == b.g && a.b == b.b) {
                first[i] = static_cast<uint8_t>(j);
                break;
            }
        }
    }
    for (int y = 0; y < screen.raster.height(); ++y) {
        // Rewrites every pixel, so this has to run after all drawing.
        for (int x = 0; x < screen.raster.width(); ++x) screen.raster.set(x, y, first[screen.raster.at(x, y)]);
    }
}

}  // namespace

Screen render_screen(const Model& model, const TwoPort& device, BitmapScheme scheme, ScreenArea area) {
    const bool large = model.family == 3;
    // A screen size of zero or less in the model falls back to 800 x 600 for family 3 and 640 x
    // 480 otherwise.
    const int width = model.screen_width > 0 ? model.screen_width : (large ? 800 : 640);
    const int height = model.screen_height > 0 ? model.screen_height : (large ? 600 : 480);
    Screen screen{Raster(width, height, kBackground), scheme_palette(model, scheme)};
    Raster& r = screen.raster;
    const int keys_w = large ? 130 : 100;
    // The top margin of 46 leaves room for the annotation lines at y 8 and 20; at 640 x 480 the
    // grid is 30, 46, 490 x 384.
    const Frame g{30, 46, width - keys_w - 50, height - 46 - 50};

    char text[96];
    std::snprintf(text, sizeof text, "CH1  S21  LOG MAG  %.2f dB/  REF %.3f dB", kDbPerDivision, kReferenceDb);
    r.text(g.x, 8, text, kData);
    std::snprintf(text, sizeof text, "CH2  S11  LOG MAG  %.2f dB/  REF %.3f dB", kDbPerDivision, kReferenceDb);
    r.text(g.x, 20, text, kSecondTrace);
    // Right-aligns the three characters at 6 px each inside the grid.
    r.text(g.x + g.w - 6 * 3, 8, model.corrected ? "Cor" : "   ", kText);

    draw_graticule(r, g);
    // S21 is drawn last, so it lies on top where the traces cross.
    draw_trace(r, g, device, kS11, kSecondTrace);
    draw_trace(r, g, device, kS21, kData);

    // Marker 1 at the point nearest the filter's centre.
    const auto& f = device.frequencies();
    // lower_bound needs ascending frequencies; it picks the first point at or above the centre,
    // and the min keeps a centre past the last point on the last index.
    std::size_t m = static_cast<std::size_t>(std::lower_bound(f.begin(), f.end(), device.centre_hz()) - f.begin());
    m = std::min(m, f.size() - 1);
    int mx = g.x + static_cast<int>(static_cast<double>(m) * (g.w - 1) / (f.size() - 1) + 0.5);
    int my = trace_y(g, to_db(device.trace(kS21, true)[m]));
    // Six rows that widen upward, from 1 px at my - 2 to 11 px at my - 12, form a triangle
    // pointing down at the trace.
    for (int i = 0; i < 6; ++i) r.line(mx - i, my - 2 - 2 * i, mx + i, my - 2 - 2 * i, kMarker);
    r.text(mx - 2, my - 22, "1", kMarker);
    std::snprintf(text, sizeof text, "1: %8.3f dB  %s", to_db(device.trace(kS21, true)[m]),
                  grouped_frequency(f[m]).c_str());
    // Right-aligns the readout at 6 px per character, with a 6 px margin inside the grid.
    r.text(g.x + g.w - 6 * static_cast<int>(std::char_traits<char>::length(text)) - 6, g.y + 6, text, kMarker);

    r.text(g.x, g.y + g.h + 10, ("START " + grouped_frequency(f.front())).c_str(), kText);
    std::string stop = "STOP " + grouped_frequency(f.back());
    // Ends the stop label at the right edge of the grid.
    r.text(g.x + g.w - 6 * static_cast<int>(stop.size()), g.y + g.h + 10, stop, kText);
    // Family 3 shades its status bar too, so even the printed-page bitmap
    // (no soft keys) has more colours than a 4-bit bitmap can hold.
    if (large) {
        for (int row = 0; row < kStatusBarHeight; ++row) {
            // Covers rows height - 26 to height - 3 with shades row * 32 / 24, which run from 0 to
            // 31.
            r.fill(0, height - kStatusBarHeight - 2 + row, width, 1,
                   static_cast<uint8_t>(kShadeFirst + row * kShades / kStatusBarHeight));
        }
    }
    r.text(g.x, height - 20, (model_name(model) + "  " + firmware_text(model)).c_str(), kLayout);

    // The keys start level with the grid top; each key is key_h - 4 px tall, with a 4 px gap.
    if (area == ScreenArea::whole) draw_soft_keys(r, model, width - keys_w - 8, g.y, keys_w, large ? 56 : 44);
    merge_equal_inks(screen);
    return screen;
}

std::vector<uint8_t> screen_bitmap(const Model& model, const TwoPort& device, BitmapScheme scheme,
                                   ScreenArea area) {
    Screen screen = render_screen(model, device, scheme, area);
    // Only true colour is encoded at 24 bits; both other schemes use the 8-bit indexed form.
    return scheme == BitmapScheme::true_colour ? encode_bmp_rgb(screen) : encode_bmp_indexed(screen);
}

}  // namespace quelix::sim
