/*
 * Turns the outcome of a binding attempt into a message for the user, with one text key per
 * failure and the key combination filled in as a field.
 */
#include "core/global_hotkeys.h"

#include "core/i18n.h"

namespace vocarel {

std::string hotkey_binding_problem(HotkeyBinding outcome, const KeyCombination& combination) {
  const Fields fields{{"keys", format_key_combination(combination)}};
  switch (outcome) {
    case HotkeyBinding::bound:
      return {};
    case HotkeyBinding::taken:
      return t("hotkey_taken", fields);
    case HotkeyBinding::unknown_key:
      return t("hotkey_unknown_key", fields);
    case HotkeyBinding::unavailable:
      return t("hotkeys_unavailable", fields);
  }
  return {};
}

}  // namespace vocarel
