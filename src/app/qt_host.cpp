#include "app/qt_host.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>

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

}  // namespace quelix
