// The two-port file family 3 writes itself ("OS2P"): Touchstone text with
// magnitude-angle data and frequencies in GHz.
#pragma once

#include "engine/model.h"
#include "engine/two_port.h"

#include <string>

namespace quelix::sim {

std::string touchstone(const Model& model, const TwoPort& device);

}  // namespace quelix::sim
