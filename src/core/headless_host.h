// Host without a desktop: records every beep and message for tests and, for
// the command-line tool, prints messages to stderr one line per line.
#pragma once

#include "core/host.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quelix {

class HeadlessHost : public Host {
public:
    explicit HeadlessHost(bool echo_to_stderr = false) : echo_(echo_to_stderr) {}

    void beep() override;
    void show_message(std::string_view text) override;
    void show_notice(std::string_view text) override;
    void set_wait_cursor() override { wait_cursor_ = true; }
    void restore_cursor() override { wait_cursor_ = false; }
    bool wait_cursor_shown() const override { return wait_cursor_; }
    void pump_one_message() override;
    void pump_messages() override;
    bool set_clipboard_text(std::string_view text) override;
    bool set_clipboard_image(const QImage& image) override;
    bool set_clipboard_metafile(std::span<const uint8_t> emf, const QImage& rendering) override;
    PrinterResult open_printer(bool with_dialog) override;
    SetupResult printer_setup() override;
    std::optional<FileDialogAnswer> choose_file(const FileDialogRequest& request) override;

    // Runs on every pump: how a test or the CLI's signal flag reaches a wait.
    std::function<void()> on_pump;

    int beeps = 0;
    std::vector<std::string> messages;
    std::vector<std::string> notices;
    int pumps = 0;
    // What went onto the clipboard; a test clears the flag to make it busy.
    bool clipboard_available = true;
    std::vector<std::string> clipboard_texts;
    // Pictures put on the clipboard: size in pixels, and the metafile bytes
    // (empty for a plain image).
    struct ClipboardPicture {
        int width = 0, height = 0;
        std::vector<uint8_t> emf;
    };
    std::vector<ClipboardPicture> clipboard_pictures;
    // File dialogs take the scripted answers in order (nothing queued, or a
    // queued nothing, is a cancel) and are recorded.
    std::deque<std::optional<FileDialogAnswer>> file_answers;
    std::vector<FileDialogRequest> file_dialogs;

    // The printer is a PDF writer: no path means no printer.
    struct PdfPrinter {
        std::filesystem::path path;
        double width_inches = 8.5;
        double height_inches = 11.0;
        int dpi = 600;
        bool dialog_cancels = false;
    };
    PdfPrinter printer;
    int print_dialogs = 0;
    std::vector<std::string> print_jobs;  // names of the jobs started
    SetupResult printer_setup_answer = SetupResult::confirmed;
    int printer_setups = 0;

private:
    bool echo_;
    bool wait_cursor_ = false;
};

}  // namespace quelix
