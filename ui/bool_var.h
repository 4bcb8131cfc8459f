// An on/off value bound to a check box or switch: what handlers read. Setting it from
// code updates the widget without running the widget's handlers.
#pragma once

class QAbstractButton;

namespace vocarel {

class BoolVar {
 public:
  explicit BoolVar(bool initial = true) : _value(initial) {}

  // Binds a checkable button; the button takes the variable's current value.
  void bind(QAbstractButton* button);
  bool get() const;
  void set(bool on);
  QAbstractButton* widget() const { return _button; }

 private:
  QAbstractButton* _button = nullptr;
  bool _value = true;
};

}  // namespace vocarel
