/*
 * Lays out the About dialog in its constructor: the icon at the top left, then a column of the
 * three fixed lines and an OK button. OK calls accept, which is the only way out because reject
 * does nothing.
 */
#include "app/about_dialog.h"

#include "build_config.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

namespace quelix {

namespace {

constexpr int kIconSize = 48;

// Adjacent literals are joined at compile time, so both product macros must expand to string
// literals.
constexpr const char* kLines[] = {
    QUELIX_PRODUCT_NAME " " QUELIX_PRODUCT_VERSION " - hardcopy capture for vector network analysers",
    "Program file quelix, part number QLX-0100-" QUELIX_PRODUCT_VERSION,
    "Written by the Quelix developers",
};

}  // namespace

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("quelixabout"));
    setWindowTitle(QStringLiteral("About " QUELIX_FILE_DESCRIPTION));
    auto* row = new QHBoxLayout(this);
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("quelixicon"));
    icon->setPixmap(QIcon(QStringLiteral(":/quelix.svg")).pixmap(kIconSize, kIconSize));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    for (const char* line : kLines) column->addWidget(new QLabel(QString::fromLatin1(line), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    column->addWidget(buttons);
    row->addLayout(column);
    setSizeGripEnabled(false);
}

}  // namespace quelix
