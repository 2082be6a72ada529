#include "app/quick_popup.h"

#include <QLabel>
#include <QMouseEvent>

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
    : QFrame(owner, Qt::Popup), send_(std::move(send)) {
    setAttribute(Qt::WA_DeleteOnClose);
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
}

double QuickPopup::unit_pixels() const { return fontMetrics().height() / 8.0; }

void QuickPopup::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return;
    const int units = static_cast<int>(event->position().y() / unit_pixels());
    const int command = popup_row_command(units);
    if (command == 0) return;
    const QPoint place = event->globalPosition().toPoint() + QPoint(kPlacementOffset, kPlacementOffset);
    auto send = send_;
    close();
    send(command, place);
}

}  // namespace quelix
