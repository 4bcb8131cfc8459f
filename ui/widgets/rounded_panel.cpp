/*
 * Paints a filled, optionally outlined rounded rectangle from colours and sizes held in the panel.
 * The setters store a value and ask for a repaint, with negative widths and radii raised to 0.
 */
#include "ui/widgets/rounded_panel.h"

#include <QPainter>
#include <algorithm>

#include "ui/theme.h"

namespace vocarel {

// The palette colours are copied here, so a later theme change reaches the panel only through the
// setters.
RoundedPanel::RoundedPanel(QWidget* parent)
    : RoundedPanel(palette_color("panel"), palette_color("border"), DEFAULT_CORNER_RADIUS_PX, parent) {}

RoundedPanel::RoundedPanel(const QColor& fill, const QColor& border, int corner_radius_px, QWidget* parent)
    : QFrame(parent), _fill(fill), _border(border), _corner_radius_px(std::max(0, corner_radius_px)) {
  // Without a QFrame frame no room is reserved for the outline; it is painted beneath the
  // children.
  setFrameShape(QFrame::NoFrame);
}

void RoundedPanel::setFillColor(const QColor& color) {
  _fill = color;
  update();
}

void RoundedPanel::setBorderColor(const QColor& color) {
  _border = color;
  update();
}

void RoundedPanel::setBorderWidth(int width_px) {
  _border_width_px = std::max(0, width_px);
  update();
}

void RoundedPanel::setCornerRadius(int radius_px) {
  _corner_radius_px = std::max(0, radius_px);
  update();
}

void RoundedPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool outlined = _border_width_px > 0 && _border.isValid();
  // A pen is centred on its path: inset by half its width so the whole outline stays inside.
  const double inset = outlined ? _border_width_px / 2.0 : 0.0;
  const QRectF shape = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
  // Reducing the radius by the inset keeps the outer curve: radius 12 with a 1-pixel outline gives
  // a path radius of 11.5.
  const double radius = std::max(0.0, std::min<double>(_corner_radius_px - inset, shape.height() / 2));
  painter.setPen(outlined ? QPen(_border, _border_width_px) : QPen(Qt::NoPen));
  painter.setBrush(_fill.isValid() ? QBrush(_fill) : QBrush(Qt::NoBrush));
  painter.drawRoundedRect(shape, radius, radius);
}

}  // namespace vocarel
