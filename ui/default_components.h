// The real components of the program: the speech queue, the voice catalogue, the live
// sources with their platform clients, the voice listener, the tone player, and the
// desktop's question box and browser.
#pragma once

#include <filesystem>

#include "ui/app.h"

namespace vocarel {

// data_folder holds config.json, from which the platform clients read their own settings.
AppComponents default_components(const std::filesystem::path& data_folder);

}  // namespace vocarel
