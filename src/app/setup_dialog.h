// "  Setup Capture Parameters": capture type, logo, colour scheme, options
// and JPEG quality. Control numbers double as the stored values.
#pragma once

#include "core/settings.h"

#include <QDialog>

class QAbstractButton;
class QButtonGroup;
class QLineEdit;

namespace quelix {

class Host;

struct SetupChanges {
    bool scheme_changed = false;          // the pen colours must follow
    bool multiple_traces_off = false;     // the trace pen counter restarts
};

class SetupDialog : public QDialog {
    Q_OBJECT
public:
    // The File button asks `host` for the logo file.
    SetupDialog(Settings& settings, Host& host, QWidget* parent);

    // The check box or radio button with this control number (nullptr if none).
    QAbstractButton* control(int number) const;
    QLineEdit* quality_edit() const { return quality_; }
    const SetupChanges& changes() const { return changes_; }

    void accept() override;

private:
    void choose_logo();

    Settings& settings_;
    Host& host_;
    QButtonGroup* types_;
    QButtonGroup* schemes_;
    QButtonGroup* options_;
    QLineEdit* quality_;
    SetupChanges changes_;
};

// The File button: an open dialog for the logo bitmap, starting in the
// directory of `path` with its file name proposed; true when a file was
// chosen and `path` replaced.
bool choose_logo_file(Host& host, TextField<kPathFieldSize>& path);

}  // namespace quelix
