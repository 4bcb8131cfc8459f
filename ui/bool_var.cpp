/*
 * Keeps a flag and a button's checked state together; once bound, get() reads the button, so a
 * user's click counts without being copied back.
 */
#include "ui/bool_var.h"

#include <QAbstractButton>
#include <QSignalBlocker>

namespace vocarel {

void BoolVar::bind(QAbstractButton* button) {
  _button = button;
  if (_button) {
    _button->setCheckable(true);
    set(_value);
  }
}

bool BoolVar::get() const { return _button ? _button->isChecked() : _value; }

void BoolVar::set(bool on) {
  _value = on;
  if (_button) {
    const QSignalBlocker quiet(_button);
    _button->setChecked(on);
    _button->update();
  }
}

}  // namespace vocarel
