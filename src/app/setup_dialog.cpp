/*
 * Builds the setup dialog from constant tables and moves values both ways between its controls and
 * the caller's Settings. The constructor lays out four group boxes inside a DialogBody, with OK
 * and Cancel outside it, then checks the controls from the stored values. accept() reads them
 * back, records in changes_ what the caller must follow up, and only then closes the dialog. Every
 * check box and radio button is registered under its control number in one of three button groups,
 * and control() finds any of them by that number alone.
 */
#include "app/setup_dialog.h"

#include "app/dialog_values.h"
#include "app/screen_fit.h"
#include "core/host.h"
#include "core/file_names.h"
#include "files/filter_lists.h"
#include "files/save_dialog.h"

#include <QCheckBox>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <span>

namespace quelix {
namespace {

struct Choice {
    int number;
    const char* text;
};

// Listed in row order for the two-column grid, so column 0 reads Bit Map, Plotter Graphics,
// Printer Graphics and column 1 reads S2P Data, Service Log, Tabular Data.
constexpr Choice kCaptureTypes[] = {{20, "Bit Map"},          {26, "S2P Data"},
                                    {21, "Plotter Graphics"}, {28, "Service Log"},
                                    {22, "Printer Graphics"}, {25, "Tabular Data"}};
constexpr Choice kSchemes[] = {{30, "Black on White"}, {31, "Color on White"}, {32, "True Color"}};

// Check boxes and the flag each one edits.
struct Option {
    int number;
    const char* text;
    uint16_t Settings::*field;
};
// One table drives each check box's creation, its loading from Settings and its storing back,
// through the member pointer in each row.
constexpr Option kOptions[] = {
    {45, "Compress Bitmaps when Saving", &Settings::compress_bitmaps},
    {47, "Stretch/Shrink Graphics to fit Window", &Settings::fit_to_window},
    {46, "Apply Ref Plane Extension to S2P Data", &Settings::ref_plane_extension},
    {52, "Permit Multiple HPGL Data Traces", &Settings::multiple_hpgl_traces},
    {54, "Use Enter Key or Mouse Click to Capture", &Settings::click_to_capture},
    {55, "Auto Print after Capture", &Settings::auto_print},
};
// The logo check box sits in its own box but shares the options group, so control() reaches it
// like the rest.
constexpr int kLogoCheck = 49;

// Item i goes to row i / columns and column i % columns, so with 3 columns the three schemes share
// one row.
QButtonGroup* radio_group(QWidget* owner, QGroupBox* box, std::span<const Choice> choices, int columns) {
    auto* group = new QButtonGroup(owner);
    auto* grid = new QGridLayout(box);
    int i = 0;
    for (const Choice& c : choices) {
        auto* radio = new QRadioButton(QString::fromLatin1(c.text), box);
        group->addButton(radio, c.number);
        grid->addWidget(radio, i / columns, i % columns);
        ++i;
    }
    return group;
}

// Unchecks every button, even in an exclusive group.
void check_only(QButtonGroup* group, int number) {
    // Exclusivity is lifted while setting, since an exclusive group does not let its checked
    // button be unchecked; a number with no button then leaves all of them unchecked.
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons()) b->setChecked(group->id(b) == number);
    group->setExclusive(true);
}

}  // namespace

