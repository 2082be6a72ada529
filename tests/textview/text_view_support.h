// Helpers shared by the text view tests: a window that records what the
// view asks of it, and the view's lines as strings.
#pragma once

#include "textview/text_view.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quelix::test {

// A TextViewWindow that keeps everything the view asks of it: pieces to draw, content scrolls, the
// latest maximum and position of each scroll bar, and repaints.
struct RecordingWindow : TextViewWindow {
    struct Drawn {
        int line;
        TextPiece piece;
    };
    struct Scrolled {
        int dx;
        int dy;
    };

    // view may be null; blank_repaints then stays zero.
    explicit RecordingWindow(const TextView* view = nullptr) : view(view) {}

    void draw_piece_now(int line, const TextPiece& piece) override { drawn.push_back({line, piece}); }
    void scroll_content(int dx, int dy, const QRect&) override { scrolled.push_back({dx, dy}); }
    // Only the latest pair per orientation is kept; {-1, -1} means that bar was never set.
    void set_scroll_bar(Qt::Orientation orientation, int maximum, int position, bool) override {
        (orientation == Qt::Vertical ? vertical : horizontal) = {maximum, position};
    }
    // blank_repaints counts repaints made while the view reports updating(). The clear test uses
    // it to see that the window was blanked with no text.
    void repaint_now() override {
        ++repaints;
        if (view != nullptr && view->updating()) ++blank_repaints;
    }

    const TextView* view;
    std::vector<Drawn> drawn;
    std::vector<Scrolled> scrolled;
    std::pair<int, int> vertical{-1, -1};
    std::pair<int, int> horizontal{-1, -1};
    int repaints = 0;
    int blank_repaints = 0;
};

inline std::vector<std::string> view_lines(const TextView& view) {
    std::vector<std::string> lines;
    // Only completed lines, 0 to line_count() − 1, are copied; the current line is left out.
    for (int i = 0; i < view.line_count(); ++i) lines.emplace_back(view.line(i).view());
    return lines;
}

inline std::span<const uint8_t> as_bytes(std::string_view text) {
    // The span points into text's storage, so it must not outlive that string.
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace quelix::test
