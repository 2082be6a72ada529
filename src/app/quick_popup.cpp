#include "app/quick_popup.h"

#include "app/commands.h"

#include <QCursor>

namespace quelix {
namespace {

struct Entry {
    int command;
    const char* text;
    bool needs_document;
};

// 0: a separator.
constexpr Entry kEntries[] = {
    {kCmdCapture, "&Capture\tCtrl+C", false},
    {0, nullptr, false},
    {kCmdLoad, "&Load\tCtrl+L", false},
    {kCmdSave, "&Save\tCtrl+S", true},
    {kCmdCopy, "C&opy to Clipboard", true},
    {kCmdPrint, "&Print\tCtrl+P", true},
    {0, nullptr, false},
    {kCmdSetup, "S&etup", false},
    {kCmdInterface, "&Interface", false},
};
constexpr int kPlacementOffset = 2;

}  // namespace

QuickPopup::QuickPopup(QWidget* owner, bool document_present, std::function<void(int, QPoint)> send)
    : QMenu(owner) {
    // Gone once closed; a choice runs after it has closed.
    connect(this, &QMenu::aboutToHide, this, &QObject::deleteLater);
    // A press outside only closes the popup.
    setAttribute(Qt::WA_NoMouseReplay);
    setAccessibleName(QStringLiteral("Quick commands"));
    for (const Entry& e : kEntries) {
        if (e.command == 0) {
            addSeparator();
            continue;
        }
        QAction* action = addAction(QString::fromLatin1(e.text));
        action->setData(e.command);
        action->setEnabled(document_present || !e.needs_document);
        connect(action, &QAction::triggered, this,
                [this, action, send, command = e.command] { send(command, chosen_point(action)); });
    }
}

QAction* QuickPopup::entry(int command) const {
    for (QAction* action : actions())
        if (!action->isSeparator() && action->data().toInt() == command) return action;
    return nullptr;
}

// Where the mouse chose the entry; an entry chosen from the keyboard counts
// as chosen at its middle.
QPoint QuickPopup::chosen_point(QAction* action) const {
    const QRect rect(mapToGlobal(actionGeometry(action).topLeft()), actionGeometry(action).size());
    const QPoint cursor = QCursor::pos();
    const QPoint at = rect.contains(cursor) ? cursor : rect.center();
    return at + QPoint(kPlacementOffset, kPlacementOffset);
}

}  // namespace quelix
