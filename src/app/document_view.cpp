#include "app/document_view.h"

#include "program/program_state.h"
#include "display/display_metafile.h"
#include "textview/text_view_painter.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace quelix {

namespace {

// A scroll bar's action as the text view's scroll request code.
int scroll_code(int action) {
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return kScrollLineUp;
    case QAbstractSlider::SliderSingleStepAdd: return kScrollLineDown;
    case QAbstractSlider::SliderPageStepSub: return kScrollPageUp;
    case QAbstractSlider::SliderPageStepAdd: return kScrollPageDown;
    case QAbstractSlider::SliderToMinimum: return kScrollTop;
    case QAbstractSlider::SliderToMaximum: return kScrollBottom;
    case QAbstractSlider::SliderMove: return kScrollThumbTrack;
    default: return -1;
    }
}

// A scroll request code as the scroll bar action it stands for.
QAbstractSlider::SliderAction slider_action(int code) {
    switch (code) {
    case kScrollLineUp: return QAbstractSlider::SliderSingleStepSub;
    case kScrollLineDown: return QAbstractSlider::SliderSingleStepAdd;
    case kScrollPageUp: return QAbstractSlider::SliderPageStepSub;
    case kScrollPageDown: return QAbstractSlider::SliderPageStepAdd;
    case kScrollTop: return QAbstractSlider::SliderToMinimum;
    case kScrollBottom: return QAbstractSlider::SliderToMaximum;
    default: return QAbstractSlider::SliderNoAction;
    }
}

// Pixels one arrow click moves a picture shown at fixed scale.
constexpr int kGraphicsLineStep = 16;

}  // namespace

DocumentView::DocumentView(ProgramState& state, QWidget* parent)
    : QAbstractScrollArea(parent), state_(state), font_(text_view_font()) {
    viewport()->setAutoFillBackground(true);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(palette);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { on_scroll_action(Qt::Vertical, action); });
    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { on_scroll_action(Qt::Horizontal, action); });
    const FixedFontMetrics metrics = fixed_font_metrics(font_);
    state_.text_view.attach(this, metrics.character_width, metrics.line_height);
}

bool DocumentView::showing_text() const { return is_text_document(state_.document_type); }

QRect DocumentView::piece_rect(int line, const TextPiece& piece) const {
    const TextView& view = state_.text_view;
    return {piece.x - view.horizontal_position() * view.character_width(),
            (line - view.vertical_position()) * view.line_height(), piece.length * view.character_width(),
            view.line_height()};
}

// Painted at once, also while busy: the formatter appends a whole document
// without returning to the event loop. Pieces outside the client area wait
// for the next ordinary paint.
void DocumentView::draw_piece_now(int line, const TextPiece& piece) {
    const QRect rect = piece_rect(line, piece);
    if (!rect.intersects(viewport()->rect())) return;
    if (state_.busy) drawn_now_.push_back({line, piece});
    viewport()->repaint(rect);
}

void DocumentView::scroll_content(int dx, int dy, const QRect& clip) { viewport()->scroll(dx, dy, clip); }

// The bar's range signal is what shows or hides it, so it is not blocked;
// the scroll actions are connected to user actions only.
void DocumentView::set_scroll_bar(Qt::Orientation orientation, int maximum, int position, bool) {
    QScrollBar* bar = orientation == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
    bar->setRange(0, std::max(0, maximum));
    bar->setSliderPosition(position);
    bar->setValue(position);
}

// The text view repaints at once when it is cleared for a new document:
// the picture held for the old one goes with it.
void DocumentView::repaint_now() {
    drawn_now_.clear();
    held_ = QPixmap();
    viewport()->repaint();
}

void DocumentView::hold_picture() { held_ = viewport()->grab(); }

void DocumentView::on_scroll_action(Qt::Orientation orientation, int action) {
    const int code = scroll_code(action);
    if (code < 0) return;
    QScrollBar* bar = orientation == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
    if (!showing_text()) {
        // The picture moves with the slider, within the ranges of the view.
        DisplayView& display = state_.display;
        const int maximum = orientation == Qt::Vertical ? display.v_scroll_max : display.h_scroll_max;
        const int position = std::clamp(bar->sliderPosition(), 0, std::max(0, maximum));
        (orientation == Qt::Vertical ? display.v_scroll : display.h_scroll) = position;
        bar->setSliderPosition(position);
        viewport()->update();
        return;
    }
    TextView& view = state_.text_view;
    if (orientation == Qt::Vertical) view.scroll_vertical(code, bar->sliderPosition());
    else view.scroll_horizontal(code, bar->sliderPosition());
    // The bar shows where the view went, not where the slider alone would go.
    bar->setSliderPosition(orientation == Qt::Vertical ? view.vertical_position() : view.horizontal_position());
}

void DocumentView::refresh() {
    if (showing_text()) sync_text_bars();
    else sync_graphics_bars();
    viewport()->update();
}

// Steps in lines and columns, so the slider's length shows the share of
// the document in view.
void DocumentView::sync_text_bars() {
    TextView& view = state_.text_view;
    view.update_scroll_bars();
    horizontalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setPageStep(kHorizontalPageStep);
    verticalScrollBar()->setPageStep(std::max(1, view.visible_rows()));
}

void DocumentView::sync_graphics_bars() {
    const DisplayView& display = state_.display;
    set_scroll_bar(Qt::Horizontal, display.h_scroll_max, display.h_scroll, false);
    set_scroll_bar(Qt::Vertical, display.v_scroll_max, display.v_scroll, false);
    horizontalScrollBar()->setSingleStep(kGraphicsLineStep);
    verticalScrollBar()->setSingleStep(kGraphicsLineStep);
    horizontalScrollBar()->setPageStep(std::max(1, display.client_width));
    verticalScrollBar()->setPageStep(std::max(1, display.client_height));
}

void DocumentView::paintEvent(QPaintEvent*) {
    if (state_.busy) {
        QPainter painter(viewport());
        if (!held_.isNull()) painter.drawPixmap(0, 0, held_);
        for (const DrawnPiece& drawn : drawn_now_)
            paint_piece(painter, state_.text_view, drawn.line, drawn.piece, font_);
        return;
    }
    drawn_now_.clear();
    held_ = QPixmap();
    {
        QPainter painter(viewport());
        if (showing_text()) paint_text_view(painter, state_.text_view, font_);
        else paint_graphics(painter);
    }
    if (after_paint) after_paint();
}

void DocumentView::paint_graphics(QPainter& painter) {
    const QColor background = viewport()->palette().color(viewport()->backgroundRole());
    painter.drawImage(0, 0, picture_.paint(state_.display, state_.settings.fit_to_window != 0,
                                        state_.plot.pen_colours[0], background,
                                        viewport()->devicePixelRatioF()));
}

void DocumentView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (window()->isMinimized()) return;
    DisplayView& display = state_.display;
    display.client_width = viewport()->width();
    display.client_height = viewport()->height();
    update_scroll_ranges(display, state_.settings.fit_to_window != 0);
    state_.text_view.on_size(viewport()->width(), viewport()->height());
    if (showing_text()) sync_text_bars();
    else sync_graphics_bars();
}

void DocumentView::keyPressEvent(QKeyEvent* event) {
    if (const auto request = scroll_request_for_key(event->key())) {
        if (showing_text()) {
            state_.text_view.scroll_by_key(event->key());
        } else {
            QScrollBar* bar = request->orientation == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
            bar->triggerAction(slider_action(request->code));
        }
        return;
    }
    event->ignore();  // the main window takes Escape and Enter
}

}  // namespace quelix
