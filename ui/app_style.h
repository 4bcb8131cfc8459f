// Style-sheet snippets for the main window's widgets, built from the palette.
#pragma once

#include <QString>
#include <string>

namespace vocarel {

// A flat button in `color`, `hover` under the pointer.
QString button_style(const std::string& color, const std::string& hover);
// A label's text colour and font.
QString label_style(const std::string& color, int point_size, bool bold = false);
// A transparent container, so the panel behind it shows.
QString transparent_style();

}  // namespace vocarel
