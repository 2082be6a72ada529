// The records text formatting, export and printing use, bundled so calls
// stay short. The program builds one from its state (text_context).
#pragma once

#include "core/host.h"
#include "core/settings.h"
#include "textview/text_view.h"

#include <cstdint>

namespace quelix {

struct TextContext {
    TextView& text_view;
    const Settings& settings;
    uint16_t model_family;
    Host& host;
};

}  // namespace quelix
