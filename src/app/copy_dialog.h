// The two "Copy to Clipboard" dialogs: "quelixclipboard" for text documents
// (61 "Text", 62 "Excel Format") and "quelixclipboard1" for graphics
// documents (63 "Bitmap", 64 "Metafile").
#pragma once

#include <QDialog>

class QButtonGroup;

namespace quelix {

struct CopyChoice {
    int number;
    const char* text;
};

class CopyDialog : public QDialog {
    Q_OBJECT
public:
    // `first` and `second` are the two radio buttons; `checked` is the
    // number to start on.
    CopyDialog(const char* name, CopyChoice first, CopyChoice second, int checked, QWidget* parent);

    // The number of the checked button, 0 when none is.
    int checked() const;
    QButtonGroup* choices() const { return choices_; }

private:
    QButtonGroup* choices_;
};

inline constexpr CopyChoice kCopyTextChoice{61, "Text"};
inline constexpr CopyChoice kCopyExcelChoice{62, "Excel Format"};
inline constexpr CopyChoice kCopyBitmapChoice{63, "Bitmap"};
inline constexpr CopyChoice kCopyMetafileChoice{64, "Metafile"};

}  // namespace quelix
