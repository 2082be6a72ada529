// "quelixabout": the program icon and three lines naming the product, its
// program file with the part number, and its maker. Only OK closes it.
#pragma once

#include <QDialog>

namespace quelix {

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent);

    // Escape and the window manager's close do nothing.
    void reject() override {}
};

}  // namespace quelix
