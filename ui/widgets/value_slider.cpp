/*
 * Holds a number within a range and paints it as a groove with a round handle. Pointer positions
 * and keys become values that pass through _move_by_user, which clamps, repaints and signals;
 * setValue is the path for code and leaves out userMoved. paintEvent maps the value back to a
 * position, so it and _value_at must use the same radius and span.
 */
#include "ui/widgets/value_slider.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/theme.h"
#include "ui/widgets/value_slider_accessible.h"

namespace vocarel {

ValueSlider::ValueSlider(QWidget* parent) : ValueSlider(0.0, 1.0, parent) {}

namespace {

void tell_assistive_technology(ValueSlider* slider, double value) {
  if (!QAccessible::isActive()) return;
  QAccessibleValueChangeEvent event(slider, value);
  QAccessible::updateAccessibility(&event);
}

}  // namespace

ValueSlider::ValueSlider(double from, double to, QWidget* parent) : QWidget(parent) {
  install_value_slider_accessibility();
  setRange(from, to);
  // Needed for a reversed range: with 10..2, setRange holds the initial 0 at 2, the right end, and
  // this line moves it to 10, the left end.
  _value = _held(from);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAttribute(Qt::WA_Hover);
}

void ValueSlider::setRange(double from, double to) {
  if (!std::isfinite(from) || !std::isfinite(to)) return;
  _from = from;
  _to = to;
  const double before = _value;
  _value = _held(_value);
  update();
  if (_value != before) emit valueChanged(_value);
}

void ValueSlider::setValue(double value) {
  // NaN would pass through the clamp and then differ from every value, itself included, so each
  // later call would count as a change.
  if (std::isnan(value)) return;
  const double before = _value;
  _value = _held(value);
  update();
  if (_value != before) {
    tell_assistive_technology(this, _value);
    emit valueChanged(_value);
  }
}

// userReleased follows even when the value stayed the same, so a listener that acts on release
// hears of every such set.
void ValueSlider::setValueByUser(double value) {
  if (std::isnan(value)) return;
  _move_by_user(value);
  emit userReleased();
}

QString ValueSlider::valueWords() const {
  return _value_words ? _value_words(_value) : QString::number(_value);
}

// A step that is zero, negative or not finite is stored as 0, which keyStep() reads as unset: a
// range of 100..260 then gives 1.6.
void ValueSlider::setKeyStep(double step) { _key_step = std::isfinite(step) && step > 0 ? step : 0.0; }

double ValueSlider::keyStep() const { return _key_step > 0 ? _key_step : std::abs(_to - _from) / 100.0; }

QSize ValueSlider::sizeHint() const { return {200, HANDLE_DIAMETER_PX + 4}; }

QSize ValueSlider::minimumSizeHint() const { return {HANDLE_DIAMETER_PX * 3, HANDLE_DIAMETER_PX + 4}; }

double ValueSlider::_held(double value) const {
  // std::clamp needs its lower bound first, and a reversed range has from above to.
  return std::clamp(value, std::min(_from, _to), std::max(_from, _to));
}

// An empty range would divide by zero, so the handle rests at the left end. Reversed ranges need
// no special case: 4 in 10..2 gives -6 / -8 = 0.75.
double ValueSlider::_fraction() const { return _to == _from ? 0.0 : (_value - _from) / (_to - _from); }

double ValueSlider::_value_at(double x) const {
  // The handle's centre travels between one radius from each end, so it never leaves the widget.
  const double radius = HANDLE_DIAMETER_PX / 2.0;
  // The minimum of 1 keeps the division valid in a widget no wider than the handle. At width 200
  // the span is 184, so x = 100 gives 0.5, or 180 in a range of 100..260.
  const double span = std::max(1.0, width() - 2 * radius);
  const double fraction = (x - radius) / span;
  if (fraction <= 0) return _from;
  if (fraction >= 1) return _to;
  return _held(_from + fraction * (_to - _from));
}

// The new value is stored before the signals go out, so a slot that reads value() sees it.
// valueChanged comes before userMoved.
void ValueSlider::_move_by_user(double value) {
  value = _held(value);
  if (value == _value) return;
  _value = value;
  update();
  tell_assistive_technology(this, _value);
  emit valueChanged(_value);
  emit userMoved(_value);
}

void ValueSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  _dragging = true;
  _move_by_user(_value_at(event->position().x()));
}

void ValueSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!_dragging) {
    QWidget::mouseMoveEvent(event);
    return;
  }
  _move_by_user(_value_at(event->position().x()));
}

void ValueSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && _dragging) {
    // The release position is applied first, so the last userMoved comes before userReleased.
    _move_by_user(_value_at(event->position().x()));
    _dragging = false;
    emit userReleased();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void ValueSlider::keyPressEvent(QKeyEvent* event) {
  // Keys move the handle: right and up towards `to`, left and down towards `from`.
  const double toward_to = _to >= _from ? keyStep() : -keyStep();
  switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Up:
      _move_by_user(_value + toward_to);
      break;
    case Qt::Key_Left:
    case Qt::Key_Down:
      _move_by_user(_value - toward_to);
      break;
    case Qt::Key_PageUp:
      _move_by_user(_value + 10 * toward_to);
      break;
    case Qt::Key_PageDown:
      _move_by_user(_value - 10 * toward_to);
      break;
    case Qt::Key_Home:
      _move_by_user(_from);
      break;
    case Qt::Key_End:
      _move_by_user(_to);
      break;
    default:
      QWidget::keyPressEvent(event);
  }
}

void ValueSlider::enterEvent(QEnterEvent* event) {
  _hovered = true;
  update();
  QWidget::enterEvent(event);
}

void ValueSlider::leaveEvent(QEvent* event) {
  _hovered = false;
  update();
  QWidget::leaveEvent(event);
}

void ValueSlider::paintEvent(QPaintEvent*) {
  const Theme& theme = current_theme();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);

  const double radius = HANDLE_DIAMETER_PX / 2.0;
  const double centre_y = height() / 2.0;
  const double span = std::max(1.0, width() - 2 * radius);
  const double handle_x = radius + _fraction() * span;

  const QRectF groove(0, centre_y - GROOVE_HEIGHT_PX / 2.0, width(), GROOVE_HEIGHT_PX);
  const double groove_radius = GROOVE_HEIGHT_PX / 2.0;
  const bool enabled = isEnabled();
  painter.setPen(Qt::NoPen);
  painter.setBrush(theme.slider_groove);
  painter.drawRoundedRect(groove, groove_radius, groove_radius);
  if (enabled) {
    painter.setBrush(theme.slider_fill);
    // The fill ends at the handle's centre, where the handle, painted last, covers its edge.
    painter.drawRoundedRect(QRectF(groove.left(), groove.top(), handle_x, groove.height()), groove_radius,
                            groove_radius);
  }

  QColor handle = theme.slider_handle;
  // Disabled wins over hover, drag and focus.
  if (!enabled) {
    handle = theme.text_disabled;
  } else if (_hovered || _dragging || hasFocus()) {
    handle = theme.slider_handle_hover;
  }
  painter.setBrush(handle);
  painter.drawEllipse(QPointF(handle_x, centre_y), radius, radius);
}

}  // namespace vocarel
