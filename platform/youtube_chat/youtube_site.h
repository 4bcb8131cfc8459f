// The address of the YouTube website: the build's default (normally
// https://www.youtube.com); whole-program runs against a local fake site pass another one
// down from core/runtime_settings.h.
#pragma once

#include <string>

namespace vocarel {

// Without a trailing "/".
std::string default_youtube_base_url();

// The same clean-up for an address given by a caller.
std::string trim_base_url(std::string url);

}  // namespace vocarel
