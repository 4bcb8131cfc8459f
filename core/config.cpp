#include "core/config.h"

#include <iterator>
#include <stdexcept>
#include <system_error>

#include "base/files/config_file.h"
#include "base/files/paths.h"
#include "base/json/json_depth.h"

namespace vocarel {

using nlohmann::ordered_json;

std::optional<ordered_json> parse_config_text(std::string_view bytes) {
  // Editors on Windows add a byte-order mark to UTF-8 files they save; it says nothing about
  // the settings, so it must not cost them. Only one: the parser would skip a second one
  // silently, and no editor writes two.
  constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
  if (bytes.starts_with(BYTE_ORDER_MARK)) bytes.remove_prefix(BYTE_ORDER_MARK.size());
  if (bytes.starts_with(BYTE_ORDER_MARK)) return std::nullopt;
  // The parser rejects bytes that are not UTF-8 as well as malformed JSON.
  auto tree = parse_json_bounded<ordered_json>(bytes);
  if (tree.is_discarded() || !tree.is_object()) return std::nullopt;
  return tree;
}

std::string config_file_text(const ordered_json& tree, std::string_view line_ending) {
  // A string that is not UTF-8 can only come from code, never from the file; writing
  // U+FFFD in its place keeps every other setting saved instead of failing the save.
  std::string text = tree.dump(2, ' ', /*ensure_ascii=*/false, ordered_json::error_handler_t::replace);
  if (line_ending == "\n") return text;
  // Line feeds inside strings are written as \n escapes, so every raw one ends a line.
  std::string converted;
  converted.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    if (c == '\n') {
      converted += line_ending;
    } else {
      converted += c;
    }
  }
  return converted;
}

void _deep_merge(ordered_json& base, const ordered_json& override) {
  if (!base.is_object()) {
    base = override;
    return;
  }
  if (!override.is_object()) return;
  for (auto member = override.begin(); member != override.end(); ++member) {
    auto existing = base.find(member.key());
    if (member->is_object() && existing != base.end() && existing->is_object()) {
      _deep_merge(*existing, *member);
    } else {
      base[member.key()] = *member;
    }
  }
}

namespace {

bool blank(std::string_view bytes) { return bytes.find_first_not_of(" \t\r\n") == std::string_view::npos; }

}  // namespace

ordered_json loaded_settings(std::optional<std::string_view> bytes) {
  ordered_json tree = DEFAULTS;
  if (!bytes) return tree;
  if (auto file_tree = parse_config_text(*bytes)) _deep_merge(tree, *file_tree);
  return tree;
}

ConfigManager::ConfigManager(const std::filesystem::path& folder) : path(folder / CONFIG_FILENAME) {
  remove_stale_temporaries(path);
  SettingsFileRead file = read_settings_file(path);
  data = DEFAULTS;
  if (file.outcome == SettingsFileRead::Outcome::missing) return;
  if (file.outcome == SettingsFileRead::Outcome::refused) {
    _refusal = std::move(file.reason);
    return;
  }
  if (auto tree = parse_config_text(file.bytes)) {
    _deep_merge(data, *tree);
  } else if (file.through_link) {
    // The link's target is some other file of the user's (or of whoever planted the link):
    // a copy of it is no remedy, and writing settings over it would destroy it.
    _refusal = "a symbolic link to a file that holds no settings";
  } else if (!blank(file.bytes)) {
    // A blank file (a save cut short before writes were atomic) holds nothing worth a
    // copy, and keeping it would overwrite an older copy that does.
    _unreadable_bytes = std::move(file.bytes);
  }
}

std::string ConfigManager::refusal() const { return _refusal.value_or(""); }

std::filesystem::path ConfigManager::unreadable_copy() const {
  if (!_unreadable_bytes) return {};
  return path.parent_path() / UNREADABLE_CONFIG_FILENAME;
}

ordered_json ConfigManager::get(std::initializer_list<std::string> keys, ordered_json default_value) const {
  const ordered_json* node = &data;
  for (const std::string& key : keys) {
    if (!node->is_object()) return default_value;
    auto member = node->find(key);
    if (member == node->end()) return default_value;
    node = &*member;
  }
  return *node;
}

void ConfigManager::set(std::initializer_list<std::string> keys, ordered_json value) {
  if (keys.size() == 0) throw std::invalid_argument("ConfigManager::set needs at least one key");
  if (!data.is_object()) data = ordered_json::object();
  ordered_json* node = &data;
  const std::string* last = std::prev(keys.end());
  for (const std::string* key = keys.begin(); key != last; ++key) {
    ordered_json& child = (*node)[*key];  // appended as null when missing
    if (!child.is_object()) child = ordered_json::object();
    node = &child;
  }
  (*node)[*last] = std::move(value);
  save();
}

SettingsSnapshot ConfigManager::snapshot() const {
  if (_refusal) {
    throw std::runtime_error(path_text(path) + " is left as it is until it can be read (" + *_refusal + ")");
  }
  SettingsSnapshot snapshot{config_file_text(data, native_line_ending()), std::nullopt};
  // A larger file would be refused at the next start: better not written than lost then.
  if (snapshot.text.size() > MAX_SETTINGS_FILE_BYTES) {
    throw std::runtime_error("cannot write " + path_text(path) + ": the settings exceed " +
                             std::to_string(MAX_SETTINGS_FILE_BYTES) + " bytes");
  }
  snapshot.unreadable_bytes = std::move(_unreadable_bytes);
  _unreadable_bytes.reset();
  return snapshot;
}

void ConfigManager::save() const {
  SettingsSnapshot taken = snapshot();
  try {
    write_settings_snapshot(path, taken);
  } catch (...) {
    _unreadable_bytes = std::move(taken.unreadable_bytes);  // still to be kept, next time
    throw;
  }
}

void write_settings_snapshot(const std::filesystem::path& path, SettingsSnapshot& snapshot) {
  // Kept before the file is replaced, and only once: after this save config.json holds
  // settings again.
  if (snapshot.unreadable_bytes) {
    write_file_atomically(path.parent_path() / UNREADABLE_CONFIG_FILENAME, *snapshot.unreadable_bytes);
    snapshot.unreadable_bytes.reset();
  }
  write_file_atomically(path, snapshot.text);
}

void _migrate_old_config(const std::filesystem::path& base_dir) {
  namespace fs = std::filesystem;
  fs::path temp;
  try {
    fs::path old_file = base_dir / CONFIG_FILENAME;
    fs::path new_file = data_dir() / CONFIG_FILENAME;
    std::error_code error;
    if (!fs::exists(old_file, error) || error) return;
    // Not following links: a dangling link at the new name still counts as a file there.
    fs::file_status new_status = fs::symlink_status(new_file, error);
    if (new_status.type() == fs::file_type::none || fs::exists(new_status)) return;
    // Taken before the copy reads the file, which can move its access time.
    std::optional<FileTimes> times = read_file_times(old_file);
    fs::perms permissions = fs::status(old_file).permissions();
    // The copy goes to a temporary name first and takes the real one only when complete:
    // a half-written config.json would be taken for the migrated file and the old one,
    // never looked at again, would be lost.
    temp = temporary_sibling(new_file);
    fs::copy_file(old_file, temp, fs::copy_options::none);
    if (times) apply_file_times(temp, *times);
    fs::permissions(temp, permissions, fs::perm_options::replace, error);
    replace_file(temp, new_file);
    temp.clear();
  } catch (...) {
    // The legacy copy is a convenience: without it the program starts from the defaults.
  }
  if (!temp.empty()) {
    std::error_code ignored;
    fs::remove(temp, ignored);
  }
}

}  // namespace vocarel
