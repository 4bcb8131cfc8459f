// The queue's controls on desktop-wide key combinations: bound from the "hotkeys" setting at
// start and after each change, and chosen in three fields of the reading rules window.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QWidget>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/i18n.h"
#include "ui/app.h"
#include "ui/app_window_helpers.h"
#include "ui/hotkey_field.h"
#include "ui/theme.h"
#include "ui/widgets/painted_icons.h"

namespace vocarel {

namespace {

struct HotkeyAction {
  const char* setting;    // member of "hotkeys"
  const char* label_key;  // its field's label
};
constexpr HotkeyAction HOTKEY_ACTIONS[] = {
    {"skip", "rules_hotkey_skip"},
    {"clear", "rules_hotkey_clear"},
    {"pause", "rules_hotkey_pause"},
};

}  // namespace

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
  for (const HotkeyAction& action : HOTKEY_ACTIONS) {
    const std::optional<KeyCombination> combination = settings->hotkey(action.setting);
    if (!combination) continue;
    const std::string setting = action.setting;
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

void VocarelApp::_add_hotkey_fields(QWidget* card, QGridLayout* grid, int& row) {
  auto* title = make_label(card, "text", 13, true, qs(t("rules_hotkeys_title")));
  title->setWordWrap(true);
  grid->addWidget(title, row++, 0, 1, 2);

  auto* note = make_label(card, "muted", 12, false);
  note->setObjectName("rules_hotkey_note");
  note->setWordWrap(true);
  note->setVisible(false);

  // The three side by side: the window stays short enough to sit over the smallest main window.
  auto* fields = new QWidget(card);
  auto* columns = new QGridLayout(fields);
  columns->setContentsMargins(0, 0, 0, 0);
  columns->setHorizontalSpacing(12);
  columns->setVerticalSpacing(4);
  int column = 0;
  for (const HotkeyAction& action : HOTKEY_ACTIONS) {
    auto* label = make_label(fields, "muted", 12, false, qs(t(action.label_key)));
    QHBoxLayout* line = nullptr;
    QWidget* holder = make_row(fields, &line, 0, 0, 0, 0);
    line->setSpacing(2);
    const std::string setting = action.setting;
    auto* field = new HotkeyField(holder);
    field->setObjectName(qs("rules_hotkey_" + setting));
    field->setMinimumWidth(120);
    field->setAccessibleName(label->text());
    field->setToolTip(qs(t("rules_hotkey_tip")));
    field->show_combination(settings->hotkey(action.setting));
    label->setBuddy(field);
    field->set_handlers(
        [this, field, note, setting](const KeyCombination& combination) {
          for (const HotkeyAction& other : HOTKEY_ACTIONS) {
            if (other.setting != setting && settings->hotkey(other.setting) == combination) {
              note->setText(qs(t("rules_hotkey_in_use", {{"keys", format_key_combination(combination)}})));
              note->setVisible(true);
              field->show_combination(settings->hotkey(setting));
              return;
            }
          }
          note->setVisible(false);
          _storing([&] { settings->set_hotkey(setting, format_key_combination(combination)); });
          field->show_combination(settings->hotkey(setting));
          _bind_hotkeys();
        },
        [note] {
          note->setText(qs(t("rules_hotkey_unusable")));
          note->setVisible(true);
        });

    auto* remove = new QToolButton(holder);
    remove->setObjectName(qs("rules_hotkey_" + setting + "_remove"));
    remove->setIcon(clear_icon(palette_color("muted")));
    remove->setAutoRaise(true);
    remove->setCursor(Qt::PointingHandCursor);
    remove->setToolTip(qs(t("rules_hotkey_remove_tip")));
    remove->setAccessibleName(qs(t("rules_hotkey_remove_tip")));
    QObject::connect(remove, &QToolButton::clicked, this, [this, field, note, setting] {
      note->setVisible(false);
      _storing([&] { settings->set_hotkey(setting, ""); });
      field->show_combination(std::nullopt);
      _bind_hotkeys();
    });

    line->addWidget(field, 1);
    line->addWidget(remove);
    columns->addWidget(label, 0, column);
    columns->addWidget(holder, 1, column++);
  }
  grid->addWidget(fields, row++, 0, 1, 2);
  grid->addWidget(note, row++, 0, 1, 2);
}

}  // namespace vocarel
