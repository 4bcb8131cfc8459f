// The accessibility interface of ValueSlider: the slider role, its name from the window,
// its value as words and as a number with its range and step, and a value that assistive
// technology sets counting as the user's own move.
#pragma once

namespace vocarel {

// Makes Qt's accessibility use the interface for every ValueSlider; once per process is
// enough, more calls do nothing.
void install_value_slider_accessibility();

}  // namespace vocarel
