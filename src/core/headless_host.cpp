/*
 * Records each call in a public list or counter, echoes messages and notices to stderr when asked,
 * answers file dialogs from the queued script and prints into a PDF file shaped by the printer
 * settings.
 */
#include "core/headless_host.h"

#include "core/paged_print_target.h"

#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

#include <cstdio>

namespace quelix {

void HeadlessHost::beep() { ++beeps; }

void HeadlessHost::show_message(std::string_view text) {
    messages.emplace_back(text);
    if (echo_) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        // Adds a newline only when the text lacks one, so each message ends its line.
        if (text.empty() || text.back() != '\n') std::fputc('\n', stderr);
    }
}

void HeadlessHost::show_notice(std::string_view text) {
    notices.emplace_back(text);
    // %.*s prints exactly text.size() bytes, since the view need not end in a NUL.
    if (echo_) std::fprintf(stderr, "warning: %.*s\n", static_cast<int>(text.size()), text.data());
}

void HeadlessHost::pump_one_message() {
    ++pumps;
    if (on_pump) on_pump();
}

// Handles one pump, not a loop, so on_pump runs once per call either way.
void HeadlessHost::pump_messages() { pump_one_message(); }

bool HeadlessHost::set_clipboard_text(std::string_view text) {
    if (!clipboard_available) return false;
    clipboard_texts.emplace_back(text);
    return true;
}

bool HeadlessHost::set_clipboard_image(const QImage& image) {
    if (!clipboard_available) return false;
    // Only the size is kept, not the pixels.
    clipboard_pictures.push_back({image.width(), image.height(), {}});
    return true;
}

bool HeadlessHost::set_clipboard_metafile(std::span<const uint8_t> emf, const QImage& rendering) {
    if (!clipboard_available) return false;
    clipboard_pictures.push_back({rendering.width(), rendering.height(), {emf.begin(), emf.end()}});
    return true;
}

Host::SetupResult HeadlessHost::printer_setup() {
    ++printer_setups;
    return printer_setup_answer;
}

PrinterResult HeadlessHost::open_printer(bool with_dialog) {
    if (with_dialog) {
        ++print_dialogs;
        // The dialog is counted before a cancel, so tests see cancelled dialogs too.
        if (printer.dialog_cancels) return {PrinterChoice::cancelled, nullptr};
    }
    if (printer.path.empty()) return {PrinterChoice::not_found, nullptr};
    auto writer = std::make_shared<QPdfWriter>(QString::fromStdString(printer.path.string()));
    writer->setResolution(printer.dpi);
    // The exact size from the printer settings, portrait, with no margins.
    writer->setPageLayout(QPageLayout(
        QPageSize(QSizeF(printer.width_inches, printer.height_inches), QPageSize::Inch, QString(),
                  QPageSize::ExactMatch),
        QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    // A raw pointer, since the shared writer is moved into the target below; the job-naming
    // callback reaches it through this.
    QPdfWriter* device = writer.get();
    auto name_job = [this, device](const QString& name) {
        device->setTitle(name);
        print_jobs.push_back(name.toStdString());
    };
    return {PrinterChoice::chosen, std::make_unique<PagedPrintTarget>(std::move(writer), name_job)};
}

std::optional<FileDialogAnswer> HeadlessHost::choose_file(const FileDialogRequest& request) {
    // Every request is recorded, even when no answer is queued and the dialog cancels.
    file_dialogs.push_back(request);
    if (file_answers.empty()) return std::nullopt;
    std::optional<FileDialogAnswer> answer = std::move(file_answers.front());
    file_answers.pop_front();
    return answer;
}

}  // namespace quelix
