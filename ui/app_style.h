// The main window's looks for its widgets, from the palette. They are widget looks and
// palettes drawn by DarkStyle, not style sheets (see ui/widgets/dark_style.h for why).
#pragma once

#include <QColor>
#include <string>

class QPushButton;

namespace vocarel {

// A palette key ("muted") or a "#rrggbb" text as a colour.
QColor color_named(const std::string& color);

// A flat button in `color`, `hover` under the pointer; each a palette key or "#rrggbb".
void style_button(QPushButton* button, const std::string& color, const std::string& hover);
// The window's usual red button: "primary", "primary_h" under the pointer.
void style_primary_button(QPushButton* button);

}  // namespace vocarel
