/*
 * Draws the application's widgets in the current theme's colours on top of Qt's Fusion style. Qt
 * calls the overrides to measure, lay out and paint; each takes the cases it knows, using the
 * small widget tests and the shared drawing helpers, and passes the rest to QProxyStyle. The size,
 * rectangle and drawing overrides depend on the same padding and border values, so they have to be
 * changed together. Theme colours are fetched during painting, so a repaint is enough to pick up a
 * new theme there.
 */
#include "ui/widgets/dark_style.h"

#include <QAbstractSpinBox>
#include <QFrame>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextEdit>
#include <QWidget>
#include <algorithm>

#include "ui/theme.h"
#include "ui/widgets/dark_style_parts.h"

namespace vocarel {

namespace {

// Qt may call a style with no widget at all; qobject_cast turns null into null, so the answer is
// then false and the caller falls back to Fusion.
bool is_push_button(const QWidget* widget) { return qobject_cast<const QPushButton*>(widget) != nullptr; }

// A framed one-line entry; a spin box draws the frame of its own entry itself.
bool is_field(const QWidget* widget) {
  const auto* entry = qobject_cast<const QLineEdit*>(widget);
  return entry != nullptr && entry->hasFrame() &&
         qobject_cast<const QAbstractSpinBox*>(entry->parentWidget()) == nullptr;
}

bool is_text_box(const QWidget* widget) {
  const bool text = qobject_cast<const QPlainTextEdit*>(widget) != nullptr ||
                    qobject_cast<const QTextEdit*>(widget) != nullptr;
  // Both text classes derive from QFrame, so the static_cast is valid, but only after one of the
  // casts above has succeeded; the order of the && matters. A text box with its frame turned off
  // is left to Fusion.
  return text && static_cast<const QFrame*>(widget)->frameShape() != QFrame::NoFrame;
}

// The frame around an option menu's open list.
bool is_option_menu_list(const QWidget* widget) {
  // The class is private to Qt and has no public header to cast to, so it is recognised by its
  // class name.
  return widget != nullptr && widget->inherits("QComboBoxPrivateContainer");
}

// Starts from the widget's present palette, so roles not listed keep their colours. Setting a
// palette also sets WA_SetPalette, so a later polish sees the widget as having its own colours and
// leaves it alone.
void set_colors(QWidget* widget, std::initializer_list<std::pair<QPalette::ColorRole, QColor>> colors) {
  QPalette palette = widget->palette();
  for (const auto& [role, color] : colors) palette.setColor(role, color);
  widget->setPalette(palette);
}

}  // namespace

// The proxy style takes ownership of the Fusion style it is given.
DarkStyle::DarkStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void DarkStyle::polish(QWidget* widget) {
  QProxyStyle::polish(widget);
  // A widget that was given colours of its own keeps them.
  const bool own_colors = widget->testAttribute(Qt::WA_SetPalette);
  if (qobject_cast<QScrollBar*>(widget) != nullptr) {
    widget->setAttribute(Qt::WA_Hover);  // the handle lights up under the pointer
  } else if (is_text_box(widget) && !own_colors) {
    set_colors(widget, {{QPalette::Base, text_box_fill(widget)}, {QPalette::Text, text_box_text(widget)}});
  }
}

// Cases that return are fully drawn here; those that break, such as the panel of a frameless entry
// or a spin box's inner entry, go on to Fusion at the end.
void DarkStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const {
  if (option != nullptr) {
    const Theme& theme = current_theme();
    switch (element) {
      case PE_IndicatorCheckBox:
        draw_check_indicator(*option, painter);
        return;
      case PE_PanelLineEdit:
        if (is_field(widget)) {
          draw_field(*option, painter);
          return;
        }
        break;
      case PE_PanelTipLabel:
        draw_outlined_box(option->rect, option->palette.color(QPalette::ToolTipBase), theme.entry_border,
                          painter);
        return;
      case PE_PanelMenu:
        draw_outlined_box(option->rect, theme.option_menu_list_bg, theme.option_menu_border, painter);
        return;
      case PE_FrameMenu:
        // Only the outline is wanted here, so the fill is transparent and leaves the menu's
        // contents visible.
        draw_outlined_box(option->rect, Qt::transparent, theme.option_menu_border, painter);
        return;
      default:
        break;
    }
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void DarkStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                   QPainter* painter, const QWidget* widget) const {
  const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
  // Only option menus with a fixed list are drawn here; an editable combo box keeps Fusion's look.
  if (control == CC_ComboBox && combo != nullptr && !combo->editable) {
    const Theme& theme = current_theme();
    const bool enabled = option->state & State_Enabled;
    const bool hover = enabled && (option->state & State_MouseOver);
    // A one-pixel pen is centred on its path, so the box is moved in by half a pixel on each side:
    // a width of 30 runs from 0.5 to 29.5, and the outline fills whole pixels inside the
    // rectangle.
    const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    // The theme allows radii up to 100, so the radius is capped at half the height: a box 19 high
    // gets at most 9.5, which makes its ends semicircles.
    const double radius = std::min<double>(theme.option_menu_radius, box.height() / 2);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(theme.option_menu_border, 1));
    painter->setBrush(hover ? theme.option_menu_hover : theme.option_menu_fg);
    painter->drawRoundedRect(box, radius, radius);
    painter->restore();
    // The arrow's place comes from this class's subControlRect, which passes combo boxes on to
    // Fusion.
    draw_chevron(subControlRect(CC_ComboBox, option, SC_ComboBoxArrow, widget),
                 enabled ? theme.option_menu_text : theme.text_disabled, painter);
    return;
  }
  if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
      control == CC_ScrollBar && bar) {
    draw_scroll_bar(*bar, painter);
    return;
  }
  QProxyStyle::drawComplexControl(control, option, painter, widget);
}

void DarkStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const {
  const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
  if ((element == CE_PushButton || element == CE_PushButtonBevel) && button != nullptr &&
      is_push_button(widget)) {
    // The face is drawn first and returns the colours it used, so that the label can take the
    // matching text colour. A bevel is the face alone and stops there.
    const ButtonColors colors = draw_button_face(*option, widget, painter);
    if (element == CE_PushButtonBevel) return;
    QStyleOptionButton label(*button);
    // Takes off the same padding that sizeFromContents added, which leaves the label the room it
    // was measured for. The option is const, hence the copy.
    label.rect = option->rect.marginsRemoved(push_button_padding(widget));
    label.palette.setColor(QPalette::ButtonText, colors.text);
    // Going through proxy() lets a style wrapped around this one draw the label; the label element
    // matches no branch here, so the call cannot loop.
    proxy()->drawControl(CE_PushButtonLabel, &label, painter, widget);
    return;
  }
  if (element == CE_ShapedFrame && option != nullptr) {
    if (is_text_box(widget)) {
      draw_text_box_frame(*option, widget, painter);
      return;
    }
    if (is_option_menu_list(widget)) {
      draw_outlined_box(option->rect, Qt::transparent, current_theme().option_menu_border, painter);
      return;
    }
  }
  const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
  // Only a style sheet set on the widget itself counts, not one inherited from a parent.
  const bool own_sheet = widget != nullptr && !widget->styleSheet().isEmpty();
  if (element == CE_ComboBoxLabel && combo != nullptr && !combo->editable && !own_sheet) {
    // The shown value in the option menu's text colour, unless the menu was given its own.
    QStyleOptionComboBox label(*combo);
    // Only the active and inactive groups are changed, so a disabled menu keeps the disabled text
    // colour of its palette.
    label.palette.setColor(QPalette::Active, QPalette::ButtonText, current_theme().option_menu_text);
    label.palette.setColor(QPalette::Inactive, QPalette::ButtonText, current_theme().option_menu_text);
    // This must call the base class and not proxy(), which would lead back into this same branch
    // without end.
    QProxyStyle::drawControl(element, &label, painter, widget);
    return;
  }
  QProxyStyle::drawControl(element, option, painter, widget);
}

// Qt uses these rectangles for mouse hits as well as for drawing, so they have to agree with what
// draw_scroll_bar paints. An empty rectangle for the arrow buttons means they can never be
// clicked.
QRect DarkStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                const QWidget* widget) const {
  if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
      control == CC_ScrollBar && bar) {
    const ScrollBarParts parts = scroll_bar_parts(*bar);
    switch (sub) {
      case SC_ScrollBarGroove:
        return parts.groove;
      case SC_ScrollBarSlider:
        return parts.handle;
      case SC_ScrollBarSubPage:
        return parts.page_before;
      case SC_ScrollBarAddPage:
        return parts.page_after;
      default:
        return {};  // no arrow buttons
    }
  }
  return QProxyStyle::subControlRect(control, option, sub, widget);
}

QRect DarkStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const {
  if (option != nullptr) {
    if (element == SE_LineEditContents && is_field(widget)) {
      const QMargins border(FIELD_BORDER_PX, FIELD_BORDER_PX, FIELD_BORDER_PX, FIELD_BORDER_PX);
      // The exact reverse of what sizeFromContents adds for an entry; if the two differ, the text
      // is cut off or sits off centre.
      return option->rect.marginsRemoved(FIELD_PADDING + border);
    }
    if (element == SE_ShapedFrameContents && is_text_box(widget))
      return option->rect.marginsRemoved(text_box_margins(widget));
  }
  return QProxyStyle::subElementRect(element, option, widget);
}

QSize DarkStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                                  const QWidget* widget) const {
  if (type == CT_PushButton && is_push_button(widget)) {
    const QMargins padding = push_button_padding(widget);
    // The minimum height applies to the contents before padding. For instance, contents 14 high
    // with a minimum of 20 and padding of 4 above and below give 28.
    return {contents.width() + padding.left() + padding.right(),
            std::max(contents.height(), push_button_min_content_height(widget)) + padding.top() +
                padding.bottom()};
  }
  if (type == CT_LineEdit && is_field(widget)) {
    // The border is counted twice because it lies on both sides of the contents.
    return contents + QSize(FIELD_PADDING.left() + FIELD_PADDING.right() + 2 * FIELD_BORDER_PX,
                            FIELD_PADDING.top() + FIELD_PADDING.bottom() + 2 * FIELD_BORDER_PX);
  }
  return QProxyStyle::sizeFromContents(type, option, contents, widget);
}

// Fusion asks for these metrics in its own layout too, so they also affect parts this class does
// not draw. Width and height of the indicator share one constant, which keeps it square.
int DarkStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
      return INDICATOR_SIZE_PX;
    case PM_CheckBoxLabelSpacing:
      return LABEL_SPACING_PX;
    case PM_ScrollBarExtent:
      return SCROLL_BAR_EXTENT_PX;
    case PM_ScrollBarSliderMin:
      return SCROLL_BAR_MIN_HANDLE_PX;
    default:
      return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

}  // namespace vocarel
