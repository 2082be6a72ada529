// Where dialogs open: at the point a quick-popup command was chosen, or
// centred over the main window's client area, upper quarter.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace quelix {

// Top-left corner for a dialog of `dialog` size over the client area
// `client` (screen coordinates): centred across, a quarter of the free
// height down after the caption; never left of or above the client area.
QPoint centred_position(const QRect& client, QSize dialog, int caption_height);

// Moves `dialog` (no resize) to the centred position over `client_area`.
void centre_over_main_window(QWidget& dialog, const QWidget& client_area);

}  // namespace quelix
