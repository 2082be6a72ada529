#include "app/main_window.h"

#include "app/about_dialog.h"
#include "app/commands.h"
#include "app/copy_dialog.h"
#include "app/dialog_placement.h"
#include "app/document_view.h"
#include "app/dropped_files.h"
#include "app/graphics_output.h"
#include "app/help.h"
#include "app/interface_dialog.h"
#include "app/quick_popup.h"
#include "app/setup_dialog.h"
#include "app/transfer_progress.h"
#include "app/version_strings.h"
#include "program/capture.h"
#include "program/display_document.h"
#include "program/document_command.h"
#include "program/document_type.h"
#include "program/text_copy.h"
#include "files/download_document.h"
#include "files/load_document.h"
#include "files/save_document.h"
#include "link/link_control.h"
#include "display/display_metafile.h"
#include "plot/pen_colours.h"
#include "textview/text_export.h"
#include "textview/text_printer.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTimer>

#include <new>
#include <utility>

namespace quelix {

namespace {

constexpr int kLeft = 100, kTop = 100, kWidth = 650, kHeight = 525;
constexpr int kDocumentCommands[] = {kCmdSave, kCmdCopy, kCmdPrint};

}  // namespace

MainWindow::MainWindow(std::filesystem::path settings_path, std::string startup_file, Host* host,
                       const DriverLibraryOptions& drivers)
    : own_host_(host ? nullptr : std::make_unique<QtHost>()),
      host_(host ? *host : *own_host_),
      settings_path_(std::move(settings_path)),
      startup_file_(std::move(startup_file)) {
    setWindowTitle(window_title());
    setWindowIcon(QIcon(QStringLiteral(":/quelix.svg")));
    setGeometry(kLeft, kTop, kWidth, kHeight);
    progress_ = new TransferProgress(*statusBar(), [this] { return state_.link.link_wait != 0; });
    if (own_host_) {
        own_host_->attach(this, window_title());
        own_host_->set_file_dialog_placement([this](QWidget& dialog) { place_file_dialog(dialog); });
        own_host_->set_block_progress(
            [this](uint64_t received, uint64_t announced) { progress_->block(received, announced); });
    }
    setAcceptDrops(true);
    build_menu();
    disable_document_commands();
    load_program_settings(state_, settings_path_);
    reset_display_view(state_.display);
    view_ = new DocumentView(state_, this);
    setCentralWidget(view_);
    // Loading from inside a paint would open message boxes there; the load
    // runs just after it instead.
    view_->after_paint = [this] {
        if (!startup_file_.empty()) QTimer::singleShot(0, this, &MainWindow::load_startup_file);
    };
    apply_colour_scheme(state_.plot.pen_colours, state_.settings.colour_scheme);
    apply_driver_library_options(state_.link, drivers);
    LinkContext link{state_.link, state_.settings, host_};
    prepare_link_library(link);
}

// Settings are saved first, before anything else is torn down; then the
// document goes and the link is shut down quietly. The widgets that draw
// from the state go before it does.
MainWindow::~MainWindow() {
    delete popup_;
    state_.text_view.attach(nullptr, kStartCharacterWidth, kStartLineHeight);
    delete view_;
    view_ = nullptr;
    save_settings(state_.settings, settings_path_);
    save_adapter_settings(state_.settings, settings_path_);
    delete_display_metafile(state_.display);
    state_.document.release();
    state_.document_type = 0;
    LinkContext link{state_.link, state_.settings, host_};
    shut_down_link(link);
}

// Character accelerators: Ctrl+C captures, it does not copy; an accelerator
// whose item is greyed does nothing.
void MainWindow::build_menu() {
    const auto add = [this](QMenu* menu, int command, const char* text, const char* shortcut) {
        QAction* a = menu ? menu->addAction(QString::fromLatin1(text))
                          : menuBar()->addAction(QString::fromLatin1(text));
        if (shortcut) {
            a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
            a->setShortcutContext(Qt::ApplicationShortcut);
            addAction(a);  // menu-bar commands keep their accelerator
        }
        connect(a, &QAction::triggered, this, [this, command] { run_command(command); });
        actions_[command] = a;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    add(file, kCmdLoad, "&Load", "Ctrl+L");
    add(file, kCmdSave, "&Save", "Ctrl+S");
    add(file, kCmdDownload, "&Download...", nullptr);
    file->addSeparator();
    add(file, kCmdCopy, "&Copy to Clipboard", nullptr);
    file->addSeparator();
    add(file, kCmdPrinterSetup, "P&rinter Setup...", nullptr);
    add(file, kCmdPrint, "&Print", "Ctrl+P");
    file->addSeparator();
    add(file, kCmdExit, "E&xit", nullptr);
    add(nullptr, kCmdSetup, "&Setup", nullptr);
    add(nullptr, kCmdInterface, "&Interface", nullptr);
    add(nullptr, kCmdCapture, "&Capture", "Ctrl+C");
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    add(help, kCmdAbout, "&About...", nullptr);
    add(help, kCmdHelp, "&Help...", nullptr);
}

QAction* MainWindow::action(int command) const {
    const auto it = actions_.find(command);
    return it == actions_.end() ? nullptr : it->second;
}

void MainWindow::enable_document_commands() {
    for (int c : kDocumentCommands) actions_[c]->setEnabled(true);
    state_.document_present = 1;
}

void MainWindow::disable_document_commands() {
    for (int c : kDocumentCommands) actions_[c]->setEnabled(false);
    state_.document_present = 0;
}

// A command that runs out of memory where nothing more particular was said
// ends with a message; the program goes on.
void MainWindow::run_command(int command) {
    if (state_.busy) return;
    try {
        dispatch_command(command);
    } catch (const std::bad_alloc&) {
        report_failure(host_, "Out of memory");
        state_.busy = 0;
        if (!state_.document.present()) disable_document_commands();
        view_->refresh();
    }
}

void MainWindow::dispatch_command(int command) {
    switch (command) {
    case kCmdLoad: close_popup(); run_load(); break;
    case kCmdSave: close_popup(); run_save(); break;
    case kCmdDownload: run_download(); break;
    case kCmdExit: close(); break;
    case kCmdSetup: close_popup(); run_setup(); break;
    case kCmdInterface: close_popup(); run_interface(); break;
    case kCmdAbout: run_about(); break;
    case kCmdHelp: open_help(QCoreApplication::applicationDirPath().toStdString()); break;
    case kCmdPrint: close_popup(); run_print(); break;
    case kCmdPrinterSetup:
        printer_setup(state_);
        view_->viewport()->update();
        break;
    case kCmdCopy: close_popup(); run_copy(); break;
    case kCmdCapture: close_popup(); run_capture(); break;
    default: break;
    }
}

// The Load dialog discards the shown document first, so a cancelled dialog
// leaves none.
void MainWindow::run_load() {
    state_.busy = 1;
    std::string no_name;
    const int32_t length = load_document(state_, no_name);
    finish_document_command(DocumentCommand::kLoad, length);
}

// A cancelled Download keeps the shown document as the type it was shown
// as, even when Setup has chosen another capture type since.
void MainWindow::run_download() {
    state_.busy = 1;
    bool cancelled = false;
    progress_->begin();
    const int32_t length = download_document(state_, &cancelled);
    progress_->end();
    if (cancelled && length > 0) {
        state_.busy = 0;
        view_->refresh();
        return;
    }
    finish_document_command(DocumentCommand::kDownload, length);
}

void MainWindow::run_save() {
    if (!state_.document.present()) return;
    save_document(state_);
    view_->viewport()->update();
}

// The name is taken before the load runs, so paints during its messages
// cannot start it again. The common ending also makes the loaded file the
// shown document's type, so a text file is painted as text.
void MainWindow::load_startup_file() {
    if (state_.busy || startup_file_.empty()) return;
    std::string name = std::exchange(startup_file_, std::string());
    const int32_t length = load_document(state_, name);
    finish_document_command(DocumentCommand::kLoad, length);
}

// A popup choice places the dialog at its click point (the window below is
// repainted where the dialog was); otherwise it is centred over the window.
void MainWindow::place_file_dialog(QWidget& dialog) {
    if (const auto place = take_placement()) {
        dialog.move(*place);
        update();
        return;
    }
    centre_over_main_window(dialog, *view_);
    update();
}

void MainWindow::run_setup() {
    SetupDialog dialog(state_.settings, host_, this);
    if (const auto place = take_placement()) dialog.move(*place);
    dialog.exec();
    if (dialog.changes().scheme_changed)
        apply_colour_scheme(state_.plot.pen_colours, state_.settings.colour_scheme);
    // Merged traces start again from the first trace pen.
    if (dialog.changes().multiple_traces_off) state_.trace_pen_counter = 0;
    update_scroll_ranges(state_.display, state_.settings.fit_to_window != 0);
    view_->refresh();
}

void MainWindow::run_interface() {
    const Settings before = state_.settings;
    InterfaceDialog dialog(state_.settings, this);
    dialog.exec();
    LinkContext link{state_.link, state_.settings, host_};
    apply_interface_change(link, before);
    update();
}

void MainWindow::run_print() {
    state_.busy = 1;
    print_document(true);
    state_.busy = 0;
    view_->viewport()->update();
}

// Text documents print through the text view, the others as graphics.
void MainWindow::print_document(bool with_dialog) {
    if (is_text_document(shown_document_type(state_))) print(text_context(state_), with_dialog);
    else print_graphics(state_, with_dialog);
}

// The document is drawn again as what it is: the capture type may have been
// changed in Setup since it arrived.
void MainWindow::redisplay_document() {
    const uint16_t chosen_type = state_.settings.capture_type;
    state_.settings.capture_type = state_.document_type;
    display_document(state_);
    state_.settings.capture_type = chosen_type;
}

// A failed capture prints nothing: there is no document to print.
void MainWindow::run_capture() {
    state_.busy = 1;
    progress_->begin();
    const int32_t length = capture(state_);
    progress_->end();
    if (length > 0) {
        adopt_new_document(state_);
        if (state_.settings.auto_print) print_document(false);
    }
    finish_document_command(DocumentCommand::kCapture, length);
}

void MainWindow::run_copy() {
    if (is_text_document(shown_document_type(state_))) {
        CopyDialog dialog("quelixclipboard", kCopyTextChoice, kCopyExcelChoice,
                          text_copy_initial_choice(state_.settings.text_copy_format), this);
        if (const auto place = take_placement()) dialog.move(*place);
        if (dialog.exec() == QDialog::Accepted)
            accept_text_copy(state_, static_cast<uint16_t>(dialog.checked()));
    } else {
        const int start = state_.settings.graphics_copy_format == kCopyBitmapChoice.number
                              ? kCopyBitmapChoice.number
                              : kCopyMetafileChoice.number;
        CopyDialog dialog("quelixclipboard1", kCopyBitmapChoice, kCopyMetafileChoice, start, this);
        if (const auto place = take_placement()) dialog.move(*place);
        if (dialog.exec() == QDialog::Accepted) {
            const int checked = dialog.checked();
            if (checked == kCopyBitmapChoice.number) {
                state_.settings.graphics_copy_format = static_cast<uint16_t>(checked);
                copy_as_bitmap(state_);
            } else if (checked == kCopyMetafileChoice.number) {
                state_.settings.graphics_copy_format = static_cast<uint16_t>(checked);
                copy_as_metafile(state_);
            }
        }
        redisplay_document();
    }
    view_->refresh();
}

// The shared ending decides; the menu follows the document-present flag.
void MainWindow::finish_document_command(DocumentCommand command, int32_t length) {
    if (end_document_command(state_, command, length)) enable_document_commands();
    else disable_document_commands();
    update_scroll_ranges(state_.display, state_.settings.fit_to_window != 0);
    view_->refresh();
}


void MainWindow::run_about() {
    AboutDialog dialog(this);
    dialog.exec();
}

bool MainWindow::popup_open() const { return popup_ && popup_->isVisible(); }

void MainWindow::toggle_popup(QPoint global_position) {
    if (popup_open()) {
        close_popup();
        return;
    }
    popup_ = new QuickPopup(this, state_.document_present != 0, [this](int command, QPoint place) {
        placement_ = place;
        run_command(command);
    });
    popup_->move(global_position);
    popup_->show();
}

void MainWindow::close_popup() {
    if (popup_) popup_->close();
    popup_ = nullptr;
}

std::optional<QPoint> MainWindow::take_placement() {
    auto place = placement_;
    placement_.reset();
    return place;
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    if (state_.link.link_wait && event->key() == Qt::Key_Escape) {
        state_.link.abort_request = 1;
        return;
    }
    if (!state_.link.link_wait && state_.settings.click_to_capture &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        run_command(kCmdCapture);
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A close request while the link waits only aborts the wait.
    if (state_.link.link_wait) {
        state_.link.abort_request = 1;
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton && !host_.wait_cursor_shown())
        toggle_popup(event->globalPosition().toPoint());
    QMainWindow::mousePressEvent(event);
}

// A drag is taken when its files could be loaded now.
bool MainWindow::takes_dropped_files(std::size_t count) const {
    return !state_.busy && accepts_dropped_files(count, state_.settings.multiple_hpgl_traces != 0);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (takes_dropped_files(dropped_files(*event->mimeData()).size())) event->acceptProposedAction();
}

// Loaded once the drop has finished, so the drag source is not kept
// waiting behind message boxes.
void MainWindow::dropEvent(QDropEvent* event) {
    auto files = dropped_files(*event->mimeData());
    if (!takes_dropped_files(files.size())) return;
    event->acceptProposedAction();
    QTimer::singleShot(0, this, [this, files = std::move(files)] { load_dropped_files(files); });
}

// Each file as Load with its name; with multiple traces on, every plot
// after the first joins the one shown. The first file that does not load
// ends it, with its message.
void MainWindow::load_dropped_files(const std::vector<std::filesystem::path>& files) {
    if (state_.busy) return;
    close_popup();
    for (const std::filesystem::path& file : files) {
        state_.busy = 1;
        const int32_t length = load_document_from(state_, file);
        finish_document_command(DocumentCommand::kLoad, length);
        if (length <= 0) return;
    }
}

void MainWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && state_.settings.click_to_capture) {
        run_command(kCmdCapture);
        return;
    }
    QMainWindow::mouseReleaseEvent(event);
}

}  // namespace quelix
