// Percent-encoding of outside text placed into a URL, so that it can only ever be data
// inside its own path segment or query value and never change which resource is asked for.
#pragma once

#include <string>
#include <string_view>

namespace vocarel {

// Encodes every byte except the unreserved characters (A-Z a-z 0-9 - . _ ~) and those
// listed in keep. "/", "?", "#" and "%" are always encoded unless listed in keep.
std::string percent_encode(std::string_view text, std::string_view keep = {});

// One path segment: also keeps "@" (as in "/@handle/live"). A segment made only of dots
// ("." or "..") is encoded as well, so it cannot step to another path.
std::string encode_path_segment(std::string_view text);

// A query value (after "key=").
std::string encode_query_value(std::string_view text);

}  // namespace vocarel
