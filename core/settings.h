// The program's settings, typed. Every member of config.json is a named key here with its
// type, its default and its bounds; Settings reads them through the file store below it
// (ConfigManager: load, atomic save, the copy of an unreadable file) and is the one place
// that looks at the JSON: everyone else asks for a key and gets a value of the key's type.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config.h"
#include "core/key_combination.h"
#include "core/runtime_settings.h"
#include "core/setting_keys.h"
#include "core/settings_writer.h"
#include "core/source_slots.h"
#include "core/speaking_rules.h"

namespace vocarel {

// The reading rules' members as a SpeakingRules; a member that is missing or of the wrong
// type keeps its default, and list entries that are not strings are left out.
SpeakingRules speaking_rules_from_settings(const nlohmann::ordered_json& settings);

class Settings {
 public:
  // Loads folder/config.json once, as the store does (DEFAULTS when it cannot be read).
  explicit Settings(const std::filesystem::path& folder);

  bool get(const setting::FlagKey& key) const;
  double get(const setting::NumberKey& key) const;
  long long get(const setting::WholeKey& key) const;
  std::string get(const setting::TextKey& key) const;
  std::vector<std::string> get(const setting::ListKey& key) const;
  // The text when the member holds one, absent otherwise (a voice id that was never chosen
  // differs from one stored as "").
  std::optional<std::string> stored_text(const setting::TextKey& key) const;
  // The key combination of a queue action ("skip", "clear", "pause"); a member that is
  // missing, empty, not text or no combination binds nothing.
  std::optional<KeyCombination> hotkey(std::string_view action) const;
  // The browser overlay's kept port; absent until one was picked, or when the member holds
  // something that is no port (a hand edit), so a new one is picked.
  std::optional<int> web_overlay_port() const;
  SpeakingRules speaking_rules() const;
  // The hand-set service members, with the environment over them.
  RuntimeSettings runtime_settings(const EnvironmentLookup& environment = process_environment) const;

  // Each set stores the value and saves: it writes the file at once, or hands the new bytes
  // to the writer once write_in_background was called. A failed write leaves the value in
  // memory and throws std::runtime_error, as the store does; in the background only a
  // refusal or settings too large are thrown at once, and a failed write is told to the
  // function given there.
  void set(const setting::FlagKey& key, bool value);
  void set(const setting::NumberKey& key, double value);
  void set(const setting::WholeKey& key, long long value);
  void set(const setting::TextKey& key, const std::string& value);
  void set(const setting::ListKey& key, const std::vector<std::string>& value);
  void set_hotkey(std::string_view action, const std::string& combination);
  // One step of a drag: held in memory now, written by the next save().
  void hold(const setting::NumberKey& key, double value);
  void hold(const setting::TextKey& key, const std::string& value);
  void save() const;

  // From now on the file is written on a thread of its own (SettingsWriter), so that no
  // save waits on the disk; failed is told the reason of each write that fails, on that
  // thread. Call stop_telling_failures() before failed's receiver goes. write puts the
  // bytes on the disk (a test's may wait first).
  void write_in_background(SettingsWriter::Failed failed,
                           SettingsWriter::Write write = write_settings_snapshot);
  // Waits until every save so far is on the disk, trying a failed one once more; throws
  // std::runtime_error with the reason when the newest is not. At once when saves are
  // written in place.
  void finish_saves();
  // No more failures are told, from when this returns.
  void stop_telling_failures();

  // Called after every set or hold with the key's section (empty at the top) and name, so
  // views follow the settings instead of the reverse.
  using Listener = std::function<void(std::string_view section, std::string_view name)>;
  using ListenerId = std::size_t;
  ListenerId on_change(Listener listener);
  // A view that goes before the settings do (a dialog closed) stops listening here; safe
  // from inside a listener.
  void remove_listener(ListenerId id);

  // The copy kept of a config.json that could not be read; empty when there is none.
  std::filesystem::path unreadable_copy() const { return _store.unreadable_copy(); }
  // Why config.json is never written over in this run (every save throws); empty when saves
  // may go ahead.
  std::string refusal() const { return _store.refusal(); }
  const std::filesystem::path& path() const { return _store.path; }

 private:
  void _put(std::string_view section, std::string_view name, nlohmann::ordered_json value, bool save_now);
  void _changed(std::string_view section, std::string_view name) const;

  ConfigManager _store;
  std::vector<Listener> _listeners;         // by id; a removed one is left empty
  std::unique_ptr<SettingsWriter> _writer;  // null while saves are written in place
};

}  // namespace vocarel
