#include "app/main_window.h"

#include "app/about_dialog.h"
#include "app/commands.h"
#include "app/copy_dialog.h"
#include "app/dialog_placement.h"
#include "app/document_names.h"
#include "app/document_view.h"
#include "app/dropped_files.h"
#include "app/graphics_output.h"
#include "app/help.h"
#include "app/interface_dialog.h"
#include "app/interface_summary.h"
#include "app/quick_popup.h"
#include "app/screen_fit.h"
#include "app/setup_dialog.h"
#include "app/transfer_progress.h"
#include "app/version_strings.h"
#include "program/capture.h"
#include "program/display_document.h"
#include "program/document_command.h"
#include "program/document_type.h"
#include "program/text_copy.h"
#include "core/file_names.h"
#include "files/download_document.h"
#include "files/load_document.h"
#include "files/save_document.h"
#include "link/link_control.h"
#include "link/link_trace.h"
#include "display/display_metafile.h"
#include "plot/pen_colours.h"
#include "textview/text_export.h"
#include "textview/text_printer.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDropEvent>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QStatusBar>
#include <QTimer>

#include <cstring>
#include <new>
#include <utility>

namespace quelix {

namespace {

constexpr int kLeft = 100, kTop = 100, kWidth = 650, kHeight = 525;
constexpr int kDocumentCommands[] = {kCmdSave, kCmdCopy, kCmdPrint};
constexpr const char* kMergedPlot = "Merged plot";

std::string model_name(const AnalyserIdentity& identity) {
    return {identity.model_name.data(), strnlen(identity.model_name.data(), identity.model_name.size())};
}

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
    if (const QByteArray geometry = memory_.geometry(); !geometry.isEmpty()) restoreGeometry(geometry);
    fit_to_screen(*this);
    new DialogScreenFit(this);
    status_line_ = new QLabel(statusBar());
    statusBar()->addWidget(status_line_, 1);
    progress_ = new TransferProgress(*statusBar(), [this] { return state_.link.link_wait != 0; });
    progress_->hide_while_shown(status_line_);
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
    state_.link.trace = trace_from_environment("quelix");
    LinkContext link{state_.link, state_.settings, host_};
    prepare_link_library(link);
    show_status(not_connected_status(state_.settings));
}

// Settings are saved first, before anything else is torn down; then the
// document goes and the link is shut down quietly. The widgets that draw
// from the state go before it does.
MainWindow::~MainWindow() {
    memory_.set_geometry(saveGeometry());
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
// whose item is greyed does nothing. The first shortcut is the one the menu
// shows; the others are the desktop's usual keys for the same command.
void MainWindow::build_menu() {
    const auto add = [this](QMenu* menu, int command, const char* text, const QList<QKeySequence>& shortcuts) {
        QAction* a = menu ? menu->addAction(QString::fromLatin1(text))
                          : menuBar()->addAction(QString::fromLatin1(text));
        if (!shortcuts.isEmpty()) {
            a->setShortcuts(shortcuts);
            a->setShortcutContext(Qt::ApplicationShortcut);
            addAction(a);  // menu-bar commands keep their accelerator
        }
        connect(a, &QAction::triggered, this, [this, command] { run_command(command); });
        actions_[command] = a;
    };
    const auto keys = [](std::initializer_list<const char*> texts) {
        QList<QKeySequence> list;
        for (const char* text : texts) list << QKeySequence(QString::fromLatin1(text));
        return list;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    add(file, kCmdLoad, "&Load", keys({"Ctrl+L", "Ctrl+O"}));
    recent_menu_ = file->addMenu(QStringLiteral("Recent &Files"));
    connect(recent_menu_, &QMenu::aboutToShow, this, &MainWindow::fill_recent_files_menu);
    add(file, kCmdSave, "&Save", keys({"Ctrl+S"}));
    add(file, kCmdDownload, "&Download...", {});
    file->addSeparator();
    add(file, kCmdCopy, "&Copy to Clipboard", {});
    file->addSeparator();
    add(file, kCmdPrinterSetup, "P&rinter Setup...", {});
    add(file, kCmdPrint, "&Print", keys({"Ctrl+P"}));
    file->addSeparator();
    add(file, kCmdExit, "E&xit", keys({"Ctrl+Q"}));
    add(nullptr, kCmdSetup, "&Setup", {});
    add(nullptr, kCmdInterface, "&Interface", {});
    add(nullptr, kCmdCapture, "&Capture", keys({"Ctrl+C"}));
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    add(help, kCmdAbout, "&About...", {});
    add(help, kCmdHelp, "&Help...", keys({"F1"}));
    fill_recent_files_menu();
}

// Newest first, numbered for the keyboard; the full name shows as a tip.
void MainWindow::fill_recent_files_menu() {
    recent_menu_->clear();
    const QStringList files = memory_.recent_files();
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString& path = files.at(i);
        QAction* a = recent_menu_->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(path).fileName()));
        a->setToolTip(path);
        a->setStatusTip(path);
        connect(a, &QAction::triggered, this, [this, path] { load_recent_file(path); });
    }
    recent_menu_->setToolTipsVisible(true);
    recent_menu_->setEnabled(!files.isEmpty());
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

void MainWindow::run_command(int command) {
    run_guarded([this, command] { dispatch_command(command); });
}

// A command that runs out of memory where nothing more particular was said
// ends with a message; the program goes on.
void MainWindow::run_guarded(const std::function<void()>& command) {
    if (state_.busy) return;
    try {
        command();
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
    case kCmdHelp: run_help(); break;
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

// The window keeps showing what it shows while the command runs.
void MainWindow::begin_busy() {
    view_->hold_picture();
    state_.busy = 1;
}

bool MainWindow::plot_shown_takes_traces() const {
    return state_.settings.multiple_hpgl_traces != 0 && state_.document_type == kCapturePlot &&
           state_.document.present();
}

// A cancelled or failed Load leaves the shown document as it was.
void MainWindow::run_load() {
    const bool plot_was_shown = plot_shown_takes_traces();
    begin_busy();
    std::string no_name, loaded_from;
    const int32_t length = load_document(state_, no_name, &loaded_from);
    finish_document_command(length);
    if (length > 0) note_loaded_file(loaded_from, plot_was_shown);
}

// A cancelled Download keeps the shown document as the type it was shown
// as, even when Setup has chosen another capture type since.
void MainWindow::run_download() {
    const bool plot_was_shown = plot_shown_takes_traces();
    begin_busy();
    bool cancelled = false;
    std::string written_to;
    progress_->begin();
    const int32_t length = download_document(state_, &cancelled, &written_to);
    progress_->end();
    if (cancelled) {
        state_.busy = 0;
        view_->refresh();
        return;
    }
    finish_document_command(length);
    note_capture(length, plot_was_shown);
    if (!written_to.empty()) note_saved_file(written_to);
}

bool MainWindow::run_save() {
    if (!state_.document.present()) return false;
    const std::optional<std::string> path = save_document(state_);
    view_->viewport()->update();
    if (path) note_saved_file(*path);
    return path.has_value();
}

// A name no longer found goes from the list, after Load has said so.
void MainWindow::load_recent_file(const QString& path) {
    run_guarded([this, path] {
        close_popup();
        const bool plot_was_shown = plot_shown_takes_traces();
        begin_busy();
        const int32_t length = load_document_from(state_, path.toStdString());
        finish_document_command(length);
        if (length > 0) note_loaded_file(path.toStdString(), plot_was_shown);
        else if (!QFileInfo::exists(path)) memory_.remove_recent_file(path);
    });
}

// The name is taken before the load runs, so paints during its messages
// cannot start it again. The common ending also makes the loaded file the
// shown document's type, so a text file is painted as text.
void MainWindow::load_startup_file() {
    if (state_.busy || startup_file_.empty()) return;
    std::string name = std::exchange(startup_file_, std::string());
    begin_busy();
    std::string loaded_from;
    const int32_t length = load_document(state_, name, &loaded_from);
    finish_document_command(length);
    if (length > 0) note_loaded_file(loaded_from, false);
}

// A popup choice places the dialog at its click point (the window below is
// repainted where the dialog was); otherwise it is centred over the window.
// Either way it stays on the screen.
void MainWindow::place_file_dialog(QWidget& dialog) {
    if (const auto place = take_placement()) dialog.move(*place);
    else centre_over_main_window(dialog, *view_);
    fit_to_screen(dialog);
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
    InterfaceDialog dialog(state_.settings, host_, this);
    if (dialog.exec() == QDialog::Accepted)
        show_status(captured_once_ ? "Interface: " + interface_summary(state_.settings)
                                   : not_connected_status(state_.settings));
    LinkContext link{state_.link, state_.settings, host_};
    apply_interface_change(link, before);
    update();
}

void MainWindow::run_help() {
    const std::optional<std::string> problem =
        open_help(QCoreApplication::applicationDirPath().toStdString(),
                  [](const QUrl& url) { return QDesktopServices::openUrl(url); });
    if (problem) report_failure(host_, *problem);
}

void MainWindow::run_print() {
    begin_busy();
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

// A failed capture prints nothing and leaves the shown document as it was.
void MainWindow::run_capture() {
    const bool plot_was_shown = plot_shown_takes_traces();
    begin_busy();
    progress_->begin();
    const int32_t length = capture(state_);
    progress_->end();
    if (length > 0) {
        adopt_new_document(state_);
        if (state_.settings.auto_print) print_document(false);
    }
    finish_document_command(length);
    note_capture(length, plot_was_shown);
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
void MainWindow::finish_document_command(int32_t length) {
    if (end_document_command(state_, length)) enable_document_commands();
    else disable_document_commands();
    update_scroll_ranges(state_.display, state_.settings.fit_to_window != 0);
    view_->refresh();
}

void MainWindow::show_document(std::string name, bool unsaved) {
    document_name_ = std::move(name);
    unsaved_ = unsaved;
    setWindowTitle(window_title_for(document_name_));
}

void MainWindow::show_status(const std::string& text) { status_line_->setText(QString::fromStdString(text)); }

// A file loaded is the document, unless it joined the plot shown: that
// merged plot is in no file yet.
void MainWindow::note_loaded_file(const std::string& path, bool plot_was_shown) {
    memory_.add_recent_file(QString::fromStdString(path));
    const std::string title = file_title_of(path);
    if (plot_was_shown && state_.document_type == kCapturePlot) {
        show_document(kMergedPlot, true);
        show_status("Merged " + title + " into the plot");
    } else {
        show_document(title, false);
        show_status("Loaded " + title);
    }
}

void MainWindow::note_saved_file(const std::string& path) {
    memory_.add_recent_file(QString::fromStdString(path));
    const std::string title = file_title_of(path);
    show_document(title, false);
    show_status("Saved " + title);
}

// A failed capture changes nothing but the status line, which then says
// which link it tried.
void MainWindow::note_capture(int32_t length, bool plot_was_shown) {
    if (length <= 0) {
        show_status("Capture failed \u2014 Interface: " + interface_summary(state_.settings));
        return;
    }
    captured_once_ = true;
    const uint16_t type = state_.document_type;
    const std::string model = model_name(state_.identity);
    const bool merged = plot_was_shown && type == kCapturePlot;
    show_document(merged ? kMergedPlot : captured_document_name(type, model), true);
    show_status(captured_status(type, model) + (merged ? ", merged into the plot" : ""));
}

// Save, Discard or Cancel. While another command runs the document cannot
// be saved, so only Discard and Cancel are offered.
bool MainWindow::may_discard_document() {
    if (!unsaved_ || !state_.document.present()) return true;
    QMessageBox::StandardButtons buttons = QMessageBox::Discard | QMessageBox::Cancel;
    if (!state_.busy) buttons |= QMessageBox::Save;
    QMessageBox box(QMessageBox::Question, window_title(), QStringLiteral("Save changes?"), buttons, this);
    box.setInformativeText(QString::fromStdString(document_name_ + " has not been saved."));
    box.setDefaultButton(state_.busy ? QMessageBox::Cancel : QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save: return run_save();
    case QMessageBox::Discard: return true;
    default: return false;
    }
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
    popup_->popup(global_position);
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

// A close request while the link waits only aborts the wait; otherwise a
// capture never saved is offered for saving first.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (state_.link.link_wait) {
        state_.link.abort_request = 1;
        event->ignore();
        return;
    }
    if (!may_discard_document()) {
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
    run_guarded([this, &files] {
        close_popup();
        for (const std::filesystem::path& file : files) {
            const bool plot_was_shown = plot_shown_takes_traces();
            begin_busy();
            const int32_t length = load_document_from(state_, file);
            finish_document_command(length);
            if (length <= 0) return;
            note_loaded_file(file.string(), plot_was_shown);
        }
    });
}

void MainWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && state_.settings.click_to_capture) {
        run_command(kCmdCapture);
        return;
    }
    QMainWindow::mouseReleaseEvent(event);
}

}  // namespace quelix
