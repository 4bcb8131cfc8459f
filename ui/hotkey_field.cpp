/*
 * Turns key presses in a focused line edit into key combinations and hands them to callbacks. A
 * press passes through event(), which claims it from window shortcuts, then keyPressEvent, which
 * drops repeats and lone modifiers before translating the rest from Qt's codes. A press leaves the
 * displayed text alone: whoever receives the combination decides what to show. Focus and hide
 * events separately drive the recording state, which is reported only when it changes.
 */
#include "ui/hotkey_field.h"

#include <QKeyEvent>
#include <utility>

namespace vocarel {

namespace {

// Letters, digits and function keys are translated by their offset in Qt's consecutive codes, so
// Qt::Key_C is 'A' + 2, 'C', and Qt::Key_F5 is 1 + 4, function key 5. Other keys must be in the
// table; one that is not gives nullopt.
std::optional<Key> key_from_qt(int qt_key) {
  if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z)
    return Key::letter(static_cast<char>('A' + (qt_key - Qt::Key_A)));
  if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) return Key::digit(qt_key - Qt::Key_0);
  if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24) return Key::function(1 + (qt_key - Qt::Key_F1));
  // Several Qt codes may share one name: Return and the keypad's Enter become the same key, as do
  // Tab and Backtab.
  static const std::pair<int, NamedKey> NAMED[] = {
      {Qt::Key_Space, NamedKey::space},
      {Qt::Key_Tab, NamedKey::tab},
      {Qt::Key_Backtab, NamedKey::tab},
      {Qt::Key_Return, NamedKey::enter},
      {Qt::Key_Enter, NamedKey::enter},
      {Qt::Key_Escape, NamedKey::escape},
      {Qt::Key_Backspace, NamedKey::backspace},
      {Qt::Key_Insert, NamedKey::insert},
      {Qt::Key_Delete, NamedKey::delete_key},
      {Qt::Key_Home, NamedKey::home},
      {Qt::Key_End, NamedKey::end},
      {Qt::Key_PageUp, NamedKey::page_up},
      {Qt::Key_PageDown, NamedKey::page_down},
      {Qt::Key_Left, NamedKey::left},
      {Qt::Key_Up, NamedKey::up},
      {Qt::Key_Right, NamedKey::right},
      {Qt::Key_Down, NamedKey::down},
      {Qt::Key_Pause, NamedKey::pause},
      {Qt::Key_Print, NamedKey::print_screen},
      {Qt::Key_ScrollLock, NamedKey::scroll_lock},
  };
  for (const auto& [code, name] : NAMED) {
    if (code == qt_key) return Key::named(name);
  }
  return std::nullopt;
}

// Lock keys count as modifiers here too, so pressing one is ignored instead of being reported as
// unusable.
bool is_modifier_key(int qt_key) {
  switch (qt_key) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<KeyCombination> combination_from_key_press(int qt_key, Qt::KeyboardModifiers modifiers) {
  const std::optional<Key> key = key_from_qt(qt_key);
  if (!key) return std::nullopt;
  KeyCombination combination;
  combination.key = *key;
  combination.modifiers.ctrl = modifiers.testFlag(Qt::ControlModifier);
  combination.modifiers.alt = modifiers.testFlag(Qt::AltModifier);
  // Qt reports Shift+Tab as its own key.
  combination.modifiers.shift = modifiers.testFlag(Qt::ShiftModifier) || qt_key == Qt::Key_Backtab;
  combination.modifiers.super = modifiers.testFlag(Qt::MetaModifier);
  return combination;
}

HotkeyField::HotkeyField(QWidget* parent) : QLineEdit(parent) {
  // Read-only keeps typed characters out while key presses still arrive here.
  setReadOnly(true);
  setAlignment(Qt::AlignCenter);
}

void HotkeyField::set_handlers(std::function<void(const KeyCombination&)> on_pressed,
                               std::function<void()> on_unusable) {
  _on_pressed = std::move(on_pressed);
  _on_unusable = std::move(on_unusable);
}

void HotkeyField::set_recording_handler(std::function<void(bool recording)> on_recording) {
  _on_recording = std::move(on_recording);
}

// Losing focus and being hidden can both report the same stop; the comparison lets the listener
// hear it once. The state is stored before the call, so is_recording() already agrees inside the
// handler.
void HotkeyField::_set_recording(bool recording) {
  if (recording == _recording) return;
  _recording = recording;
  if (_on_recording) _on_recording(recording);
}

void HotkeyField::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  _set_recording(true);
}

void HotkeyField::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  _set_recording(false);
}

void HotkeyField::hideEvent(QHideEvent* event) {
  QLineEdit::hideEvent(event);
  _set_recording(false);
}

void HotkeyField::show_combination(const std::optional<KeyCombination>& combination) {
  setText(combination ? QString::fromStdString(format_key_combination(*combination)) : QString());
}

bool HotkeyField::event(QEvent* event) {
  // A combination pressed here is being chosen, not run: no shortcut of the window takes it.
  // Plain Tab still moves the focus on, so the field can be left with the keyboard.
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Shift is absent from the mask, so Shift+Tab still moves the focus back, while Ctrl+Tab is
    // recorded.
    const bool plain_tab = (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
                           !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (!plain_tab) {
      // Accepting the override makes Qt deliver the key as an ordinary KeyPress, handled below,
      // instead of firing a shortcut.
      event->accept();
      return true;
    }
  }
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
      return QLineEdit::event(event);
    // Called directly, because the base class's event() may use Tab for focus movement before
    // keyPressEvent sees it.
    keyPressEvent(key);
    return true;
  }
  return QLineEdit::event(event);
}

void HotkeyField::keyPressEvent(QKeyEvent* event) {
  event->accept();
  // A held key reports once, and the Ctrl pressed on the way to Ctrl+K does not trigger
  // _on_unusable.
  if (event->isAutoRepeat() || is_modifier_key(event->key())) return;
  if (const auto combination = combination_from_key_press(event->key(), event->modifiers())) {
    if (_on_pressed) _on_pressed(*combination);
  } else if (_on_unusable) {
    _on_unusable();
  }
}

}  // namespace vocarel
