// The address of the YouTube website: the build's default (normally
// https://www.youtube.com), unless the environment variable VOCAREL_YOUTUBE_BASE_URL names
// another one (whole-app runs against a local fake site).
#pragma once

#include <string>

namespace vocarel {

// Without a trailing "/".
std::string youtube_base_url();

// The same clean-up for an address given by a caller.
std::string trim_base_url(std::string url);

}  // namespace vocarel
