// A horizontal slider over a real-valued range, continuous (no steps), for settings such as
// volume 0..1, speaking rate 100..260 or overlay opacity 0.2..1.0. Screen readers see it as a
// slider with its name, value words, range and step (ui/widgets/value_slider_accessible).
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace vocarel {

// value() and setValue() are for code: setValue holds the value within the range (a value
// outside it becomes the nearer end, NaN is ignored) and never emits userMoved. userMoved
// carries the new value at every step of the user's own action: a press on the slider,
// which jumps the handle to the pointer, each movement of a drag (also past either end,
// where the value stays at that end), and the arrow, Page Up/Down, Home and End keys.
// It fires only when the value actually changes. userReleased marks the end of a press or
// drag with the pointer, after its last userMoved. valueChanged fires on every change, from
// code or from the user, for whatever shows the value.
class ValueSlider : public QWidget {
  Q_OBJECT

 public:
  explicit ValueSlider(QWidget* parent = nullptr);
  ValueSlider(double from, double to, QWidget* parent = nullptr);

  double from() const { return _from; }
  double to() const { return _to; }
  // A new range, ignored unless both ends are finite; the current value is held within it.
  // from may exceed to (a reversed slider: from at the left end).
  void setRange(double from, double to);

  double value() const { return _value; }
  void setValue(double value);

  // A value set as the user's own action, for assistive technology that sets it: held
  // within the range, then userMoved (when it changed) and userReleased, as a click would.
  void setValueByUser(double value);

  // How the value is said to assistive technology ("75 %"); the number itself without one.
  void setValueWords(std::function<QString(double)> words) { _value_words = std::move(words); }
  QString valueWords() const;

  // What an arrow key moves (Page Up/Down move ten of them); 0 means 1/100 of the range.
  void setKeyStep(double step);
  double keyStep() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  static constexpr int HANDLE_DIAMETER_PX = 16;
  static constexpr int GROOVE_HEIGHT_PX = 6;

 signals:
  void userMoved(double value);
  void userReleased();
  void valueChanged(double value);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  double _held(double value) const;
  double _fraction() const;
  double _value_at(double x) const;
  void _move_by_user(double value);

  double _from = 0.0;
  double _to = 1.0;
  double _value = 0.0;
  double _key_step = 0.0;
  std::function<QString(double)> _value_words;
  bool _dragging = false;
  bool _hovered = false;
};

}  // namespace vocarel
