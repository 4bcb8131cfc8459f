/*
 * Draws a toggle as a rounded track with a round knob, and leaves the checked state, clicks and
 * keys to QAbstractButton. The size hint and the painting use the same track and gap constants, so
 * the text gets exactly the room that was reserved for it.
 */
#include "ui/widgets/on_off_switch.h"

#include <QPainter>
#include <algorithm>

#include "ui/theme.h"

namespace vocarel {

OnOffSwitch::OnOffSwitch(QWidget* parent) : OnOffSwitch(QString(), parent) {}

OnOffSwitch::OnOffSwitch(const QString& text, QWidget* parent) : QAbstractButton(parent) {
  setText(text);
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  // Tab reaches it for the keyboard; a mouse click does not leave a focus ring behind.
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void OnOffSwitch::setOnColor(const QColor& color) {
  _on_color = color;
  update();
}

// The theme is asked at each call rather than stored, so a switch without its own colour follows
// the current theme.
QColor OnOffSwitch::onColor() const { return _on_color.isValid() ? _on_color : current_theme().switch_on; }

QSize OnOffSwitch::sizeHint() const {
  const QFontMetrics metrics(font());
  int width = TRACK_WIDTH_PX;
  if (!text().isEmpty()) width += TEXT_GAP_PX + metrics.horizontalAdvance(text());
  // The 6 extra pixels leave 3 above and 3 below the track; a taller font raises the height
  // further.
  return {width, std::max(TRACK_HEIGHT_PX + 6, metrics.height())};
}

QSize OnOffSwitch::minimumSizeHint() const { return sizeHint(); }

QRect OnOffSwitch::_track_rect() const {
  return {0, (height() - TRACK_HEIGHT_PX) / 2, TRACK_WIDTH_PX, TRACK_HEIGHT_PX};
}

bool OnOffSwitch::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void OnOffSwitch::paintEvent(QPaintEvent*) {
  const Theme& theme = current_theme();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);

  const QRectF track = _track_rect();
  const double radius = track.height() / 2;
  QColor track_color = isChecked() ? onColor() : theme.switch_off;
  QColor knob_color = theme.switch_knob;
  // Disabled colours replace those of both states, so only the knob's position still shows on or
  // off.
  if (!isEnabled()) {
    track_color = theme.button_disabled;
    knob_color = theme.text_disabled;
  }
  painter.setPen(hasFocus() ? QPen(theme.entry_focus, 1.5) : QPen(Qt::NoPen));
  painter.setBrush(track_color);
  painter.drawRoundedRect(track, radius, radius);

  // With the constants as they are, the knob is 18 - 2 * 2 = 14 pixels wide. Its left edge is at 2
  // when off and at 36 - 2 - 14 = 20 when on.
  const double knob = track.height() - 2 * KNOB_INSET_PX;
  const double knob_x = isChecked() ? track.right() - KNOB_INSET_PX - knob : track.left() + KNOB_INSET_PX;
  painter.setPen(Qt::NoPen);
  painter.setBrush(knob_color);
  painter.drawEllipse(QRectF(knob_x, track.top() + KNOB_INSET_PX, knob, knob));

  if (!text().isEmpty()) {
    const QRect text_rect(TRACK_WIDTH_PX + TEXT_GAP_PX, 0, width() - TRACK_WIDTH_PX - TEXT_GAP_PX, height());
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.setFont(font());
    painter.drawText(text_rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
  }
}

}  // namespace vocarel
