// A flat push button in one colour that takes a second colour under the pointer and while
// pressed: "primary"/"primary_h" by default, or a brand colour pair for the footer's links.
#pragma once

#include <QColor>
#include <QPushButton>

namespace vocarel {

class HoverButton : public QPushButton {
  Q_OBJECT

 public:
  explicit HoverButton(QWidget* parent = nullptr);
  HoverButton(const QString& text, const QColor& color, const QColor& hover_color, QWidget* parent = nullptr);

  void setColors(const QColor& color, const QColor& hover_color);
  QColor color() const { return _color; }
  QColor hoverColor() const { return _hover_color; }

 private:
  void _restyle();

  QColor _color;
  QColor _hover_color;
};

}  // namespace vocarel
