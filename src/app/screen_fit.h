// Windows and dialogs fit the screen they open on: with a large scale
// factor on a small screen the described sizes would reach past its edges,
// and a dialog's OK and Cancel with them.
#pragma once

#include <QObject>
#include <QRect>
#include <QScrollArea>

class QWidget;

namespace quelix {

// `wanted` cut to the size of `available` and moved inside it.
QRect fit_rect(const QRect& wanted, const QRect& available);

// The available part of the screen under `window` (or of the primary screen).
QRect available_screen_area(const QWidget& window);

// Fits `window` (a top-level widget), frame and all, into
// available_screen_area.
void fit_to_screen(QWidget& window);

// Fits every dialog of the application as it is shown, for as long as it
// lives: the program's own and Qt's (file, print and message dialogs).
class DialogScreenFit : public QObject {
    Q_OBJECT
public:
    explicit DialogScreenFit(QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// A dialog's body that scrolls once the dialog is cut to fit the screen;
// its size hint is the whole body's, so on a screen with room nothing
// scrolls. The dialog's buttons stay outside it, always reachable.
class DialogBody : public QScrollArea {
    Q_OBJECT
public:
    DialogBody(QWidget* body, QWidget* parent);

    QSize sizeHint() const override;
};

}  // namespace quelix
