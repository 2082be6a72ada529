// The seam through which every part reaches the desktop: sound, message
// boxes, cursor, event pumping, the clipboard, the printer and file dialogs. The desktop program implements it with Qt;
// tests and the command-line tool use HeadlessHost.
#pragma once

#include "core/file_dialog.h"
#include "core/print_target.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

class QImage;

namespace quelix {

class Host {
public:
    virtual ~Host() = default;

    virtual void beep() = 0;
    // A modal message with the program's title as caption and one OK button.
    virtual void show_message(std::string_view text) = 0;
    virtual void set_wait_cursor() = 0;
    virtual void restore_cursor() = 0;
    virtual bool wait_cursor_shown() const = 0;
    // Handle at most one pending event; link waits call it once per pass.
    virtual void pump_one_message() = 0;
    virtual void pump_messages() = 0;
    // A block reply is arriving: `received` of its `announced` data bytes
    // are in. Only the command-line tool shows it.
    virtual void block_progress(uint64_t /*received*/, uint64_t /*announced*/) {}

    // The user asked to stop work that runs outside a link wait (encoding,
    // writing): the command-line tool's Ctrl+C. The window has no such stop.
    virtual bool stop_requested() const { return false; }
    // Whether the run has failed already, so that no file the user named may
    // be replaced any more: for the command-line tool every message is a
    // failure; the window goes on writing after one.
    virtual bool run_failed() const { return false; }

    // Plain text onto the clipboard; false when the clipboard cannot be had.
    virtual bool set_clipboard_text(std::string_view text) = 0;
    // A picture other programs can paste; false when the clipboard cannot be had.
    virtual bool set_clipboard_image(const QImage& image) = 0;
    // Enhanced-metafile bytes, with a rendering of them for programs that
    // take only plain images.
    virtual bool set_clipboard_metafile(std::span<const uint8_t> emf, const QImage& rendering) = 0;

    // The printer for one job, portrait: with the print dialog (cancelled
    // when the user says so) or the one last chosen, else the default
    // printer. The host keeps the chosen printer and its settings.
    virtual PrinterResult open_printer(bool with_dialog) = 0;
    // The Printer Setup dialog; its choice is kept for the next one.
    enum class SetupResult { confirmed, cancelled, failed };
    virtual SetupResult printer_setup() = 0;

    // A modal file dialog on the main window; nothing when it is cancelled.
    // The desktop's save dialog asks before an existing file is replaced;
    // open dialogs take only existing files.
    virtual std::optional<FileDialogAnswer> choose_file(const FileDialogRequest& request) = 0;
};

// The one failure form: restore the cursor, beep, show the fixed text.
void report_failure(Host& host, std::string_view text);

}  // namespace quelix
