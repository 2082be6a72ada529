// The records every link operation needs, bundled so calls stay short.
// Callers build one from ProgramState: {state.link, state.settings, state.host}.
#pragma once

#include "core/host.h"
#include "core/settings.h"
#include "link/link_session.h"

namespace quelix {

struct LinkContext {
    LinkSession& link;
    const Settings& settings;
    Host& host;
};

}  // namespace quelix
