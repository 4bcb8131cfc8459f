/*
 * Paints push buttons, entries, text boxes, scroll bars, check indicators and chevrons, and
 * supplies the margins, radii and rectangles that go with them. Colours and sizes come from the
 * current theme; for buttons and text boxes, a WidgetLook on the widget overrides them value by
 * value. Rounded faces, frames and scroll handles go through one helper that treats an invalid
 * colour as "draw nothing". No state is kept between calls: theme and look are read again each
 * time.
 */
#include "ui/widgets/dark_style_parts.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>
#include <algorithm>

#include "ui/theme.h"
#include "ui/widgets/widget_look.h"

namespace vocarel {

namespace {

// The theme's buttons; the compact ones of the main window carry a look of their own.
constexpr QMargins THEME_BUTTON_PADDING{12, 4, 12, 4};
constexpr int THEME_BUTTON_MIN_CONTENT_HEIGHT_PX = 20;

// An invalid QColor means "not set", so a look can name one colour and leave the others to the
// theme.
QColor or_else(const QColor& chosen, const QColor& fallback) { return chosen.isValid() ? chosen : fallback; }

void draw_rounded(const QRectF& box, double radius, const QColor& fill, const QColor& border,
                  QPainter* painter) {
  // The save and restore pair keeps the pen, brush and antialiasing set here from leaking into the
  // caller's later drawing.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  const bool outlined = border.isValid();
  // A one-pixel pen is centred on its path: inset by half a pixel so it stays inside.
  const QRectF shape = outlined ? box.adjusted(0.5, 0.5, -0.5, -0.5) : box;
  // The path's radius loses the same half pixel as its box, so the outline's outer edge keeps the
  // requested curve. Half the height is the cap: an outlined box 20 high with radius 6 gets
  // min(5.5, 9.5) = 5.5, while radius 20 gets 9.5 and round ends. The lower bound of 0 catches
  // radius 0 with an outline, which would give -0.5.
  const double r = std::max(0.0, std::min(radius - (outlined ? 0.5 : 0.0), shape.height() / 2));
  painter->setPen(outlined ? QPen(border, 1) : QPen(Qt::NoPen));
  painter->setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
  painter->drawRoundedRect(shape, r, r);
  painter->restore();
}

}  // namespace

ButtonColors push_button_colors(const QStyleOption& option, const QWidget* button) {
  const Theme& theme = current_theme();
  const WidgetLook look = widget_look(button).value_or(WidgetLook{});
  const bool enabled = option.state & QStyle::State_Enabled;
  // Tested before hover and press, so a disabled button does not light up under the pointer.
  if (!enabled)
    return {or_else(look.disabled_fill, theme.button_disabled),
            or_else(look.disabled_text, theme.text_disabled)};
  const bool lit = option.state & (QStyle::State_MouseOver | QStyle::State_Sunken);
  // Hover and press share one face colour; the text colour stays the same in both cases.
  const QColor face = lit ? or_else(look.hover, theme.button_hover) : or_else(look.fill, theme.button_fg);
  return {face, or_else(look.text, theme.button_text)};
}

int push_button_radius(const QWidget* button, int height) {
  const WidgetLook look = widget_look(button).value_or(WidgetLook{});
  // A negative radius in the look means "not set"; 0 is a real choice and gives square corners.
  const int radius = look.radius >= 0 ? look.radius : current_theme().button_radius;
  return std::min(radius, height / 2);
}

QMargins push_button_padding(const QWidget* button) {
  const WidgetLook look = widget_look(button).value_or(WidgetLook{});
  // The left margin alone tells whether the look sets a padding. Once it is 0 or more, all four
  // sides are taken from the look, so a look must fill in the whole QMargins.
  return look.padding.left() >= 0 ? look.padding : THEME_BUTTON_PADDING;
}

int push_button_min_content_height(const QWidget* button) {
  const WidgetLook look = widget_look(button).value_or(WidgetLook{});
  return look.min_content_height >= 0 ? look.min_content_height : THEME_BUTTON_MIN_CONTENT_HEIGHT_PX;
}

ButtonColors draw_button_face(const QStyleOption& option, const QWidget* button, QPainter* painter) {
  const ButtonColors colors = push_button_colors(option, button);
  draw_rounded(QRectF(option.rect), push_button_radius(button, option.rect.height()), colors.face, QColor(),
               painter);
  return colors;
}

void draw_field(const QStyleOption& option, QPainter* painter) {
  const Theme& theme = current_theme();
  // A disabled entry keeps the plain outline even if its state still carries the focus flag.
  const bool focused = (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_Enabled);
  draw_rounded(QRectF(option.rect), theme.entry_radius, theme.entry_bg,
               focused ? theme.entry_focus : theme.entry_border, painter);
}

QMargins text_box_margins(const QWidget* box) {
  const WidgetLook look = widget_look(box).value_or(WidgetLook{});
  const QMargins padding = look.padding.left() >= 0 ? look.padding
                                                    : QMargins(TEXT_BOX_PADDING_PX, TEXT_BOX_PADDING_PX,
                                                               TEXT_BOX_PADDING_PX, TEXT_BOX_PADDING_PX);
  // The outline is added to the padding because it is drawn inside the widget's rectangle; with
  // the defaults each side gets 4 + 1 = 5 pixels.
  return padding + QMargins(TEXT_BOX_BORDER_PX, TEXT_BOX_BORDER_PX, TEXT_BOX_BORDER_PX, TEXT_BOX_BORDER_PX);
}

QColor text_box_fill(const QWidget* box) {
  return or_else(widget_look(box).value_or(WidgetLook{}).fill, current_theme().text_box_bg);
}

QColor text_box_text(const QWidget* box) {
  return or_else(widget_look(box).value_or(WidgetLook{}).text, current_theme().text_box_text);
}

void draw_text_box_frame(const QStyleOption& option, const QWidget* box, QPainter* painter) {
  const Theme& theme = current_theme();
  const WidgetLook look = widget_look(box).value_or(WidgetLook{});
  const int radius = look.radius >= 0 ? look.radius : theme.text_box_radius;
  draw_rounded(QRectF(option.rect), radius, text_box_fill(box), or_else(look.border, theme.text_box_border),
               painter);
}

ScrollBarParts scroll_bar_parts(const QStyleOptionSlider& bar) {
  ScrollBarParts parts;
  parts.groove = bar.rect.adjusted(SCROLL_BAR_MARGIN_PX, SCROLL_BAR_MARGIN_PX, -SCROLL_BAR_MARGIN_PX,
                                   -SCROLL_BAR_MARGIN_PX);
  const bool vertical = bar.orientation == Qt::Vertical;
  const int length = vertical ? parts.groove.height() : parts.groove.width();
  // A bar no longer than its two margins returns with empty handle and page rectangles, which
  // draw_scroll_bar takes as nothing to draw.
  if (length <= 0) return parts;
  // Widened to 64 bits before subtracting, since the distance between two int limits can exceed
  // int; the product below is widened for the same reason.
  const qint64 range = qint64(bar.maximum) - bar.minimum;
  int handle = length;
  if (range > 0) {
    // The handle is to the groove as one page is to the whole content. With a groove of 200, a
    // range of 300 and a page step of 100, it is 100 * 200 / 400 = 50 pixels long. A range of 0
    // keeps the handle at full length.
    handle = int((qint64(bar.pageStep) * length) / (range + bar.pageStep));
    // The lower bound shrinks with a groove shorter than the minimum handle, because std::clamp
    // requires its lower bound not to exceed the upper.
    handle = std::clamp(handle, std::min(SCROLL_BAR_MIN_HANDLE_PX, length), length);
  }
  // Only the space the handle leaves free is travelled: a 50-pixel handle in a groove of 200 has
  // 150, so position 150 in 0 to 300 gives offset 75.
  const int offset = QStyle::sliderPositionFromValue(bar.minimum, bar.maximum, bar.sliderPosition,
                                                     length - handle, bar.upsideDown);
  if (vertical) {
    const QRect& g = parts.groove;
    parts.handle = QRect(g.x(), g.y() + offset, g.width(), handle);
    parts.page_before = QRect(g.x(), g.y(), g.width(), offset);
    // QRect's bottom() is the last row inside, hence the + 1 for the start and none in the height.
    // A groove over rows 0 to 199 with the handle on 75 to 124 leaves 125 to 199, which is 75
    // rows.
    parts.page_after = QRect(g.x(), parts.handle.bottom() + 1, g.width(), g.bottom() - parts.handle.bottom());
  } else {
    const QRect& g = parts.groove;
    parts.handle = QRect(g.x() + offset, g.y(), handle, g.height());
    parts.page_before = QRect(g.x(), g.y(), offset, g.height());
    parts.page_after = QRect(parts.handle.right() + 1, g.y(), g.right() - parts.handle.right(), g.height());
    // The rectangles are worked out left to right first, then mirrored within the bar for
    // right-to-left layouts. The groove needs no mirroring, as its margins are equal on both
    // sides.
    parts.handle = QStyle::visualRect(bar.direction, bar.rect, parts.handle);
    parts.page_before = QStyle::visualRect(bar.direction, bar.rect, parts.page_before);
    parts.page_after = QStyle::visualRect(bar.direction, bar.rect, parts.page_after);
  }
  return parts;
}

void draw_scroll_bar(const QStyleOptionSlider& bar, QPainter* painter) {
  const Theme& theme = current_theme();
  const bool on_handle = bar.activeSubControls & QStyle::SC_ScrollBarSlider;
  // Hovering or pressing beside the handle does not light it; the handle must be the active part.
  const bool lit = on_handle && (bar.state & (QStyle::State_MouseOver | QStyle::State_Sunken));
  const QRect handle = scroll_bar_parts(bar).handle;
  if (handle.isEmpty()) return;
  draw_rounded(QRectF(handle), SCROLL_BAR_HANDLE_RADIUS_PX,
               lit ? theme.text_box_scrollbar_hover : theme.text_box_scrollbar, QColor(), painter);
}

void draw_check_indicator(const QStyleOption& option, QPainter* painter) {
  const Theme& theme = current_theme();
  const bool enabled = option.state & QStyle::State_Enabled;
  const bool hover = enabled && (option.state & QStyle::State_MouseOver);
  const bool on = option.state & QStyle::State_On;
  const bool partial = option.state & QStyle::State_NoChange;

  const QRectF box = QRectF(option.rect);
  const double side = std::min(box.width(), box.height());
  const double radius = std::min<double>(theme.check_box_radius, side / 2);

  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  // A state with both flags set draws the check mark, since `on` is tested first when the mark is
  // chosen.
  if (on || partial) {
    const QColor fill = !enabled ? theme.button_disabled
                        : hover  ? theme.check_box_hover
                                 : theme.check_box_checked;
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(box, radius, radius);

    // The stroke grows with the box but stays at least 2 pixels wide: a side of 18 gives 2, a side
    // of 36 gives 4.
    QPen mark(enabled ? theme.check_box_mark : theme.text_disabled, std::max(2.0, side / 9));
    mark.setCapStyle(Qt::RoundCap);
    mark.setJoinStyle(Qt::RoundJoin);
    painter->setPen(mark);
    painter->setBrush(Qt::NoBrush);
    // Turns fractions of the box into painter coordinates, so the mark scales and moves with the
    // indicator.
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
    // The path runs one pixel inside the box, half the pen's width, so its radius drops by one to
    // keep the outer corner equal to the filled state's.
    const double inner = std::max(0.0, radius - 1);
    painter->drawRoundedRect(box.adjusted(1, 1, -1, -1), inner, inner);
  }
  painter->restore();
}

void draw_chevron(const QRect& area, const QColor& color, QPainter* painter) {
  const QPointF centre = QRectF(area).center();
  // Half the chevron's width: 4 pixels, or less in areas narrower than 12, such as 3 in a 9-pixel
  // area. Its height equals this half width.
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

void draw_outlined_box(const QRect& rect, const QColor& fill, const QColor& border, QPainter* painter) {
  painter->save();
  painter->fillRect(rect, fill);
  painter->setPen(QPen(border, 1));
  painter->setBrush(Qt::NoBrush);
  // A one-pixel pen makes drawRect cover one column and one row more than the rectangle's size, so
  // the right and bottom edges are pulled in.
  painter->drawRect(rect.adjusted(0, 0, -1, -1));
  painter->restore();
}

}  // namespace vocarel
