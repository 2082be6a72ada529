// Everything the running program knows, in one object the program owns and
// passes by reference; each test builds a fresh one.
#pragma once

#include "core/analyser_identity.h"
#include "core/capture_buffer.h"
#include "core/host.h"
#include "core/settings.h"
#include "files/file_names.h"
#include "link/link_session.h"
#include "plot/display_view.h"
#include "plot/plot_state.h"
#include "textview/text_view.h"

#include <string>

namespace quelix {

inline constexpr std::size_t kPgrHeaderTextMax = 2400;

struct ProgramState {
    explicit ProgramState(Host& h) : host(h) {}

    Host& host;
    Settings settings = start_settings();
    LinkSession link;
    AnalyserIdentity identity;
    PlotState plot;
    DisplayView display;
    TextView text_view;

    CaptureBuffer document;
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

// Start of a run: load the settings over the start values and derive the
// link state from them.
void load_program_settings(ProgramState& state, const std::filesystem::path& settings_path);

}  // namespace quelix
