// The pieces DarkStyle draws itself, in the current theme's colours or a widget's own look.
// Each mirrors what the window's style sheets used to say: the same colours, radii, padding
// and minimum sizes, so the window keeps its layout to the pixel.
#pragma once

#include <QColor>
#include <QMargins>
#include <QRect>

class QPainter;
class QStyleOption;
class QStyleOptionButton;
class QStyleOptionSlider;
class QWidget;

namespace vocarel {

// ---- Buttons ---------------------------------------------------------------------------------
// A push button: one rounded face, its colour by state, no outline and no focus frame.
struct ButtonColors {
  QColor face, text;
};
ButtonColors push_button_colors(const QStyleOption& option, const QWidget* button);
int push_button_radius(const QWidget* button, int height);
QMargins push_button_padding(const QWidget* button);
int push_button_min_content_height(const QWidget* button);
// Returns the colours it drew with, so the label takes the same text colour.
ButtonColors draw_button_face(const QStyleOption& option, const QWidget* button, QPainter* painter);

// ---- Entries and text boxes ------------------------------------------------------------------
// A one-line entry: the outline takes the focus colour while the entry has the focus.
inline constexpr int FIELD_BORDER_PX = 1;
inline constexpr QMargins FIELD_PADDING{8, 4, 8, 4};
void draw_field(const QStyleOption& option, QPainter* painter);

// A multi-line text box: background, outline and radius from its look or the theme.
inline constexpr int TEXT_BOX_BORDER_PX = 1;
inline constexpr int TEXT_BOX_PADDING_PX = 4;
QMargins text_box_margins(const QWidget* box);
void draw_text_box_frame(const QStyleOption& option, const QWidget* box, QPainter* painter);
QColor text_box_fill(const QWidget* box);
QColor text_box_text(const QWidget* box);

// ---- Scroll bars -----------------------------------------------------------------------------
// A thin rounded handle on no groove, without arrow buttons.
inline constexpr int SCROLL_BAR_EXTENT_PX = 10;
inline constexpr int SCROLL_BAR_MARGIN_PX = 2;
inline constexpr int SCROLL_BAR_HANDLE_RADIUS_PX = 3;
inline constexpr int SCROLL_BAR_MIN_HANDLE_PX = 24;
struct ScrollBarParts {
  QRect groove, handle, page_before, page_after;
};
ScrollBarParts scroll_bar_parts(const QStyleOptionSlider& bar);
void draw_scroll_bar(const QStyleOptionSlider& bar, QPainter* painter);

// ---- Small pieces ----------------------------------------------------------------------------
void draw_check_indicator(const QStyleOption& option, QPainter* painter);
void draw_chevron(const QRect& area, const QColor& color, QPainter* painter);
// A flat box with a one-pixel outline: menus, option-menu lists and tool tips.
void draw_outlined_box(const QRect& rect, const QColor& fill, const QColor& border, QPainter* painter);

}  // namespace vocarel
