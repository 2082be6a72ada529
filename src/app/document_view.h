// The main window's client area: graphics documents played from the display
// metafile, text documents painted from the text view, with real scroll
// bars. While a command is busy the view keeps the picture it showed when
// the command began, until a new document starts to draw.
#pragma once

#include "display/display_picture.h"
#include "textview/text_view.h"
#include "textview/text_view_window.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QPixmap>

#include <functional>
#include <vector>

namespace quelix {

struct ProgramState;

class DocumentView : public QAbstractScrollArea, public TextViewWindow {
    Q_OBJECT
public:
    // The view draws from `state`, which must outlive it.
    DocumentView(ProgramState& state, QWidget* parent);

    // Runs after every paint that drew (not while busy).
    std::function<void()> after_paint;

    void draw_piece_now(int line, const TextPiece& piece) override;
    void scroll_content(int dx, int dy, const QRect& clip) override;
    void set_scroll_bar(Qt::Orientation orientation, int maximum, int position, bool redraw) override;
    void repaint_now() override;

    bool showing_text() const;
    // A command is about to run: keep what is on screen now.
    void hold_picture();
    // After the document or the view settings changed: the scroll bars of
    // whatever is shown, and a repaint.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int, int) override {}

private:
    void on_scroll_action(Qt::Orientation orientation, int action);
    void paint_graphics(QPainter& painter);
    void sync_graphics_bars();
    void sync_text_bars();
    QRect piece_rect(int line, const TextPiece& piece) const;

    struct DrawnPiece {
        int line;
        TextPiece piece;
    };

    ProgramState& state_;
    QFont font_;
    DisplayPicture picture_;
    // Pieces drawn while a command is busy: the only thing a busy paint
    // shows, so an expose during a capture keeps the arrived text.
    std::vector<DrawnPiece> drawn_now_;
    QPixmap held_;
};

}  // namespace quelix
