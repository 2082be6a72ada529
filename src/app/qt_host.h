// Host on the Qt desktop: message boxes on the main window, the beep, the
// wait cursor, the clipboard, the printer and file dialogs.
#pragma once

#include "core/host.h"

#include <QString>

#include <functional>
#include <memory>

class QPrinter;
class QWidget;

namespace quelix {

class QtHost : public Host {
public:
    void attach(QWidget* main_window, const QString& caption);
    // Places each file dialog once it is up (the main window's placement
    // rules); without it the dialog stays where Qt puts it.
    void set_file_dialog_placement(std::function<void(QWidget&)> place) { place_file_dialog_ = std::move(place); }
    // Where the link's block progress goes; nowhere without it.
    void set_block_progress(std::function<void(uint64_t, uint64_t)> show) { show_progress_ = std::move(show); }

    void beep() override;
    void show_message(std::string_view text) override;
    void set_wait_cursor() override;
    void restore_cursor() override;
    bool wait_cursor_shown() const override { return wait_cursor_; }
    void pump_one_message() override;
    void pump_messages() override;
    void block_progress(uint64_t received, uint64_t announced) override;
    void show_notice(std::string_view text) override;
    bool set_clipboard_text(std::string_view text) override;
    bool set_clipboard_image(const QImage& image) override;
    bool set_clipboard_metafile(std::span<const uint8_t> emf, const QImage& rendering) override;
    PrinterResult open_printer(bool with_dialog) override;
    SetupResult printer_setup() override;
    std::optional<FileDialogAnswer> choose_file(const FileDialogRequest& request) override;

private:
    QWidget* window_ = nullptr;
    QString caption_;
    bool wait_cursor_ = false;
    // The printer and settings the print dialog last returned, kept for the
    // automatic print after a capture and for graphics printing.
    // Printer Setup works on the same printer, so its choice is also the one
    // printed on.
    std::shared_ptr<QPrinter> printer_;
    std::function<void(QWidget&)> place_file_dialog_;
    std::function<void(uint64_t, uint64_t)> show_progress_;

    QPrinter& printer();
};

}  // namespace quelix
