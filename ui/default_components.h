// The real components of the program: the speech queue, the voice catalogue, the live
// sources with their platform clients, the voice listener, the tone player, and the
// desktop's question box and browser.
#pragma once

#include <nlohmann/json.hpp>

#include "ui/app.h"

namespace vocarel {

// The platform clients take their own settings (sign server, service keys) from the
// settings tree as loaded at start.
AppComponents default_components(const nlohmann::ordered_json& settings_tree);

}  // namespace vocarel
