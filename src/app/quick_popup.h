// The quick-command popup a right click opens over the main window: six
// rows, hit-tested by vertical position in dialog units. It is modeless: it
// takes neither the mouse nor the keyboard from the window, and it closes
// at the first press outside it or at Escape.
#pragma once

#include <QFrame>
#include <QPoint>

#include <functional>

namespace quelix {

// The command of the row at `units` dialog units from the popup's top; 0 in
// the gaps between rows and outside them.
int popup_row_command(int units);

class QuickPopup : public QFrame {
    Q_OBJECT
public:
    // `send` receives the chosen command and the placement point.
    QuickPopup(QWidget* owner, bool document_present, std::function<void(int, QPoint)> send);

    // Pixels of one vertical dialog unit in this popup's font.
    double unit_pixels() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool is_inside(const QObject* receiver) const;

    std::function<void(int, QPoint)> send_;
};

}  // namespace quelix
