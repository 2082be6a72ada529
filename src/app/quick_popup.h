// The quick-command popup a right click opens over the main window: a menu
// of the commands used most, with hover highlight, arrow keys and Enter.
// Save, Copy to Clipboard and Print are greyed without a document. A press
// outside it, a second right click or Escape closes it and runs nothing: the
// press goes no further, so it cannot open the popup again or start a
// capture by a click.
#pragma once

#include <QMenu>
#include <QPoint>

#include <functional>

namespace quelix {

class QuickPopup : public QMenu {
    Q_OBJECT
public:
    // `send` receives the chosen command and the placement point: 2 pixels
    // right of and below where the entry was chosen.
    QuickPopup(QWidget* owner, bool document_present, std::function<void(int, QPoint)> send);

    // The entry of a command, nullptr when the popup has none.
    QAction* entry(int command) const;

private:
    QPoint chosen_point(QAction* action) const;
};

}  // namespace quelix
