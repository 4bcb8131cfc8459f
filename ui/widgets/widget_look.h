// Colours and shape that one widget takes instead of its theme's, kept on the widget itself
// for DarkStyle to read when it draws. The window used to give such widgets a style sheet of
// their own; one style sheet anywhere puts every widget it touches through Qt's style-sheet
// engine, which cost about a tenth of the start-up.
#pragma once

#include <QColor>
#include <QMargins>
#include <QMetaType>
#include <optional>

class QWidget;

namespace vocarel {

struct WidgetLook {
  // Unset (invalid) colours and negative numbers leave the theme's value.
  QColor fill;           // a button's face, a text box's background
  QColor hover;          // a button's face under the pointer and while pressed
  QColor text;           // a button's text, a text box's text
  QColor border;         // a text box's outline
  QColor disabled_fill;  // a button's face while it is disabled
  QColor disabled_text;
  int radius = -1;
  // Between the outline and the contents: a button's text, a text box's text.
  QMargins padding{-1, -1, -1, -1};
  int min_content_height = -1;  // a button's, besides its padding
};

// Gives `widget` its own look; a text box also takes the look's background and text colours
// into its palette and re-reads its contents margins from it.
void set_widget_look(QWidget* widget, const WidgetLook& look);
// The look given to `widget`, if any.
std::optional<WidgetLook> widget_look(const QWidget* widget);

// The flat buttons of the main window: `color`, `hover` under the pointer, white text, a
// 6-pixel radius and a little less padding than the theme's buttons.
WidgetLook compact_button_look(const QColor& color, const QColor& hover);

// The text colour of a label (or any widget that draws its text in the window-text colour).
void set_text_color(QWidget* widget, const QColor& color);
// A background of its own, filled behind all children.
void set_background(QWidget* widget, const QColor& color);

}  // namespace vocarel

Q_DECLARE_METATYPE(vocarel::WidgetLook)
