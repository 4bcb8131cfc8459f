/*
 * Resolves colour texts to QColor and hands buttons a compact look built from two such colours.
 */
#include "ui/app_style.h"

#include <QPushButton>

#include "ui/theme.h"
#include "ui/widgets/widget_look.h"

namespace vocarel {

QColor color_named(const std::string& color) {
  // front() on an empty string is undefined, hence the test before it.
  if (!color.empty() && color.front() == '#') return QColor(QString::fromStdString(color));
  return palette_color(color);
}

void style_button(QPushButton* button, const std::string& color, const std::string& hover) {
  set_widget_look(button, compact_button_look(color_named(color), color_named(hover)));
}

void style_primary_button(QPushButton* button) { style_button(button, "primary", "primary_h"); }

}  // namespace vocarel
