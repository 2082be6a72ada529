#include "textview/text_view.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace quelix {

namespace {

// The store grows when the completed lines pass this share of its capacity.
constexpr double kGrowthShare = 0.75;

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
    case Qt::Key_Left: return ScrollRequest{Qt::Horizontal, kScrollLineUp};
    case Qt::Key_Right: return ScrollRequest{Qt::Horizontal, kScrollLineDown};
    default: return std::nullopt;
    }
}

TextView::TextView() {
    allocate_store(kStartCapacity);
    layout();
}

bool TextView::allocate_store(int capacity) {
    // Records are value-initialised: no pieces, length 0, empty text.
    try {
        store_.assign(static_cast<std::size_t>(capacity) + 1, TextLine{});
        return true;
    } catch (const std::bad_alloc&) {
        store_.clear();
        store_.shrink_to_fit();
        return false;
    }
}

void TextView::attach(TextViewWindow* window, int character_width, int line_height) {
    window_ = window;
    character_width_ = std::max(character_width, 1);
    line_height_ = std::max(line_height, 1);
    layout();
    update_scroll_bars();
}

int TextView::clamped_visible_rows() const {
    return std::clamp(client_height_ / line_height_, 1, capacity_);
}

void TextView::update_clip_bottom() {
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
    case kScrollPageUp: step = -(visible_rows_ + 1); break;
    case kScrollPageDown: step = std::max(visible_rows_, 1); break;
    case kScrollThumbTrack: step = thumb - vertical_position_; break;
    case kScrollTop: step = -vertical_position_; break;
    case kScrollBottom: step = vertical_maximum_ - vertical_position_; break;
    default: break;
    }
    step = clamp_step(vertical_position_, step, vertical_maximum_);
    if (step == 0) return;
    vertical_position_ += step;
    if (window_ == nullptr) return;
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
        scroll_vertical(request->code, 0);
    } else {
        scroll_horizontal(request->code, 0);
    }
}

void TextView::clear() {
    if (!has_store()) return;
    if (capacity_ != kStartCapacity) {
        store_.clear();
        store_.shrink_to_fit();
        capacity_ = kStartCapacity;
        if (!allocate_store(capacity_)) return;
        layout();
    } else {
        std::fill(store_.begin(), store_.end(), TextLine{});
    }
    current_line_ = 0;
    current_line_length_ = 0;
    line_count_ = 0;
    longest_line_ = 0;
    update_clip_bottom();
    update_scroll_bars();
    update_now();
}

void TextView::append_text(std::string_view text, uint16_t colour) {
    if (!has_store() || current_line_ >= capacity_ - 1) return;
    const int count = std::min(static_cast<int>(std::min<std::size_t>(text.size(), kTextLineLimit)),
                               kTextLineLimit - current_line_length_);
    if (count <= 0) return;
    TextLine& record = store_[static_cast<std::size_t>(current_line_)];
    // The piece table is fixed; text beyond its last piece could never be drawn.
    if (record.piece_count >= kMaxPiecesPerLine) return;

    const int column = current_line_length_;
    std::memcpy(record.text.data() + column, text.data(), static_cast<std::size_t>(count));
    record.text[static_cast<std::size_t>(column + count)] = '\0';
    // Fixed pitch: the first n characters are n character widths wide.
    TextPiece& piece = record.pieces[record.piece_count];
    piece = TextPiece{static_cast<uint16_t>(column), static_cast<uint16_t>(count), colour,
                      column * character_width_};
    ++record.piece_count;
    current_line_length_ += count;
    record.length = static_cast<uint16_t>(current_line_length_);
    longest_line_ = std::max(longest_line_, current_line_length_);
    if (window_ != nullptr) window_->draw_piece_now(current_line_, piece);
}

void TextView::put_text(uint16_t colour, std::string_view text) {
    text = text.substr(0, std::min(text.find('\0'), kPutTextMax));
    append_text(text, colour);
}

void TextView::new_line() {
    if (!has_store() || current_line_ >= capacity_ - 1) return;
    ++current_line_;
    current_line_length_ = 0;
    TextLine& record = store_[static_cast<std::size_t>(current_line_)];
    record.length = 0;
    record.piece_count = 0;
    line_count_ = std::max(line_count_, current_line_);
    update_clip_bottom();

    if (line_count_ > static_cast<int>(kGrowthShare * capacity_)) {
        // On failure the capacity stays and a later new_line tries again.
        try {
            store_.resize(static_cast<std::size_t>(capacity_) * 2 + 1);
            capacity_ *= 2;
        } catch (const std::bad_alloc&) {
        }
        visible_rows_ = clamped_visible_rows();
    }
    update_scroll_bars();
}

void TextView::update_now() {
    if (window_ == nullptr) return;
    updating_ = true;
    window_->repaint_now();
    updating_ = false;
}

}  // namespace quelix
