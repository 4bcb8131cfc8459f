// The application's widget style: Fusion, with check-box indicators drawn in the current
// theme's colours (a rounded box that fills with a check mark when on), and option menus as
// one rounded button with a chevron. Style sheets cannot draw an arrow without an image file,
// so these two are painted here rather than in the application's style sheet.
#pragma once

#include <QProxyStyle>

namespace vocarel {

// A QComboBox keeps this look as long as no style sheet gives it a background or border of
// its own (text colour and font are fine); otherwise the style sheet draws it, without arrow.
class DarkStyle : public QProxyStyle {
  Q_OBJECT

 public:
  DarkStyle();

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget = nullptr) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;

  static constexpr int INDICATOR_SIZE_PX = 20;
  static constexpr int LABEL_SPACING_PX = 6;
};

}  // namespace vocarel
