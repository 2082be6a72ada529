#include "cli/document_commands.h"

#include "cli/cli.h"
#include "cli/cli_host.h"
#include "cli/interrupt.h"
#include "program/display_document.h"
#include "cli/overrides.h"
#include "program/document_command.h"
#include "program/program_state.h"
#include "files/download_document.h"
#include "files/load_document.h"
#include "files/save_codes.h"
#include "files/save_document.h"
#include "link/link_control.h"
#include "plot/pen_colours.h"

#include <cstdio>
#include <new>
#include <string_view>

namespace quelix {
namespace {

// One run of the tool: the program state as the desktop program starts it,
// with the overrides of the command line applied.
struct CliRun {
    explicit CliRun(const CommandContext& c) : context(c) {
        load_program_settings(state, context.settings_path);
        override_error = apply_overrides(context.parser, state.settings);
        // As the desktop does at start and after the Setup dialog.
        apply_colour_scheme(state.plot.pen_colours, state.settings.colour_scheme);
        link_kind_for_protocol(state.settings.protocol, state.link.link_kind);
        apply_driver_library_options(state.link, context.libraries);
    }

    // --save-settings stores the settings as the run leaves them, as the
    // desktop program does at exit.
    void save_settings_if_asked(const Settings& settings) const {
        if (!context.parser.isSet("save-settings")) return;
        save_settings(settings, context.settings_path);
        save_adapter_settings(settings, context.settings_path);
    }

    const CommandContext& context;
    CliHost host;
    ProgramState state{host};
    std::string override_error;
};

bool loads_as_plot(const std::filesystem::path& path) { return load_type_for(path.string()) == kCapturePlot; }

// Loads `path` as Load does; true when it gave a document. A load that
// fails without a message of its own (an empty file) still says so.
bool load_into(ProgramState& state, CliHost& host, const std::filesystem::path& path,
               DrawLoaded draw = DrawLoaded::now) {
    const std::size_t messages = host.messages.size();
    state.busy = 1;
    const int32_t result = load_document_from(state, path, draw);
    if (end_document_command(state, DocumentCommand::kLoad, result) != 0) return true;
    if (host.messages.size() == messages) std::fprintf(stderr, "quelix-cli: no document in %s\n", path.c_str());
    return false;
}

// Successive runs get successive pens: the counter continues after the last
// trace pen the shown plot already uses.
void continue_trace_pens(ProgramState& state) {
    const std::span<const uint8_t> bytes = state.document.bytes();
    const std::string_view plot(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    uint16_t counter = 0;
    uint16_t after_last_used = 0;
    do {
        if (plot.find(next_trace_pen(counter)) != std::string_view::npos) after_last_used = counter;
    } while (counter != 0);  // the counter wraps after the last pen
    state.trace_pen_counter = after_last_used;
}

constexpr std::string_view kOutOfMemory = "Out of memory";

// Runs one command. Any message it showed means it failed, whatever it
// wrote; running out of memory where nothing more particular was said is
// reported here.
template <typename Command>
int run_reporting(CliRun& run, Command command) {
    int status = kExitFailed;
    try {
        status = command();
    } catch (const std::bad_alloc&) {
        report_failure(run.host, kOutOfMemory);
    }
    return status == kExitOk && !run.host.messages.empty() ? kExitFailed : status;
}

int capture_into(CliRun& run, const CommandContext& context, const std::filesystem::path& output) {
    ProgramState& state = run.state;
    if (!run.override_error.empty()) return usage_error(run.override_error);
    const bool merge = context.parser.isSet("merge");
    if (merge && !loads_as_plot(output)) return usage_error("--merge needs a plot file (.hgl) to write");

    const uint16_t multiple_traces = state.settings.multiple_hpgl_traces;
    if (merge && std::filesystem::exists(output)) {
        // The plot already in FILE is shown first; the capture merges into it.
        const Settings chosen = state.settings;
        if (!load_into(state, run.host, output)) return kExitFailed;
        state.settings = chosen;
        continue_trace_pens(state);
    }
    if (merge) state.settings.multiple_hpgl_traces = 1;

    LinkContext link{state.link, state.settings, state.host};
    prepare_link_library(link);
    install_interrupt_handler();
    forward_interrupts(run.host, state.link);

    state.busy = 1;
    bool written = false;
    const std::size_t messages = run.host.messages.size();
    const int32_t result = download_document_to(state, output, &written, DrawLoaded::by_caller);
    end_document_command(state, DocumentCommand::kDownload, result);
    shut_down_link(link);

    state.settings.multiple_hpgl_traces = multiple_traces;
    run.save_settings_if_asked(state.settings);
    if (result > 0 && written) return kExitOk;
    // Every failure names its cause; should one ever not, the run still says it failed.
    if (run.host.messages.size() == messages) std::fprintf(stderr, "quelix-cli: capture failed\n");
    return kExitFailed;
}

int convert_files(CliRun& run, const CommandContext& context, const std::vector<std::filesystem::path>& files) {
    ProgramState& state = run.state;
    if (!run.override_error.empty()) return usage_error(run.override_error);
    const bool merge = context.parser.isSet("merge");
    const std::span<const std::filesystem::path> inputs(files.data(), files.size() - 1);
    if (merge)
        for (const std::filesystem::path& in : inputs)
            if (!loads_as_plot(in)) return usage_error("--merge takes plot files (.hgl): " + in.string());

    const uint16_t multiple_traces = state.settings.multiple_hpgl_traces;
    state.settings.multiple_hpgl_traces = merge ? 1 : 0;
    // One document is drawn only when the output is made from its drawing:
    // a bitmap written as BMP, PNG or JPEG is converted from its own bytes.
    const DrawLoaded draw = merge ? DrawLoaded::now : DrawLoaded::by_caller;
    for (const std::filesystem::path& in : inputs)
        if (!load_into(state, run.host, in, draw)) return kExitFailed;
    const uint16_t code = save_code_for(files.back().string());
    if (draw == DrawLoaded::by_caller && save_draws_document(state, code)) display_document(state);
    const int saved = save_document_to(state, files.back());

    state.settings.multiple_hpgl_traces = multiple_traces;
    run.save_settings_if_asked(state.settings);
    return saved != 0 ? kExitOk : kExitFailed;
}

}  // namespace

int run_capture(const CommandContext& context, const std::filesystem::path& output) {
    CliRun run(context);
    return run_reporting(run, [&] { return capture_into(run, context, output); });
}

int run_convert(const CommandContext& context, const std::vector<std::filesystem::path>& files) {
    CliRun run(context);
    return run_reporting(run, [&] { return convert_files(run, context, files); });
}

}  // namespace quelix
