#include "ui/widgets/hover_button.h"

#include "ui/theme.h"
#include "ui/widgets/widget_look.h"

namespace vocarel {

HoverButton::HoverButton(QWidget* parent)
    : HoverButton(QString(), palette_color("primary"), palette_color("primary_h"), parent) {}

HoverButton::HoverButton(const QString& text, const QColor& color, const QColor& hover_color, QWidget* parent)
    : QPushButton(text, parent) {
  setCursor(Qt::PointingHandCursor);
  setColors(color, hover_color);
}

void HoverButton::setColors(const QColor& color, const QColor& hover_color) {
  _color = color;
  _hover_color = hover_color;
  _restyle();
}

void HoverButton::_restyle() {
  // Only the colours differ from a plain themed button; shape and text follow the theme.
  WidgetLook look;
  look.fill = _color;
  look.hover = _hover_color;
  set_widget_look(this, look);
}

}  // namespace vocarel
