// The reading rules window: what is read aloud and how (commands, spoken form, emoji, length
// and gift bounds, the queue's limits, ignored users, banned words) and the queue's
// desktop-wide key combinations. Every control shows what Settings holds and follows it
// while the window is open; a change the user makes is written through Settings and
// nothing is read back from a control afterwards. Whoever applies the rules (the window)
// listens to Settings too, so this view knows nothing of the session or the speech queue.
//
// A new rule is one row in the constructor: add_check, add_choice, add_number or add_list
// with the rule's key, its label's string key and the control's object name.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/settings.h"
#include "ui/views/setting_binding.h"

class QGridLayout;
class QLabel;

namespace vocarel {

class ReadingRulesDialog : public QWidget {
  Q_OBJECT

 public:
  using Store = SettingStore;

  // A window of its own over parent (deleted when closed), object name "reading_rules",
  // built in the current interface language.
  ReadingRulesDialog(Settings& settings, Store store, QWidget* parent);

 signals:
  // A key field started (true) or stopped (false) waiting for keys: whoever binds the
  // desktop-wide combinations lets them go meanwhile, or a bound one would run its action
  // instead of reaching the field.
  void hotkey_recording(bool recording);

 private:
  // A choice's words as the menu shows them and as the setting stores them.
  using Choices = std::vector<std::pair<QString, std::string_view>>;

  void add_check(const setting::FlagKey& key, const char* label_key, const char* object_name);
  void add_choice(const setting::TextKey& key, const char* label_key, const char* object_name,
                  Choices choices);
  // shown: the value the box shows for what is stored (a rule may read a stored value
  // otherwise than as it is); absent, the stored number itself. The box holds 0..maximum.
  void add_number(const setting::WholeKey& key, const char* label_key, const char* object_name, int maximum,
                  std::function<long long()> shown = {});
  // A price with cents; the label names the currency it is counted in.
  void add_amount(const setting::NumberKey& key, const QString& label, const char* object_name,
                  double maximum);
  // One entry a line; blank lines and the blanks around an entry do not count.
  void add_list(const setting::ListKey& key, const char* label_key, const char* object_name);
  void add_hotkey_fields();
  // How a comment is spoken, one menu over the two members that decide it ("announce_name"
  // and "spoken_format"): it shows what they mean together and each choice writes both.
  void add_spoken_form();

  // A control's label in the left column and the control in the right one.
  void add_labelled(const char* label_key, QWidget* control);
  void add_labelled(const QString& label_text, QWidget* control);
  // The paid, member and TikTok-only events' rules.
  void add_event_rules();

  Settings& _settings;
  SettingBinding _binding;
  QWidget* _card = nullptr;
  QGridLayout* _grid = nullptr;
  int _row = 0;
};

}  // namespace vocarel
