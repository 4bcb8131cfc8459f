// A frame drawn as a rounded rectangle with an outline: the look of the main window's panels
// and cards ("panel" fill, 1-pixel "border" outline, corner radius 12 unless told otherwise).
#pragma once

#include <QColor>
#include <QFrame>

namespace vocarel {

// Children and layouts go inside as in any QFrame. The panel paints itself, so give it no
// style-sheet background (that would fill the corners square).
class RoundedPanel : public QFrame {
  Q_OBJECT

 public:
  explicit RoundedPanel(QWidget* parent = nullptr);
  RoundedPanel(const QColor& fill, const QColor& border, int corner_radius_px, QWidget* parent = nullptr);

  void setFillColor(const QColor& color);
  QColor fillColor() const { return _fill; }
  // An invalid colour or a width of 0 draws no outline.
  void setBorderColor(const QColor& color);
  QColor borderColor() const { return _border; }
  void setBorderWidth(int width_px);
  int borderWidth() const { return _border_width_px; }
  void setCornerRadius(int radius_px);
  int cornerRadius() const { return _corner_radius_px; }

  static constexpr int DEFAULT_CORNER_RADIUS_PX = 12;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor _fill;
  QColor _border;
  int _border_width_px = 1;
  int _corner_radius_px = DEFAULT_CORNER_RADIUS_PX;
};

}  // namespace vocarel
