// The application's widget style: Fusion, with the theme's look drawn in the style itself
// rather than by a style sheet: rounded flat buttons, entries and text boxes with a
// one-pixel outline, thin scroll bars without arrows, menus and option-menu lists in the
// theme's list colours, check-box indicators (a rounded box that fills with a check mark
// when on) and option menus as one rounded button with a chevron.
//
// Qt's style-sheet engine is kept out of the window on purpose: one style sheet, on the
// application or a widget, puts every widget it reaches through that engine, which cost
// about a tenth of the start-up. A widget that needs other colours than the theme's carries
// a WidgetLook (widget_look.h) or a palette of its own.
#pragma once

#include <QProxyStyle>

namespace vocarel {

// A QComboBox keeps this look as long as no style sheet gives it a background or border of
// its own (text colour and font are fine); otherwise the style sheet draws it, without arrow.
class DarkStyle : public QProxyStyle {
  Q_OBJECT

 public:
  DarkStyle();

  void polish(QWidget* widget) override;
  using QProxyStyle::polish;

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget = nullptr) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                       const QWidget* widget = nullptr) const override;
  QRect subElementRect(SubElement element, const QStyleOption* option,
                       const QWidget* widget = nullptr) const override;
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                         const QWidget* widget = nullptr) const override;
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;

  static constexpr int INDICATOR_SIZE_PX = 20;
  static constexpr int LABEL_SPACING_PX = 6;
};

}  // namespace vocarel
