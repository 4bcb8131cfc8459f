#include "ui/widgets/widget_look.h"

#include <QAbstractScrollArea>
#include <QFrame>
#include <QPalette>
#include <QVariant>
#include <QWidget>

namespace vocarel {

namespace {

constexpr const char* LOOK_PROPERTY = "vocarel_look";

constexpr int COMPACT_BUTTON_RADIUS_PX = 6;
constexpr int COMPACT_BUTTON_PADDING_X_PX = 8;
constexpr int COMPACT_BUTTON_PADDING_Y_PX = 4;
constexpr int COMPACT_BUTTON_MIN_CONTENT_HEIGHT_PX = 22;

}  // namespace

void set_widget_look(QWidget* widget, const WidgetLook& look) {
  widget->setProperty(LOOK_PROPERTY, QVariant::fromValue(look));
  // A text box's viewport fills itself and its text with the palette: the look's colours go there.
  if (qobject_cast<QAbstractScrollArea*>(widget) != nullptr && (look.fill.isValid() || look.text.isValid())) {
    QPalette palette = widget->palette();
    if (look.fill.isValid()) palette.setColor(QPalette::Base, look.fill);
    if (look.text.isValid()) palette.setColor(QPalette::Text, look.text);
    widget->setPalette(palette);
  }
  // A frame works out its contents margins when its style is set; the padding may differ now.
  if (auto* frame = qobject_cast<QFrame*>(widget)) frame->setFrameStyle(frame->frameStyle());
  widget->updateGeometry();
  widget->update();
}

std::optional<WidgetLook> widget_look(const QWidget* widget) {
  if (widget == nullptr) return std::nullopt;
  const QVariant value = widget->property(LOOK_PROPERTY);
  if (!value.isValid()) return std::nullopt;
  return value.value<WidgetLook>();
}

WidgetLook compact_button_look(const QColor& color, const QColor& hover) {
  WidgetLook look;
  look.fill = color;
  look.hover = hover;
  look.text = QColor(Qt::white);
  // These buttons keep their colours when disabled, as they always have; a button that
  // greys out says so with disabled colours of its own.
  look.disabled_fill = color;
  look.disabled_text = look.text;
  look.radius = COMPACT_BUTTON_RADIUS_PX;
  look.padding = QMargins(COMPACT_BUTTON_PADDING_X_PX, COMPACT_BUTTON_PADDING_Y_PX,
                          COMPACT_BUTTON_PADDING_X_PX, COMPACT_BUTTON_PADDING_Y_PX);
  look.min_content_height = COMPACT_BUTTON_MIN_CONTENT_HEIGHT_PX;
  return look;
}

void set_text_color(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  widget->setPalette(palette);
}

void set_background(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, color);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

}  // namespace vocarel
