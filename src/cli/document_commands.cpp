#include "cli/document_commands.h"

#include "cli/capture_repeats.h"
#include "cli/cli.h"
#include "cli/cli_host.h"
#include "cli/interrupt.h"
#include "cli/output_template.h"
#include "program/display_document.h"
#include "cli/overrides.h"
#include "program/document_command.h"
#include "program/program_state.h"
#include "files/download_document.h"
#include "files/load_document.h"
#include "files/save_codes.h"
#include "files/save_document.h"
#include "link/link_control.h"
#include "link/link_session.h"
#include "link/link_trace.h"
#include "plot/pen_colours.h"

#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>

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
    // desktop program does at exit; false after saying why it could not.
    // Tried once before the run too, so that a settings file that cannot
    // be written fails the run before any other file is touched.
    bool save_settings_if_asked(const Settings& settings) const {
        return !context.parser.isSet("save-settings") || save_settings_saying_why(settings, context.settings_path);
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
    // A failed load keeps the document shown before: only a new one counts.
    end_document_command(state, result);
    if (result > 0) return true;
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
constexpr std::string_view kTraceProgram = "quelix-cli";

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

// What every capture of a run shares.
struct CaptureJob {
    const OutputTemplate& output;
    const CaptureOptions& options;
    std::shared_ptr<LinkTrace> trace;
};

OutputFields output_fields(const ProgramState& state, unsigned long number) {
    const CaptureOrigin& origin = *state.capture_origin;
    return {origin.time, number, origin.analyser, origin.capture_type};
}

// Whether anything, even a dangling link, has that name.
bool name_taken(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// One capture of a run; `stop_run` is set when the run must not go on.
int capture_into(CliRun& run, const CommandContext& context, const CaptureJob& job, unsigned long number,
                 bool& stop_run) {
    ProgramState& state = run.state;
    if (!run.override_error.empty()) return usage_error(run.override_error);
    const bool merge = context.parser.isSet("merge");
    // Merging names its plot before the capture: no fields (checked before).
    const std::filesystem::path plain = job.output.expand({});
    if (merge && !loads_as_plot(plain)) return usage_error("--merge needs a plot file (.hgl) to write");
    if (!run.save_settings_if_asked(state.settings)) return kExitFailed;
    state.link.idle_limit = job.options.timeout;
    state.link.trace = job.trace;

    const uint16_t multiple_traces = state.settings.multiple_hpgl_traces;
    if (merge && std::filesystem::exists(plain)) {
        // The plot already in FILE is shown first; the capture merges into it.
        const Settings chosen = state.settings;
        if (!load_into(state, run.host, plain)) return kExitFailed;
        state.settings = chosen;
        continue_trace_pens(state);
    }
    if (merge) state.settings.multiple_hpgl_traces = 1;

    LinkContext link{state.link, state.settings, state.host};
    // A link library that cannot be prepared has said so; the capture would
    // only try again and say it twice.
    const std::size_t before_link = run.host.messages.size();
    prepare_link_library(link);
    if (run.host.messages.size() != before_link) {
        shut_down_link(link);
        return kExitFailed;
    }
    forward_interrupts(run.host, state.link);

    state.busy = 1;
    bool written = false;
    const std::size_t messages = run.host.messages.size();
    // The extension of the template picks the format; the fields are known
    // once the analyser has said who it is.
    const uint16_t code = download_code_for(job.output.text());
    const int32_t result = download_capture(state, code, DrawLoaded::by_caller);
    if (result > 0) {
        const std::filesystem::path path =
            merge ? plain : std::filesystem::path(job.output.expand(output_fields(state, number)));
        if (job.options.repeating && !job.options.overwrite && !merge && name_taken(path)) {
            std::fprintf(stderr, "quelix-cli: %s exists: not overwritten without --overwrite; the run stops\n",
                         path.c_str());
            stop_run = true;
        } else {
            written = download_write(state, path, code, DrawLoaded::by_caller) != 0;
        }
    }
    end_document_command(state, result);
    shut_down_link(link);

    state.settings.multiple_hpgl_traces = multiple_traces;
    if (!run.save_settings_if_asked(state.settings)) return kExitFailed;
    if (result > 0 && written) return kExitOk;
    // Every failure names its cause; should one ever not, the run still says it failed.
    if (run.host.messages.size() == messages && !stop_run) std::fprintf(stderr, "quelix-cli: capture failed\n");
    return kExitFailed;
}

// The trace --trace names, else the one the environment names.
bool open_trace(const CaptureOptions& options, std::shared_ptr<LinkTrace>& trace) {
    if (!options.trace) {
        trace = trace_from_environment(kTraceProgram);
        return true;
    }
    std::string error;
    trace = LinkTrace::open(*options.trace, kTraceProgram, error);
    if (!trace) {
        std::fprintf(stderr, "quelix-cli: cannot open the trace file %s: %s\n", options.trace->c_str(),
                     error.c_str());
    }
    return trace != nullptr;
}

// Loads every input; false after the first that gives no document or, when
// merging, adds no trace: a further file that adds nothing is not dropped
// silently.
bool load_inputs(CliRun& run, std::span<const std::filesystem::path> inputs, DrawLoaded draw, bool merge) {
    ProgramState& state = run.state;
    for (const std::filesystem::path& in : inputs) {
        const int32_t before = state.document.length();
        if (!load_into(state, run.host, in, draw)) return false;
        if (merge && &in != &inputs.front() && state.document.length() == before) {
            std::fprintf(stderr, "quelix-cli: no trace to merge in %s\n", in.c_str());
            return false;
        }
    }
    return true;
}

enum class Converted { not_loaded, not_saved, saved };

// Loads `inputs` (each further one merged as a trace with `merge`) and
// writes `output`.
Converted convert_into(CliRun& run, std::span<const std::filesystem::path> inputs,
                       const std::filesystem::path& output, bool merge) {
    ProgramState& state = run.state;
    const uint16_t multiple_traces = state.settings.multiple_hpgl_traces;
    state.settings.multiple_hpgl_traces = merge ? 1 : 0;
    // One document is drawn only when the output is made from its drawing:
    // a bitmap written as BMP, PNG or JPEG is converted from its own bytes.
    const DrawLoaded draw = merge ? DrawLoaded::now : DrawLoaded::by_caller;
    Converted result = Converted::not_loaded;
    if (load_inputs(run, inputs, draw, merge)) {
        const uint16_t code = save_code_for(output.string());
        if (draw == DrawLoaded::by_caller && save_draws_document(state, code)) display_document(state);
        result = save_document_to(state, output) != 0 ? Converted::saved : Converted::not_saved;
    }
    state.settings.multiple_hpgl_traces = multiple_traces;
    return result;
}

int convert_files(CliRun& run, const CommandContext& context, const std::vector<std::filesystem::path>& files) {
    if (!run.override_error.empty()) return usage_error(run.override_error);
    const bool merge = context.parser.isSet("merge");
    const std::span<const std::filesystem::path> inputs(files.data(), files.size() - 1);
    if (merge)
        for (const std::filesystem::path& in : inputs)
            if (!loads_as_plot(in)) return usage_error("--merge takes plot files (.hgl): " + in.string());
    if (!run.save_settings_if_asked(run.state.settings)) return kExitFailed;
    const Converted converted = convert_into(run, inputs, files.back(), merge);
    if (converted == Converted::not_loaded) return kExitFailed;
    if (!run.save_settings_if_asked(run.state.settings)) return kExitFailed;
    return converted == Converted::saved ? kExitOk : kExitFailed;
}

// The output of one input of a batch: its name with `extension`, in `dir`
// or beside it.
std::filesystem::path batch_output(const std::filesystem::path& in, const BatchOutput& out) {
    std::filesystem::path name = in.filename();
    name.replace_extension(out.extension);
    return (out.dir ? *out.dir : in.parent_path()) / name;
}

}  // namespace

int run_capture(const CommandContext& context, const std::string& output) {
    CaptureOptions options;
    if (const std::string error = read_capture_options(context.parser, options); !error.empty())
        return usage_error(error);
    std::string error;
    const std::optional<OutputTemplate> name = OutputTemplate::parse(output, error);
    if (!name) return usage_error(error);
    if (context.parser.isSet("merge") && name->has_fields())
        return usage_error("--merge needs a file name without fields");
    CaptureJob job{*name, options, nullptr};
    if (!open_trace(options, job.trace)) return kExitFailed;
    return run_captures(options, [&](unsigned long number) {
        // Each capture starts as a run of its own: settings read again, the
        // analyser identified again.
        CliRun run(context);
        CaptureResult result;
        result.status = run_reporting(run, [&] { return capture_into(run, context, job, number, result.stop_run); });
        return result;
    });
}

int run_convert(const CommandContext& context, const std::vector<std::filesystem::path>& files) {
    CliRun run(context);
    return run_reporting(run, [&] { return convert_files(run, context, files); });
}

int run_convert_each(const CommandContext& context, const std::vector<std::filesystem::path>& inputs,
                     const BatchOutput& out) {
    int status = kExitOk;
    std::set<std::filesystem::path> outputs;
    std::optional<Settings> settings;  // as the last file that loaded left them
    for (const std::filesystem::path& in : inputs) {
        // Each file as a run of its own: nothing of one document reaches the next.
        CliRun run(context);
        if (!run.override_error.empty()) return usage_error(run.override_error);
        run.host.name_messages_after(in.string());
        const std::filesystem::path output = batch_output(in, out);
        std::error_code error;
        std::filesystem::path same = std::filesystem::weakly_canonical(output, error);
        if (error) same = output;
        const int converted = run_reporting(run, [&] {
            // Two inputs of one name would make one file: the later one is refused.
            if (!outputs.insert(same).second) {
                report_failure(run.host, output.string() + " is made from an earlier file already");
                return kExitFailed;
            }
            const Converted result = convert_into(run, std::span(&in, 1), output, false);
            if (result != Converted::not_loaded) settings = run.state.settings;
            return result == Converted::saved ? kExitOk : kExitFailed;
        });
        if (converted != kExitOk) status = kExitFailed;
    }
    if (settings && context.parser.isSet("save-settings") && !save_settings_saying_why(*settings, context.settings_path))
        status = kExitFailed;
    return status;
}

}  // namespace quelix
