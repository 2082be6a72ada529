// The main window's client area: graphics documents played from the display
// metafile, text documents painted from the text view, with real scroll
// bars. Nothing is painted while a command is busy.
#pragma once

#include "plot/display_picture.h"
#include "textview/text_view_window.h"

#include <QAbstractScrollArea>
#include <QFont>

#include <functional>

namespace quelix {

struct ProgramState;

class DocumentView : public QAbstractScrollArea, public TextViewWindow {
    Q_OBJECT
public:
    DocumentView(ProgramState& state, QWidget* parent);
    ~DocumentView() override;

    // Runs after every paint that drew (not while busy).
    std::function<void()> after_paint;

    void draw_piece_now(int line, const TextPiece& piece) override;
    void scroll_content(int dx, int dy, const QRect& clip) override;
    void set_scroll_bar(Qt::Orientation orientation, int maximum, int position, bool redraw) override;
    void repaint_now() override;

    bool showing_text() const;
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

    ProgramState& state_;
    QFont font_;
    DisplayPicture picture_;
};

}  // namespace quelix
