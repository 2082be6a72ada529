#include "cli/document_commands.h"

#include "cli/cli.h"
#include "cli/interrupt.h"
#include "cli/overrides.h"
#include "core/document_command.h"
#include "core/headless_host.h"
#include "core/program_state.h"
#include "files/download_document.h"
#include "files/load_document.h"
#include "files/save_document.h"
#include "link/link_control.h"
#include "plot/pen_colours.h"

#include <cstdio>

namespace quelix {
namespace {

// One run of the tool: the program state as the desktop program starts it,
// with messages going to stderr.
struct CliRun {
    explicit CliRun(const std::filesystem::path& path) : settings_path(path) {
        load_program_settings(state, settings_path);
    }

    LinkContext link() { return {state.link, state.settings, state.host}; }

    std::filesystem::path settings_path;
    HeadlessHost host{true};
    ProgramState state{host};
};

// Loads `path` as Load does; true when it gave a document.
bool load_into(ProgramState& state, const std::filesystem::path& path) {
    state.busy = 1;
    const int32_t result = load_document_from(state, path);
    return end_document_command(state, DocumentCommand::kLoad, result) != 0;
}

// Successive runs get successive pens: the counter starts after the last
// trace pen the shown plot already uses.
void continue_trace_pens(ProgramState& state) {
    const std::span<const uint8_t> bytes = state.document.bytes();
    const std::string_view plot(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    uint16_t counter = 0;
    uint16_t next = 0;
    do {
        const uint16_t index = counter;
        const std::string_view pen = next_trace_pen(counter);
        if (plot.find(pen) != std::string_view::npos) next = counter;
        if (counter < index) break;  // wrapped: every pen looked at
    } while (true);
    state.trace_pen_counter = next;
}

}  // namespace

int run_capture(const QCommandLineParser& parser, const std::filesystem::path& settings_path,
                const std::filesystem::path& output) {
    CliRun run(settings_path);
    ProgramState& state = run.state;
    if (const std::string error = apply_overrides(parser, state.settings); !error.empty()) {
        std::fprintf(stderr, "quelix-cli: %s\n", error.c_str());
        return kExitUsage;
    }
    const Settings chosen = state.settings;
    if (parser.isSet("merge") && std::filesystem::exists(output)) {
        // The plot already in FILE is shown first; the capture merges into it.
        if (!load_into(state, output)) return kExitFailed;
        state.settings = chosen;
        state.settings.multiple_hpgl_traces = 1;
        continue_trace_pens(state);
    }

    link_kind_for_protocol(state.settings.protocol, state.link.link_kind);
    LinkContext link = run.link();
    prepare_link_library(link);
    install_interrupt_handler();
    forward_interrupts(run.host, state.link);

    state.busy = 1;
    const int32_t result = download_document_to(state, output);
    end_document_command(state, DocumentCommand::kDownload, result);
    shut_down_link(link);

    if (parser.isSet("save-settings")) {
        Settings saved = state.settings;
        saved.multiple_hpgl_traces = chosen.multiple_hpgl_traces;
        save_settings(saved, settings_path);
    }
    return result > 0 ? kExitOk : kExitFailed;
}

int run_convert(const QCommandLineParser& parser, const std::filesystem::path& settings_path,
                const std::vector<std::filesystem::path>& files) {
    CliRun run(settings_path);
    ProgramState& state = run.state;
    if (const std::string error = apply_overrides(parser, state.settings); !error.empty()) {
        std::fprintf(stderr, "quelix-cli: %s\n", error.c_str());
        return kExitUsage;
    }
    state.settings.multiple_hpgl_traces = parser.isSet("merge") ? 1 : 0;
    for (std::size_t i = 0; i + 1 < files.size(); ++i)
        if (!load_into(state, files[i])) return kExitFailed;
    return save_document_to(state, files.back()) ? kExitOk : kExitFailed;
}

}  // namespace quelix
