/*
 * Settings announces a change by section and name, the matching followers redraw from it, and a
 * user's toggle goes back through the store, which closes the loop.
 */
#include "ui/views/setting_binding.h"

#include <QAbstractButton>
#include <QSignalBlocker>
#include <utility>

namespace vocarel {

SettingBinding::SettingBinding(Settings& settings, SettingStore store)
    : _settings(settings), _store(std::move(store)) {
  _listener = _settings.on_change([this](std::string_view section, std::string_view name) {
    // show must not call follow: growing _followers here would invalidate the loop.
    for (const Follower& follower : _followers)
      if (follower.section == section && follower.name == name) follower.show();
  });
}

SettingBinding::~SettingBinding() { _settings.remove_listener(_listener); }

void SettingBinding::follow(std::string_view section, std::string_view name, std::function<void()> show) {
  // Runs before the move below empties show.
  show();
  _followers.push_back({std::string(section), std::string(name), std::move(show)});
}

void SettingBinding::bind_flag(QAbstractButton* button, const setting::FlagKey& key) {
  button->setCheckable(true);
  follow(key.section, key.name, [this, button, key] {
    // Without this, showing a changed value would emit toggled and write it again.
    const QSignalBlocker quiet(button);
    button->setChecked(_settings.get(key));
    button->update();
  });
  QObject::connect(button, &QAbstractButton::toggled, button,
                   [this, key](bool on) { write([&] { _settings.set(key, on); }); });
}

}  // namespace vocarel
