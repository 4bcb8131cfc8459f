// A one-line field that records the key combination pressed in it rather than typing text,
// and shows a combination in the spelling the settings file keeps.
#pragma once

#include <QLineEdit>
#include <functional>
#include <optional>

#include "core/key_combination.h"

class QKeyEvent;

namespace vocarel {

// The combination of a key press as Qt reports it; nothing for a modifier alone or a key
// that no combination can name (a symbol reached with Shift, a media key).
std::optional<KeyCombination> combination_from_key_press(int qt_key, Qt::KeyboardModifiers modifiers);

class HotkeyField : public QLineEdit {
 public:
  // The field's text changes only through show_combination.
  explicit HotkeyField(QWidget* parent);
  // on_pressed gets every combination pressed in the field; on_unusable a key press that
  // names none.
  void set_handlers(std::function<void(const KeyCombination&)> on_pressed, std::function<void()> on_unusable);
  void show_combination(const std::optional<KeyCombination>& combination);
  // Hears true when the field starts waiting for keys (it has the keyboard focus) and false
  // when it stops (focus gone, its window left or closed): while it waits the desktop-wide
  // combinations must let go of the keys, or a bound one runs its action instead of reaching
  // the field. Not called from the destructor: whoever listens may be half gone by then.
  void set_recording_handler(std::function<void(bool recording)> on_recording);
  bool is_recording() const { return _recording; }

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void _set_recording(bool recording);

  std::function<void(const KeyCombination&)> _on_pressed;
  std::function<void()> _on_unusable;
  std::function<void(bool)> _on_recording;
  bool _recording = false;
};

}  // namespace vocarel
