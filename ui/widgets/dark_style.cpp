#include "ui/widgets/dark_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>
#include <algorithm>

#include "ui/theme.h"

namespace vocarel {

namespace {

void draw_check_indicator(const QStyleOption* option, QPainter* painter) {
  const Theme& theme = current_theme();
  const bool enabled = option->state & QStyle::State_Enabled;
  const bool hover = enabled && (option->state & QStyle::State_MouseOver);
  const bool on = option->state & QStyle::State_On;
  const bool partial = option->state & QStyle::State_NoChange;

  const QRectF box = QRectF(option->rect);
  const double side = std::min(box.width(), box.height());
  const double radius = std::min<double>(theme.check_box_radius, side / 2);

  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  if (on || partial) {
    const QColor fill = !enabled ? theme.button_disabled
                        : hover  ? theme.check_box_hover
                                 : theme.check_box_checked;
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(box, radius, radius);

    QPen mark(enabled ? theme.check_box_mark : theme.text_disabled, std::max(2.0, side / 9));
    mark.setCapStyle(Qt::RoundCap);
    mark.setJoinStyle(Qt::RoundJoin);
    painter->setPen(mark);
    painter->setBrush(Qt::NoBrush);
    auto at = [&](double fx, double fy) {
      return QPointF(box.left() + fx * box.width(), box.top() + fy * box.height());
    };
    if (on) {
      QPainterPath tick;
      tick.moveTo(at(0.27, 0.52));
      tick.lineTo(at(0.44, 0.69));
      tick.lineTo(at(0.74, 0.33));
      painter->drawPath(tick);
    } else {
      painter->drawLine(at(0.28, 0.5), at(0.72, 0.5));
    }
  } else {
    // A 2-pixel outline drawn inside the box, so on and off take the same room.
    const QColor edge = !enabled ? theme.text_disabled
                        : hover  ? theme.check_box_hover
                                 : theme.check_box_border;
    painter->setPen(QPen(edge, 2));
    painter->setBrush(Qt::NoBrush);
    const double inner = std::max(0.0, radius - 1);
    painter->drawRoundedRect(box.adjusted(1, 1, -1, -1), inner, inner);
  }
  painter->restore();
}

void draw_chevron(const QRect& area, const QColor& color, QPainter* painter) {
  const QPointF centre = QRectF(area).center();
  const double half = std::min(4.0, area.width() / 3.0);
  QPen pen(color, 1.6);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(pen);
  painter->drawPolyline(QPolygonF({centre + QPointF(-half, -half / 2), centre + QPointF(0, half / 2),
                                   centre + QPointF(half, -half / 2)}));
  painter->restore();
}

}  // namespace

DarkStyle::DarkStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void DarkStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const {
  if (element == PE_IndicatorCheckBox && option != nullptr) {
    draw_check_indicator(option, painter);
    return;
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void DarkStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                   QPainter* painter, const QWidget* widget) const {
  const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
  if (control == CC_ComboBox && combo != nullptr && !combo->editable) {
    const Theme& theme = current_theme();
    const bool enabled = option->state & State_Enabled;
    const bool hover = enabled && (option->state & State_MouseOver);
    const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = std::min<double>(theme.option_menu_radius, box.height() / 2);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(theme.option_menu_border, 1));
    painter->setBrush(hover ? theme.option_menu_hover : theme.option_menu_fg);
    painter->drawRoundedRect(box, radius, radius);
    painter->restore();
    draw_chevron(subControlRect(CC_ComboBox, option, SC_ComboBoxArrow, widget),
                 enabled ? theme.option_menu_text : theme.text_disabled, painter);
    return;
  }
  QProxyStyle::drawComplexControl(control, option, painter, widget);
}

void DarkStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const {
  const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
  const bool own_sheet = widget != nullptr && !widget->styleSheet().isEmpty();
  if (element == CE_ComboBoxLabel && combo != nullptr && !combo->editable && !own_sheet) {
    // The shown value in the option menu's text colour, unless the menu was given its own.
    QStyleOptionComboBox label(*combo);
    label.palette.setColor(QPalette::Active, QPalette::ButtonText, current_theme().option_menu_text);
    label.palette.setColor(QPalette::Inactive, QPalette::ButtonText, current_theme().option_menu_text);
    QProxyStyle::drawControl(element, &label, painter, widget);
    return;
  }
  QProxyStyle::drawControl(element, option, painter, widget);
}

int DarkStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
      return INDICATOR_SIZE_PX;
    case PM_CheckBoxLabelSpacing:
      return LABEL_SPACING_PX;
    default:
      return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

}  // namespace vocarel
