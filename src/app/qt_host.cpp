#include "app/qt_host.h"

#include "app/typed_extension.h"
#include "core/paged_print_target.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>

namespace quelix {

namespace {
constexpr int kCaptionMax = 128;
// The dialog is placed once it has its size, a moment after it is up.
constexpr int kPlacementDelayMs = 4;
constexpr qsizetype kExtensionMax = 7;

// One entry per filter whose pattern begins with "*": the pattern after its
// first two characters ("png" for "*.png"); filter index 1 is entry 0.
QStringList extension_table(const std::vector<FileFilter>& filters) {
    QStringList table;
    for (const FileFilter& filter : filters)
        if (filter.pattern.starts_with('*'))
            table << QString::fromStdString(filter.pattern).mid(2, kExtensionMax);
    return table;
}

// When the file type changes, the typed name takes the new type's
// extension. A name typed without one gets it as the dialog's default
// suffix, so the question before replacing a file asks about the file Save
// will write.
void follow_file_type(QFileDialog& dialog, const QStringList& filters, const QStringList& extensions) {
    const auto suffix_of = [filters, extensions](const QString& filter) {
        const qsizetype index = filters.indexOf(filter);
        return index >= 0 && index < extensions.size() ? extensions.at(index) : QString();
    };
    dialog.setDefaultSuffix(suffix_of(dialog.selectedNameFilter()));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, suffix_of, extensions](const QString& filter) {
        const QString extension = suffix_of(filter);
        if (extension.isEmpty()) return;
        dialog.setDefaultSuffix(extension);
        if (auto* name_box = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name_box->setText(change_typed_extension(name_box->text(), extension, extensions));
    });
}
}  // namespace

void QtHost::attach(QWidget* main_window, const QString& caption) {
    window_ = main_window;
    caption_ = caption.left(kCaptionMax);
}

void QtHost::beep() { QApplication::beep(); }

void QtHost::show_message(std::string_view text) {
    QMessageBox box(QMessageBox::NoIcon, caption_,
                    QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())),
                    QMessageBox::Ok, window_);
    box.exec();
}

void QtHost::set_wait_cursor() {
    if (!wait_cursor_) QApplication::setOverrideCursor(Qt::WaitCursor);
    wait_cursor_ = true;
}

void QtHost::restore_cursor() {
    if (wait_cursor_) QApplication::restoreOverrideCursor();
    wait_cursor_ = false;
}

void QtHost::pump_one_message() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

void QtHost::pump_messages() { QCoreApplication::processEvents(); }

void QtHost::block_progress(uint64_t received, uint64_t announced) {
    if (show_progress_) show_progress_(received, announced);
}

// Document text is single-byte analyser text: every byte stays one character.
bool QtHost::set_clipboard_text(std::string_view text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) return false;
    clipboard->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    return true;
}

bool QtHost::set_clipboard_image(const QImage& image) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) return false;
    clipboard->setImage(image);
    return true;
}

// Programs that read metafiles find the EMF bytes under both names in use;
// every other image program takes the rendering.
bool QtHost::set_clipboard_metafile(std::span<const uint8_t> emf, const QImage& rendering) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) return false;
    auto* data = new QMimeData;
    const QByteArray bytes(reinterpret_cast<const char*>(emf.data()), static_cast<qsizetype>(emf.size()));
    data->setData(QStringLiteral("image/x-emf"), bytes);
    data->setData(QStringLiteral("image/emf"), bytes);
    data->setImageData(rendering);
    clipboard->setMimeData(data);
    return true;
}

QPrinter& QtHost::printer() {
    if (!printer_) printer_ = std::make_shared<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

Host::SetupResult QtHost::printer_setup() {
    if (QPrinterInfo::availablePrinters().isEmpty()) return SetupResult::failed;
    printer().setPageOrientation(QPageLayout::Portrait);
    QPrintDialog dialog(&printer(), window_);
    dialog.setWindowTitle(QStringLiteral("Print Setup"));
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    return dialog.exec() == QDialog::Accepted ? SetupResult::confirmed : SetupResult::cancelled;
}

PrinterResult QtHost::open_printer(bool with_dialog) {
    printer();
    if (with_dialog) {
        QPrintDialog dialog(printer_.get(), window_);
        dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        if (dialog.exec() != QDialog::Accepted) return {PrinterChoice::cancelled, nullptr};
    } else if (printer_->outputFormat() == QPrinter::NativeFormat && !printer_->isValid()) {
        return {PrinterChoice::not_found, nullptr};
    }
    printer_->setPageOrientation(QPageLayout::Portrait);
    QPrinter* device = printer_.get();
    return {PrinterChoice::chosen,
            std::make_unique<PagedPrintTarget>(printer_, [device](const QString& name) { device->setDocName(name); })};
}

// The type list shows each filter as "Description (pattern)"; the answer's
// index is found by position, so equal descriptions cannot confuse it.
// Qt's own dialog is used everywhere: a desktop portal's dialog can neither
// be placed nor have its typed name changed.
std::optional<FileDialogAnswer> QtHost::choose_file(const FileDialogRequest& request) {
    QFileDialog dialog(window_, QString::fromStdString(request.title),
                       QString::fromStdString(request.initial_directory));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList filters;
    for (const FileFilter& filter : request.filters)
        filters << QString::fromStdString(filter.description + " (" + filter.pattern + ")");
    dialog.setNameFilters(filters);
    if (request.filter_index >= 1 && request.filter_index <= filters.size())
        dialog.selectNameFilter(filters.at(request.filter_index - 1));
    if (request.kind == FileDialogKind::save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (!request.file_name.empty()) dialog.selectFile(QString::fromStdString(request.file_name));
    if (request.kind == FileDialogKind::save) follow_file_type(dialog, filters, extension_table(request.filters));
    if (place_file_dialog_)
        QTimer::singleShot(kPlacementDelayMs, &dialog, [this, &dialog] { place_file_dialog_(dialog); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    FileDialogAnswer answer;
    answer.path = dialog.selectedFiles().front().toStdString();
    const qsizetype chosen = filters.indexOf(dialog.selectedNameFilter());
    answer.filter_index = chosen >= 0 ? static_cast<int>(chosen) + 1 : request.filter_index;
    return answer;
}

}  // namespace quelix
