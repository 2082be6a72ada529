/*
 * Computes the opening position of a dialog over the main window's client area, and moves the
 * dialog there.
 */
#include "app/dialog_placement.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace quelix {

QPoint centred_position(const QRect& client, QSize dialog, int caption_height) {
    const int x = client.left() + std::max(0, (client.width() - dialog.width()) / 2);
    // Example: a client of 1000x800 at (100,50), a 400x200 dialog and a caption of 20 give x =
    // 100+300 = 400 and y = 50+(800-20-200)/4 = 195.
    const int y = client.top() + std::max(0, (client.height() - caption_height - dialog.height()) / 4);
    return {x, y};
}

void centre_over_main_window(QWidget& dialog, const QWidget& client_area) {
    const QRect client(client_area.mapToGlobal(QPoint(0, 0)), client_area.size());
    const int caption = client_area.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    dialog.move(centred_position(client, dialog.frameGeometry().size(), caption));
}

}  // namespace quelix