SetupDialog::SetupDialog(Settings& settings, Host& host, QWidget* parent)
    : QDialog(parent), settings_(settings), host_(host) {
    setWindowTitle(QStringLiteral("  Setup Capture Parameters"));
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);

    auto* type_box = new QGroupBox(QStringLiteral(" Capture Type"), body);
    types_ = radio_group(this, type_box, kCaptureTypes, 2);
    layout->addWidget(type_box);

    auto* logo_box = new QGroupBox(QStringLiteral(" Logo"), body);
    auto* logo_row = new QHBoxLayout(logo_box);
    options_ = new QButtonGroup(this);
    options_->setExclusive(false);
    auto* logo_check = new QCheckBox(QStringLiteral("User Bitmap"), logo_box);
    options_->addButton(logo_check, kLogoCheck);
    auto* file_button = new QPushButton(QStringLiteral("File"), logo_box);
    connect(file_button, &QPushButton::clicked, this, &SetupDialog::choose_logo);
    logo_row->addWidget(logo_check);
    logo_row->addWidget(file_button);
    layout->addWidget(logo_box);

    auto* scheme_box = new QGroupBox(QStringLiteral(" Color Scheme"), body);
    schemes_ = radio_group(this, scheme_box, kSchemes, 3);
    layout->addWidget(scheme_box);

    auto* misc_box = new QGroupBox(QStringLiteral(" Miscellaneous"), body);
    auto* misc = new QVBoxLayout(misc_box);
    for (const Option& o : kOptions) {
        auto* check = new QCheckBox(QString::fromLatin1(o.text), misc_box);
        options_->addButton(check, o.number);
        misc->addWidget(check);
    }
    auto* quality_row = new QHBoxLayout;
    quality_ = new QLineEdit(misc_box);
    quality_->setMaxLength(15);
    quality_row->addWidget(new QLabel(QStringLiteral("JPEG Quality Factor"), misc_box));
    quality_row->addWidget(quality_);
    misc->addLayout(quality_row);
    layout->addWidget(misc_box);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(new DialogBody(body, this));
    outer->addWidget(buttons);

    // A stored value without a button checks nothing.
    check_only(types_, settings_.capture_type);
    check_only(schemes_, settings_.colour_scheme);
    control(kLogoCheck)->setChecked(settings_.logo_enabled != 0);
    for (const Option& o : kOptions) control(o.number)->setChecked(settings_.*o.field != 0);
    quality_->setText(QString::number(settings_.jpeg_quality));
    // Keyboard focus starts on the stored capture type; with no type checked, focus stays where Qt
    // puts it.
    if (QAbstractButton* checked = types_->checkedButton()) checked->setFocus();
}

// The numbers in the three tables are distinct, so searching the groups in this order finds the
// one button that has the number.
QAbstractButton* SetupDialog::control(int number) const {
    for (QButtonGroup* g : {types_, schemes_, options_})
        if (QAbstractButton* b = g->button(number)) return b;
    return nullptr;
}

void SetupDialog::accept() {
    // Every number passed to this lambda has a button, so control() does not return null here.
    const auto checked = [this](int number) { return control(number)->isChecked(); };

    // Bit Map is absent from the list: it is the value kept when none of the other types is
    // checked.
    uint16_t type = kCaptureBitmap;
    for (int number : {21, 22, 25, 26, 28}) {
        if (checked(number)) {
            type = static_cast<uint16_t>(number);
            break;
        }
    }
    settings_.capture_type = type;

    settings_.logo_enabled = checked(kLogoCheck);
    for (const Option& o : kOptions) settings_.*o.field = checked(o.number);
    // Set on every accept from the new flag, whether or not the flag changed.
    changes_.multiple_traces_off = settings_.multiple_hpgl_traces == 0;

    // Any state other than Black on White or Color on White being checked, including none checked,
    // stores True Color.
    const uint16_t scheme = checked(30) ? kSchemeBlackOnWhite
                            : checked(31) ? kSchemeColourOnWhite
                                          : kSchemeTrueColour;
    // Compared before the new scheme is stored; swapping these two lines would always report no
    // change.
    changes_.scheme_changed = scheme != settings_.colour_scheme;
    settings_.colour_scheme = scheme;

    settings_.jpeg_quality = jpeg_quality_from_text(quality_->text().toStdString());
    QDialog::accept();
}

void SetupDialog::choose_logo() { choose_logo_file(host_, settings_.logo_path); }

bool choose_logo_file(Host& host, TextField<kPathFieldSize>& path) {
    const std::string current = field_text(path);
    FileDialogRequest request;
    request.kind = FileDialogKind::open;
    request.title = file_dialog_title(" - Import User Logo Bitmap File");
    request.filters = load_filter_list(kFilterLogo).filters;
    // With a directory part, the dialog opens there with the file's title proposed; without one,
    // the whole current text is offered as the directory and no name is proposed.
    request.initial_directory = directory_of(current).value_or(current);
    request.file_name = directory_of(current) ? file_title_of(current) : std::string();
    const std::optional<FileDialogAnswer> answer = host.choose_file(request);
    // No answer means the dialog was cancelled, and the path is left as it was.
    if (!answer) return false;
    set_field_text(path, answer->path);
    return true;
}

}  // namespace quelix
