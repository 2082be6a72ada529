#include "app/qt_host.h"

#include "core/paged_print_target.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace quelix {

namespace {
constexpr int kCaptionMax = 128;
}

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
std::optional<FileDialogAnswer> QtHost::choose_file(const FileDialogRequest& request) {
    QFileDialog dialog(window_, QString::fromStdString(request.title),
                       QString::fromStdString(request.initial_directory));
    QStringList filters;
    for (const FileFilter& filter : request.filters)
        filters << QString::fromStdString(filter.description + " (" + filter.pattern + ")");
    dialog.setNameFilters(filters);
    if (request.filter_index >= 1 && request.filter_index <= filters.size())
        dialog.selectNameFilter(filters.at(request.filter_index - 1));
    if (request.kind == FileDialogKind::save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (!request.file_name.empty()) dialog.selectFile(QString::fromStdString(request.file_name));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    FileDialogAnswer answer;
    answer.path = dialog.selectedFiles().front().toStdString();
    const qsizetype chosen = filters.indexOf(dialog.selectedNameFilter());
    answer.filter_index = chosen >= 0 ? static_cast<int>(chosen) + 1 : request.filter_index;
    return answer;
}

}  // namespace quelix
