// The records the display layer draws into and reads, bundled so calls stay
// short. The program builds one from its state (display_context).
#pragma once

#include "core/host.h"
#include "core/settings.h"
#include "display/display_view.h"
#include "plot/plot_state.h"

namespace quelix {

struct DisplayContext {
    DisplayView& display;
    PlotState& plot;
    const Settings& settings;
    Host& host;
};

}  // namespace quelix
