// The program's version, three whole numbers joined by points, and the short form the
// window title shows.
#pragma once

#include <string>
#include <string_view>

namespace vocarel {

// Every delivered change adds one to the last number.
inline constexpr std::string_view VERSION = "1.0.4";

// The product's display name, which the version line and the window title begin with.
inline constexpr std::string_view PRODUCT_NAME = "Zephra42 Vocarel";

// The title form of VERSION: "v1.02" for 1.0.2, "v2.1" for 2.1.0.
std::string display_version();

// The title form of any "major.minor.patch": with a patch, "v" major "." patch written with
// at least two digits (the minor number is not shown); without one, "v" major "." minor.
// Text that is not three whole numbers is shown as "v" followed by the text unchanged.
std::string display_version(std::string_view version);

}  // namespace vocarel
