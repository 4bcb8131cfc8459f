// The overlay page (assets/web_overlay: HTML with its style and script inlined at build
// time), served as one document so the page needs no second request.
#pragma once

#include <string_view>

namespace vocarel {

std::string_view overlay_page();

}  // namespace vocarel
