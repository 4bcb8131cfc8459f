// What ties a view's controls to Settings: each control shows what Settings holds and is
// shown again whenever that member changes, whoever changed it; each change the user makes
// is written through Settings, and nothing is read back from a control afterwards.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings.h"

class QAbstractButton;

namespace vocarel {

// Runs one write to Settings; the window's version reports a failed save and goes on.
using SettingStore = std::function<void(const std::function<void()>& write)>;

class SettingBinding {
 public:
  // settings must outlive the binding; the binding stops listening when it goes.
  SettingBinding(Settings& settings, SettingStore store);
  ~SettingBinding();
  SettingBinding(const SettingBinding&) = delete;
  SettingBinding& operator=(const SettingBinding&) = delete;

  Settings& settings() const { return _settings; }
  void write(const std::function<void()>& write) const { _store(write); }

  // show runs now and whenever the member (section, name) changes.
  void follow(std::string_view section, std::string_view name, std::function<void()> show);
  // A check box or switch that shows the flag and writes each toggle (a click, a key, an
  // assistive technology's action alike).
  void bind_flag(QAbstractButton* button, const setting::FlagKey& key);

 private:
  struct Follower {
    std::string section;
    std::string name;
    std::function<void()> show;
  };
  Settings& _settings;
  SettingStore _store;
  std::vector<Follower> _followers;
  Settings::ListenerId _listener;
};

}  // namespace vocarel
