// The text document shown in the main window: a store of lines, each made
// of coloured pieces, with the scroll state. Drawing goes through
// TextViewWindow so the model runs and is tested without a window.
#pragma once

#include "textview/text_view_window.h"

#include <QRect>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quelix {

inline constexpr int kTextLineLimit = 199;
inline constexpr std::size_t kMaxPiecesPerLine = 32;
inline constexpr int kStartCapacity = 512;
inline constexpr int kMaxVisibleColumns = 200;
// put_text takes NUL-terminated strings shorter than 256 bytes.
inline constexpr std::size_t kPutTextMax = 255;
inline constexpr int kStartCharacterWidth = 8;
inline constexpr int kStartLineHeight = 16;
inline constexpr int kStartClientWidth = 640;
inline constexpr int kStartClientHeight = 480;
inline constexpr int kHorizontalPageStep = 8;

// Colour indices of the pieces (see text_view_painter for the colours).
inline constexpr uint16_t kTextColourCount = 13;
inline constexpr uint16_t kTextBlack = 1;

struct TextPiece {
    uint16_t start = 0;   // column
    uint16_t length = 0;  // characters
    uint16_t colour = 0;  // colour index
    int32_t x = 0;        // pixels from the line's left edge
};

// One line as the store holds it, valid until the store changes.
struct TextLine {
    uint16_t piece_count = 0;
    std::span<const TextPiece> pieces;
    uint16_t length = 0;
    std::string_view text;

    std::string_view view() const { return text; }
};

// Scroll request codes, in the order the scroll bars report them; the
// horizontal bar uses the first four as line left/right and page left/right.
enum ScrollCode : int {
    kScrollLineUp = 0,
    kScrollLineDown = 1,
    kScrollPageUp = 2,
    kScrollPageDown = 3,
    kScrollThumbPosition = 4,
    kScrollThumbTrack = 5,
    kScrollTop = 6,
    kScrollBottom = 7,
    kScrollEndScroll = 8,
};

struct ScrollRequest {
    Qt::Orientation orientation;
    int code;
};

// The scroll request a key stands for (Qt::Key values); none for other keys.
// The main window may route it to whatever document is shown.
std::optional<ScrollRequest> scroll_request_for_key(int key);

class TextView {
public:
    TextView();

    // Takes the window's fixed-pitch font metrics; nullptr detaches.
    void attach(TextViewWindow* window, int character_width, int line_height);

    void layout();
    void update_scroll_bars();
    // The caller skips this while the window is minimised.
    void on_size(int width, int height);
    void scroll_vertical(int code, int thumb);
    void scroll_horizontal(int code, int thumb);
    void scroll_by_key(int key);

    void clear();
    void append_text(std::string_view text, uint16_t colour);
    void put_text(uint16_t colour, std::string_view text);
    void new_line();
    void update_now();

    bool has_store() const { return has_store_; }
    int capacity() const { return capacity_; }
    int line_count() const { return line_count_; }
    int current_line() const { return current_line_; }
    // Also the cursor column: pieces are only ever appended at the line's end.
    int current_line_length() const { return current_line_length_; }
    int longest_line() const { return longest_line_; }
    // Any line below the capacity; completed lines are 0..line_count()-1,
    // those after the current line are empty.
    TextLine line(int index) const;

    int character_width() const { return character_width_; }
    int line_height() const { return line_height_; }
    int client_width() const { return client_width_; }
    int client_height() const { return client_height_; }
    int visible_columns() const { return visible_columns_; }
    int visible_rows() const { return visible_rows_; }
    int horizontal_position() const { return horizontal_position_; }
    int vertical_position() const { return vertical_position_; }
    int horizontal_maximum() const { return horizontal_maximum_; }
    int vertical_maximum() const { return vertical_maximum_; }
    const QRect& scroll_rectangle() const { return scroll_rectangle_; }
    const QRect& clip_rectangle() const { return clip_rectangle_; }
    // Set while update_now blanks the window: the paint then draws no text.
    bool updating() const { return updating_; }

private:
    bool start_store();
    void update_clip_bottom();
    int clamped_visible_rows() const;

    TextViewWindow* window_ = nullptr;
    // Lines 0 to the current one, their pieces and their text, each one after
    // the other: memory follows the text, not the capacity.
    struct LineRecord {
        std::size_t text_start = 0;
        std::size_t piece_start = 0;
        uint16_t length = 0;
        uint16_t piece_count = 0;
    };
    std::vector<LineRecord> lines_;
    std::vector<TextPiece> pieces_;
    std::string text_;
    bool has_store_ = false;
    int capacity_ = kStartCapacity;
    int line_count_ = 0;
    int current_line_ = 0;
    int current_line_length_ = 0;
    int longest_line_ = 0;
    int character_width_ = kStartCharacterWidth;
    int line_height_ = kStartLineHeight;
    int client_width_ = kStartClientWidth;
    int client_height_ = kStartClientHeight;
    int visible_columns_ = 1;
    int visible_rows_ = 1;
    int horizontal_position_ = 0;
    int vertical_position_ = 0;
    int horizontal_maximum_ = 0;
    int vertical_maximum_ = 0;
    QRect scroll_rectangle_;
    QRect clip_rectangle_;
    bool updating_ = false;
};

}  // namespace quelix
