/*
 * Holds the text document and its scroll state. lines_ keeps one record per line from 0 to the
 * current one, and each record points at its own run in pieces_ and text_. Only the last record is
 * ever appended to, so the current line's pieces and text always end those vectors. capacity_ is a
 * limit on lines, not on memory; it doubles when the completed lines pass three quarters of it.
 * layout derives the visible grid from the client size and the font cell, update_scroll_bars
 * derives the scroll maxima, and the scroll calls move by clamped steps. Every window call is
 * skipped while no window is attached.
 */
#include "textview/text_view.h"

#include <algorithm>
#include <climits>
#include <new>

namespace quelix {

namespace {

// The store grows when the completed lines pass this share of its capacity.
constexpr double kGrowthShare = 0.75;

// The part of a step that stays within 0..maximum, where a negative maximum counts as 0. At
// position 5, a step of -8 with maximum 10 gives clamp(-3, 0, 10) - 5 = -5.
int clamp_step(int position, int step, int maximum) {
    return std::clamp(position + step, 0, std::max(maximum, 0)) - position;
}

}  // namespace

std::optional<ScrollRequest> scroll_request_for_key(int key) {
    switch (key) {
    case Qt::Key_PageUp: return ScrollRequest{Qt::Vertical, kScrollPageUp};
    case Qt::Key_PageDown: return ScrollRequest{Qt::Vertical, kScrollPageDown};
    case Qt::Key_End: return ScrollRequest{Qt::Vertical, kScrollBottom};
    case Qt::Key_Home: return ScrollRequest{Qt::Vertical, kScrollTop};
    case Qt::Key_Up: return ScrollRequest{Qt::Vertical, kScrollLineUp};
    case Qt::Key_Down: return ScrollRequest{Qt::Vertical, kScrollLineDown};
    // Left and Right reuse the line codes on the horizontal bar.
    case Qt::Key_Left: return ScrollRequest{Qt::Horizontal, kScrollLineUp};
    case Qt::Key_Right: return ScrollRequest{Qt::Horizontal, kScrollLineDown};
    default: return std::nullopt;
    }
}

TextView::TextView() {
    // The store is built before layout. The start metrics of 640 by 480 with 8 by 16 cells give 80
    // columns and 30 rows.
    start_store();
    layout();
}

bool TextView::start_store() {
    // An empty store: one empty current line, room for the first lines.
    lines_ = {};
    pieces_ = {};
    text_ = {};
    try {
        lines_.reserve(static_cast<std::size_t>(kStartCapacity) + 1);
        lines_.emplace_back();
        has_store_ = true;
    } catch (const std::bad_alloc&) {
        lines_ = {};
        // Without a store, append_text, new_line and clear all return at once.
        has_store_ = false;
    }
    return has_store_;
}

TextLine TextView::line(int index) const {
    // Any index outside the records, including lines after the current one, gives an empty line.
    if (index < 0 || static_cast<std::size_t>(index) >= lines_.size()) return {};
    const LineRecord& r = lines_[static_cast<std::size_t>(index)];
    return {r.piece_count, std::span(pieces_).subspan(r.piece_start, r.piece_count), r.length,
            std::string_view(text_).substr(r.text_start, r.length)};
}

void TextView::attach(TextViewWindow* window, int character_width, int line_height) {
    window_ = window;
    character_width_ = std::max(character_width, 1);
    line_height_ = std::max(line_height, 1);
    layout();
    update_scroll_bars();
}

int TextView::clamped_visible_rows() const {
    // At least 1 row, even for a client of zero height, and never more than the capacity.
    return std::clamp(client_height_ / line_height_, 1, capacity_);
}

void TextView::update_clip_bottom() {
    // Computed in 64 bits so that a large count times the height cannot overflow. With 40 lines of
    // 16 pixels the bottom is 41 * 16 - 1 = 655, because that is more than a client of 480.
    const int64_t lines_height = (static_cast<int64_t>(line_count_) + 1) * line_height_;
    clip_rectangle_.setBottom(static_cast<int>(std::max<int64_t>(client_height_, lines_height)) - 1);
}

void TextView::layout() {
    visible_columns_ = std::clamp(client_width_ / character_width_, 1, kMaxVisibleColumns);
    visible_rows_ = clamped_visible_rows();
    scroll_rectangle_ = QRect(0, 0, client_width_, client_height_);
    clip_rectangle_ = QRect(0, 0, client_width_, client_height_);
    update_clip_bottom();
}

void TextView::update_scroll_bars() {
    // Two rows of slack past the last line: 100 lines with 30 visible rows give a maximum of 72.
    // The positions are pulled back when a maximum shrinks.
    vertical_maximum_ = std::max(0, line_count_ - visible_rows_ + 2);
    vertical_position_ = std::min(vertical_position_, vertical_maximum_);
    horizontal_maximum_ = std::max(0, longest_line_ - visible_columns_ + 2);
    horizontal_position_ = std::min(horizontal_position_, horizontal_maximum_);
    if (window_ == nullptr) return;
    window_->set_scroll_bar(Qt::Vertical, vertical_maximum_, vertical_position_, true);
    window_->set_scroll_bar(Qt::Horizontal, horizontal_maximum_, horizontal_position_, false);
}

void TextView::on_size(int width, int height) {
    client_width_ = std::max(width, 0);
    client_height_ = std::max(height, 0);
    layout();
    update_scroll_bars();
}

void TextView::scroll_vertical(int code, int thumb) {
    int step = 0;
    switch (code) {
    case kScrollLineUp: step = -1; break;
    case kScrollLineDown: step = 1; break;
    // Page up moves one row further than page down: with 30 rows, up moves 31 and down moves 30.
    case kScrollPageUp: step = -(visible_rows_ + 1); break;
    case kScrollPageDown: step = std::max(visible_rows_, 1); break;
    // The thumb position and end scroll codes fall to the default, a step of 0.
    case kScrollThumbTrack: step = thumb - vertical_position_; break;
    case kScrollTop: step = -vertical_position_; break;
    case kScrollBottom: step = vertical_maximum_ - vertical_position_; break;
    default: break;
    }
    step = clamp_step(vertical_position_, step, vertical_maximum_);
    if (step == 0) return;
    vertical_position_ += step;
    if (window_ == nullptr) return;
    // The content moves opposite to the step, by whole lines, inside the clip rectangle.
    window_->scroll_content(0, -step * line_height_, clip_rectangle_);
    window_->set_scroll_bar(Qt::Vertical, vertical_maximum_, vertical_position_, true);
}

void TextView::scroll_horizontal(int code, int thumb) {
    // There is no scroll to either far end.
    int step = 0;
    switch (code) {
    case kScrollLineUp: step = -1; break;
    case kScrollLineDown: step = 1; break;
    case kScrollPageUp: step = -kHorizontalPageStep; break;
    case kScrollPageDown: step = kHorizontalPageStep; break;
    case kScrollThumbTrack: step = thumb - horizontal_position_; break;
    default: break;
    }
    step = clamp_step(horizontal_position_, step, horizontal_maximum_);
    if (step == 0) return;
    horizontal_position_ += step;
    if (window_ == nullptr) return;
    window_->scroll_content(-step * character_width_, 0, clip_rectangle_);
    window_->set_scroll_bar(Qt::Horizontal, horizontal_maximum_, horizontal_position_, true);
}

void TextView::scroll_by_key(int key) {
    const std::optional<ScrollRequest> request = scroll_request_for_key(key);
    if (!request) return;
    if (request->orientation == Qt::Vertical) {
        // The thumb value is unused here, since keys never map to thumb tracking.
        scroll_vertical(request->code, 0);
    } else {
        scroll_horizontal(request->code, 0);
    }
}

void TextView::clear() {
    if (!has_store()) return;
    // Growth may have raised the capacity; layout then clamps the visible rows to the reset
    // capacity again.
    const bool shrinks = capacity_ != kStartCapacity;
    capacity_ = kStartCapacity;
    // If the new store cannot be allocated, the counters stay as they were, and has_store now
    // stops any further appends.
    if (!start_store()) return;
    if (shrinks) layout();
    current_line_ = 0;
    current_line_length_ = 0;
    line_count_ = 0;
    longest_line_ = 0;
    // With no lines left, the scroll maxima drop to 0 once at least 2 rows are visible, and the
    // positions drop with them.
    update_clip_bottom();
    update_scroll_bars();
    update_now();
}

void TextView::append_text(std::string_view text, uint16_t colour) {
    // No text is taken once the current line reaches the last slot below the capacity.
    if (!has_store() || current_line_ >= capacity_ - 1) return;
    // A line holds at most 199 characters: with 190 already there, only 9 of a 20-character text
    // are kept and the rest is dropped.
    const int count = std::min(static_cast<int>(std::min<std::size_t>(text.size(), kTextLineLimit)),
                               kTextLineLimit - current_line_length_);
    if (count <= 0) return;
    // The current line is the last one: its text and pieces end the store.
    LineRecord& record = lines_.back();
    // A line keeps at most 32 pieces; text beyond the last could never be drawn.
    if (record.piece_count >= kMaxPiecesPerLine) return;

    const int column = current_line_length_;
    // Fixed pitch: the first n characters are n character widths wide.
    const TextPiece piece{static_cast<uint16_t>(column), static_cast<uint16_t>(count), colour,
                          column * character_width_};
    try {
        text_.append(text.substr(0, static_cast<std::size_t>(count)));
        pieces_.push_back(piece);
    } catch (const std::bad_alloc&) {
        // When the piece cannot be stored, the text is cut back to the line's end so that text_
        // and the records stay aligned.
        text_.resize(record.text_start + record.length);
        return;  // no memory: the text is dropped, as on a full store
    }
    ++record.piece_count;
    current_line_length_ += count;
    record.length = static_cast<uint16_t>(current_line_length_);
    longest_line_ = std::max(longest_line_, current_line_length_);
    // Drawn at once on the current line, without waiting for a repaint.
    if (window_ != nullptr) window_->draw_piece_now(current_line_, piece);
}

void TextView::put_text(uint16_t colour, std::string_view text) {
    // Cut at the first NUL, or at 255 bytes when there is none, because find then returns npos.
    text = text.substr(0, std::min(text.find('\0'), kPutTextMax));
    append_text(text, colour);
}

void TextView::new_line() {
    if (!has_store() || current_line_ >= capacity_ - 1) return;
    try {
        // The new record starts at the present ends of text_ and pieces_, so the ranges of earlier
        // lines never move.
        lines_.push_back({text_.size(), pieces_.size(), 0, 0});
    } catch (const std::bad_alloc&) {
        return;  // no memory: like a full store, the line is not started
    }
    ++current_line_;
    current_line_length_ = 0;
    // The completed lines are those before the current one.
    line_count_ = std::max(line_count_, current_line_);
    update_clip_bottom();

    // With a capacity of 512, the 385th completed line passes 0.75 * 512 = 384 and the capacity
    // becomes 1024. Doubling stops once it would pass INT_MAX.
    if (line_count_ > static_cast<int>(kGrowthShare * capacity_)) {
        // The capacity counts lines the view takes; the memory grows with
        // the text itself.
        if (capacity_ <= INT_MAX / 2) capacity_ *= 2;
        // Recomputed because the visible rows are clamped to the capacity.
        visible_rows_ = clamped_visible_rows();
    }
    update_scroll_bars();
}

void TextView::update_now() {
    if (window_ == nullptr) return;
    // Stays set only for the synchronous repaint, so that paint blanks the window instead of
    // drawing text.
    updating_ = true;
    window_->repaint_now();
    updating_ = false;
}

}  // namespace quelix
