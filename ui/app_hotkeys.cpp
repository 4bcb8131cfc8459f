// The queue's controls on desktop-wide key combinations: bound from the "hotkeys" setting at
// start and after each change (chosen in the reading rules window).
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

}  // namespace vocarel
