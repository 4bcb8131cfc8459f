// The settings panel under the source cards: a column of rows, the first the boxes that say
// what is read aloud. The boxes and every switch made with add_flag_switch show what
// Settings holds and write each change through it, so whoever acts on a setting (the
// session, the overlay) listens to Settings rather than to a widget.
//
// A row is added with add_row, in the order rows are to be shown: build what it holds with
// the returned row as parent and add it to the row's layout.
#pragma once

#include <functional>
#include <utility>

#include "core/settings.h"
#include "ui/views/setting_binding.h"
#include "ui/widgets/rounded_panel.h"

class QHBoxLayout;
class QVBoxLayout;

namespace vocarel {

class OnOffSwitch;

class SettingsPanel : public RoundedPanel {
  Q_OBJECT

 public:
  // Object name "settings_panel".
  SettingsPanel(Settings& settings, SettingStore store, QWidget* parent);

  // A new row at the bottom, laid out left to right inside the panel's side margins.
  QWidget* add_row(QHBoxLayout** line, int top = 0, int bottom = 8);
  // A block built elsewhere (with this panel as parent), as the next row.
  void add_block(QWidget* block);
  // An on/off switch in the panel's colours bound to the flag.
  OnOffSwitch* add_flag_switch(QWidget* row, const setting::FlagKey& key, const char* object_name);
  // A switch or box that shows `shown` (whenever one of the members changes) and leaves the
  // user's toggles to the caller, for a flag that is more than one member (consent asked first).
  void follow(const setting::FlagKey& key, std::function<void()> show) {
    _binding.follow(key.section, key.name, std::move(show));
  }

  // For a control of a row bound to another kind of member.
  SettingBinding& binding() { return _binding; }

  // The boxes' words, tips and descriptions in the current language.
  void refresh_texts();

 private:
  SettingBinding _binding;
  QVBoxLayout* _rows = nullptr;
};

}  // namespace vocarel
