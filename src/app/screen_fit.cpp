#include "app/screen_fit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace quelix {

QRect fit_rect(const QRect& wanted, const QRect& available) {
    const QSize size = wanted.size().boundedTo(available.size());
    const int x = std::clamp(wanted.x(), available.left(), available.left() + available.width() - size.width());
    const int y = std::clamp(wanted.y(), available.top(), available.top() + available.height() - size.height());
    return {QPoint(x, y), size};
}

QRect available_screen_area(const QWidget& window) {
    const QScreen* screen = QGuiApplication::screenAt(window.geometry().center());
    if (screen == nullptr) screen = window.screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : window.frameGeometry();
}

// The frame counts: its place is the window's position, and its size is
// not known before the window is first shown, so a title bar's height is
// kept for it until then.
void fit_to_screen(QWidget& window) {
    QSize frame = window.frameGeometry().size() - window.size();
    if (frame.isNull()) frame = QSize(0, window.style()->pixelMetric(QStyle::PM_TitleBarHeight));
    const QRect fitted = fit_rect(QRect(window.pos(), window.size() + frame), available_screen_area(window));
    if (fitted.size() - frame != window.size()) window.resize(fitted.size() - frame);
    if (fitted.topLeft() != window.pos()) window.move(fitted.topLeft());
}

DialogScreenFit::DialogScreenFit(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

bool DialogScreenFit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog != nullptr && dialog->isWindow()) fit_to_screen(*dialog);
    }
    return false;
}

DialogBody::DialogBody(QWidget* body, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(body);
}

// The body's own size, with room for the vertical bar it gets when cut.
QSize DialogBody::sizeHint() const {
    const QSize body = widget() ? widget()->sizeHint() : QScrollArea::sizeHint();
    return body + QSize(verticalScrollBar()->sizeHint().width(), 0);
}

}  // namespace quelix
