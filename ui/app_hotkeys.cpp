// The queue's controls on desktop-wide key combinations: bound from the "hotkeys" setting at
// start and after each change (chosen in the reading rules window), let go while one of that
// window's key fields waits for keys.
#include <QTimer>
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/i18n.h"
#include "ui/app.h"

namespace vocarel {

void VocarelApp::_start_hotkeys() {
  if (!_hotkeys_due || _closing) return;
  _hotkeys_due = false;
  if (!_components.make_global_hotkeys) return;
  // A press arrives on the facility's own thread; the queue is driven from this one.
  _hotkeys = _components.make_global_hotkeys([this](std::function<void()> task) {
    QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
  });
  _bind_hotkeys();
}

void VocarelApp::_bind_hotkeys() {
  if (!_hotkeys) return;
  _hotkeys->unbind_all();
  // A field is waiting for keys: the combinations come back when it is done.
  if (_hotkey_fields_recording > 0) return;
  std::vector<std::pair<HotkeyBinding, KeyCombination>> failures;
  for (const std::string_view action : setting::HOTKEY_ACTIONS) {
    const std::optional<KeyCombination> combination = settings->hotkey(action);
    if (!combination) continue;
    const std::string setting(action);
    // A press posted just before the window closed finds nothing left to control.
    const HotkeyBinding outcome = _hotkeys->bind(*combination, [this, setting] {
      if (_closing) return;
      if (setting == "skip") {
        _on_queue_skip();
      } else if (setting == "clear") {
        _on_queue_clear();
      } else {
        _on_queue_pause_toggle();
      }
    });
    if (outcome != HotkeyBinding::bound) failures.emplace_back(outcome, *combination);
  }
  if (failures.empty()) return;
  _report_problem([failures] {
    std::string text;
    for (const auto& [outcome, combination] : failures) {
      if (!text.empty()) text += " ";
      text += hotkey_binding_problem(outcome, combination);
    }
    return text;
  });
}

void VocarelApp::_on_hotkey_field_recording(bool recording) {
  _hotkey_fields_recording = std::max(0, _hotkey_fields_recording + (recording ? 1 : -1));
  if (_closing || !_hotkeys) return;
  if (recording) {
    if (_hotkey_fields_recording == 1) _hotkeys->unbind_all();
    return;
  }
  // Later, so that the focus going from one field to the next does not bind everything
  // only to let it go again.
  QTimer::singleShot(0, this, [this] {
    if (_hotkey_fields_recording == 0 && !_closing) _bind_hotkeys();
  });
}

}  // namespace vocarel
