// Everything the running program knows, in one object the program owns and
// passes by reference; each test builds a fresh one.
#pragma once

#include "core/analyser_identity.h"
#include "core/capture_buffer.h"
#include "core/host.h"
#include "core/settings.h"
#include "core/file_names.h"
#include "display/display_context.h"
#include "program/capture_origin.h"
#include "textview/text_context.h"

#include <memory>
#include <optional>
#include <string>

namespace quelix {

struct LinkSession;

struct ProgramState {
    explicit ProgramState(Host& h);
    ~ProgramState();
    ProgramState(const ProgramState&) = delete;
    ProgramState& operator=(const ProgramState&) = delete;

    Host& host;
    Settings settings = start_settings();

private:
    // Held apart so that only code which uses the link compiles against its
    // driver tables.
    std::unique_ptr<LinkSession> link_session_;

public:
    LinkSession& link;
    AnalyserIdentity identity;
    PlotState plot;
    DisplayView display;
    TextView text_view;

    CaptureBuffer document;
    // Set when the document came from a capture.
    std::optional<CaptureOrigin> capture_origin;
    uint16_t document_type = 0;
    uint16_t document_present = 0;
    uint16_t busy = 0;
    // Printer-graphics header text, kept beside the capture buffer.
    std::string pgr_header_text;
    // Name buffers and filter indexes of the file dialogs.
    FileDialogState file_dialogs;
    // Walks the trace pens handed to merged plotter traces.
    uint16_t trace_pen_counter = 0;
};

}  // namespace quelix

namespace quelix {

// The parts of the state the display and text layers work on.
inline DisplayContext display_context(ProgramState& state) {
    return {state.display, state.plot, state.settings, state.host};
}
inline TextContext text_context(ProgramState& state) {
    return {state.text_view, state.settings, state.identity.model_family, state.host};
}

// Start of a run: load the settings over the start values and derive the
// link state from them.
void load_program_settings(ProgramState& state, const std::filesystem::path& settings_path);

}  // namespace quelix
