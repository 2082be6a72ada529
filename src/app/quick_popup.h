// The quick-command popup a right click opens over the main window: six
// rows, hit-tested by vertical position in dialog units.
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
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::function<void(int, QPoint)> send_;
};

}  // namespace quelix
