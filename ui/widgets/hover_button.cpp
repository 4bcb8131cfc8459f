#include "ui/widgets/hover_button.h"

#include "ui/theme.h"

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
  // The button's own sheet outranks the application's, so only the colours differ from a
  // plain themed button; shape and text follow the theme.
  const Theme& theme = current_theme();
  setStyleSheet(
      QStringLiteral("QPushButton { background-color: %1; color: %3; border: none; border-radius: %4px;"
                     " padding: 4px 12px; min-height: 20px; }"
                     "QPushButton:hover, QPushButton:pressed { background-color: %2; }"
                     "QPushButton:disabled { background-color: %5; color: %6; }")
          .arg(_color.name(), _hover_color.name(), theme.button_text.name())
          .arg(theme.button_radius)
          .arg(theme.button_disabled.name(), theme.text_disabled.name()));
}

}  // namespace vocarel
