// The settings store: "config.json" in the data folder, read over DEFAULTS at start and
// written back whole after every change; plus the one-time move of a legacy file.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace vocarel {

inline constexpr const char* CONFIG_FILENAME = "config.json";
// Where a config.json that could not be read is kept before a save replaces it.
inline constexpr const char* UNREADABLE_CONFIG_FILENAME = "config.json.bad";

// Every setting with its default, members in the order the file lists them; made from the
// named keys (core/settings.cpp).
extern const nlohmann::ordered_json DEFAULTS;

// What one save writes: the settings file's bytes, and before them (once) the copy of a
// config.json that was there but held no settings.
struct SettingsSnapshot {
  std::string text;
  std::optional<std::string> unreadable_bytes;
};

// Writes a snapshot to the settings file at path, each file replaced in one step: the copy
// (beside path, as UNREADABLE_CONFIG_FILENAME) first, then path; unreadable_bytes is cleared
// once its copy is made. A copy that cannot be written fails the save, so the file stays.
// Throws std::runtime_error with the path and the system's reason when a step fails.
void write_settings_snapshot(const std::filesystem::path& path, SettingsSnapshot& snapshot);

class ConfigManager {
 public:
  // Loads folder/config.json at once. A missing or malformed file (not JSON, not UTF-8,
  // not an object at the top) gives a fresh copy of DEFAULTS; nothing is written until the
  // first set or save. The temporary files of saves that a killed process left in folder
  // are removed first. A config.json that is there but must not be written over gives
  // DEFAULTS too, and a refusal: one that cannot be read (no permission, an I/O error), one
  // that is not a regular file (a pipe, a device, a folder) or too large, and a symbolic
  // link that does not lead to a settings file.
  explicit ConfigManager(const std::filesystem::path& folder);

  // Why config.json is not used and never written over (every save throws, naming it), in
  // the system's words; empty when the store may save. It holds until the program starts
  // again, so what the user repairs meanwhile is never replaced by this run's defaults.
  std::string refusal() const;

  // The copy the first save makes of a config.json that was there but held no settings,
  // so that a hand-edited file with one comma too few is not lost with its API keys;
  // empty when the file was read, missing or blank.
  std::filesystem::path unreadable_copy() const;

  // The member at keys ("rate"; a section and a name), or default_value when a key is missing or a
  // node on the way is not an object. A member stored as null is returned as null.
  nlohmann::ordered_json get(std::initializer_list<std::string> keys,
                             nlohmann::ordered_json default_value = nullptr) const;

  // Stores value at keys (at least one) and saves. Missing objects on the way are created;
  // a member on the way that holds something else than an object (a hand-edited file) is
  // replaced by an empty object. When the save fails, the value stays in data and the
  // error (std::runtime_error) goes to the caller.
  void set(std::initializer_list<std::string> keys, nlohmann::ordered_json value);

  // Writes the whole tree to path, replacing the file in one step. Throws std::runtime_error
  // with the path and the system's reason when it cannot.
  void save() const;

  // What save() would write, for a writer elsewhere (SettingsWriter); throws as save() does
  // when the store must not write or the settings are too large. The copy of an unreadable
  // file goes with the snapshot: from then on the snapshot's holder keeps it.
  SettingsSnapshot snapshot() const;

  std::filesystem::path path;
  nlohmann::ordered_json data;

 private:
  // The bytes of a config.json that could not be read, until the first save has kept them.
  mutable std::optional<std::string> _unreadable_bytes;
  std::optional<std::string> _refusal;
};

// The tree a store holds after loading its file's bytes (nothing when there is no file or
// it cannot be read): DEFAULTS with the file's tree merged over them, or DEFAULTS alone.
nlohmann::ordered_json loaded_settings(std::optional<std::string_view> bytes);

// Merges override into base in place: objects present on both sides merge recursively,
// anything else in override replaces base's member (of any type) or, when base lacks the
// key, is appended after base's members. When base is not an object it becomes override.
void _deep_merge(nlohmann::ordered_json& base, const nlohmann::ordered_json& override);

// Copies base_dir/config.json (kept beside the program by earlier versions) into the data
// folder, with its access and modification times and permission bits, when it exists there
// and the data folder has none yet. The old file is never touched; every failure is ignored.
void _migrate_old_config(const std::filesystem::path& base_dir);

// The settings file's bytes for a tree: two-space indentation, non-ASCII as UTF-8, the
// given line ending between lines and none after the last "}".
std::string config_file_text(const nlohmann::ordered_json& tree, std::string_view line_ending);

// The tree held by a settings file's bytes, or nothing when they are not a UTF-8 JSON
// object. One byte-order mark in front (an editor's addition) is skipped.
std::optional<nlohmann::ordered_json> parse_config_text(std::string_view bytes);

}  // namespace vocarel
