/*
 * Builds a two-choice copy dialog whose radio buttons share one button group, each registered with
 * its choice number as its id. The caller passes one of those numbers as the start and reads one
 * back through checked.
 */
#include "app/copy_dialog.h"

#include <QButtonGroup>

#include <algorithm>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quelix {

CopyDialog::CopyDialog(const char* name, CopyChoice first, CopyChoice second, int checked, QWidget* parent)
    : QDialog(parent), choices_(new QButtonGroup(this)) {
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(QStringLiteral("Copy to Clipboard"));
    auto* frame = new QGroupBox(QStringLiteral(" Copy As"), this);
    auto* frame_layout = new QVBoxLayout(frame);
    for (const CopyChoice& choice : {first, second}) {
        auto* button = new QRadioButton(QString::fromLatin1(choice.text), frame);
        choices_->addButton(button, choice.number);
        frame_layout->addWidget(button);
    }
    // button() finds nothing for a number that neither choice has, so then no button starts
    // checked and checked() gives 0 until one is clicked.
    if (QAbstractButton* start = choices_->button(checked)) {
        start->setChecked(true);
        start->setFocus();
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addWidget(buttons);
}

// checkedId is -1 when no button is checked, and max turns that into 0.
int CopyDialog::checked() const { return std::max(0, choices_->checkedId()); }

}  // namespace quelix
