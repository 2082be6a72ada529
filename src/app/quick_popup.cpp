#include "app/quick_popup.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QWindow>

namespace quelix {
namespace {

struct Row {
    int command;
    const char* text;
    int top;          // dialog units
    int width;
    bool needs_document;
};

constexpr Row kRows[] = {
    {10, "Load", 6, 40, false},           {12, "Save", 18, 40, true},
    {18, "Copy to Clipboard", 30, 80, true}, {15, "Print", 42, 40, true},
    {40, "Setup", 54, 40, false},         {71, "Interface", 66, 40, false},
};
constexpr int kRowHeight = 10, kRowLeft = 12, kWidth = 90, kHeight = 80;
// A click inside a row's 10 units maps to it when it falls on units top..top+8.
constexpr int kRowHitSpan = 8;
constexpr int kPlacementOffset = 2;

}  // namespace

int popup_row_command(int units) {
    for (const Row& r : kRows)
        if (units >= r.top && units <= r.top + kRowHitSpan) return r.command;
    return 0;
}

QuickPopup::QuickPopup(QWidget* owner, bool document_present, std::function<void(int, QPoint)> send)
    : QFrame(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      send_(std::move(send)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFrameStyle(QFrame::Box | QFrame::Raised);
    const double du_y = unit_pixels();
    const double du_x = fontMetrics().averageCharWidth() / 4.0;
    resize(static_cast<int>(kWidth * du_x), static_cast<int>(kHeight * du_y));
    for (const Row& r : kRows) {
        auto* label = new QLabel(QString::fromLatin1(r.text), this);
        label->setGeometry(static_cast<int>(kRowLeft * du_x), static_cast<int>(r.top * du_y),
                           static_cast<int>(r.width * du_x), static_cast<int>(kRowHeight * du_y));
        label->setEnabled(document_present || !r.needs_document);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Every press and key of the program passes here first: the popup holds
    // no grab, so this is where it learns of a press elsewhere.
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) close();
    });
}

bool QuickPopup::is_inside(const QObject* receiver) const {
    if (receiver == windowHandle()) return true;
    const auto* widget = qobject_cast<const QWidget*>(receiver);
    return widget != nullptr && (widget == this || isAncestorOf(widget));
}

// A press elsewhere closes the popup without choosing a row. A right press
// goes no further: it is the second right click that closes the popup, and
// must not open it again. Other presses still reach the window below.
bool QuickPopup::eventFilter(QObject* watched, QEvent* event) {
    if (!isVisible()) return false;
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::NonClientAreaMouseButtonPress)
        return false;
    if (is_inside(watched)) return false;
    close();
    return static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
}

double QuickPopup::unit_pixels() const { return fontMetrics().height() / 8.0; }

void QuickPopup::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return;
    if (!rect().contains(event->position().toPoint())) return;
    const int units = static_cast<int>(event->position().y() / unit_pixels());
    const int command = popup_row_command(units);
    if (command == 0) return;
    const QPoint place = event->globalPosition().toPoint() + QPoint(kPlacementOffset, kPlacementOffset);
    auto send = send_;
    close();
    send(command, place);
}

}  // namespace quelix
