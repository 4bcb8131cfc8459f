/*
 * Reads and writes settings in one JSON tree held by the store, through keys that carry type,
 * fallback and bounds. Reads look the member up anew and repair bad values in the result only,
 * leaving the tree as it was. Writes all pass through _put, which changes the tree, saves if asked
 * and then tells the listeners, so a listener already reads the new value. Saving is done on the
 * spot until write_in_background has made a writer; from then on save() hands it snapshots.
 */
#include "core/settings.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/web_overlay.h"

namespace vocarel {

using nlohmann::ordered_json;

namespace {

// The member a key names in a tree, or null when a node on the way is missing or no object.
const ordered_json* find_member(const ordered_json& tree, std::string_view section, std::string_view name) {
  // The pointer returned leads into the tree itself, so it must be used before the tree is
  // changed.
  const ordered_json* node = &tree;
  if (!section.empty()) {
    if (!node->is_object()) return nullptr;
    const auto member = node->find(section);
    if (member == node->end()) return nullptr;
    node = &*member;
  }
  if (!node->is_object()) return nullptr;
  const auto member = node->find(name);
  return member == node->end() ? nullptr : &*member;
}

// Values are used only when they have the key's type: a hand-edited file with a text where
// a number belongs gives that setting its default, not a failure.
bool read(const ordered_json& tree, const setting::FlagKey& key) {
  const ordered_json* value = find_member(tree, key.section, key.name);
  return value && value->is_boolean() ? value->get<bool>() : key.fallback;
}

// A wrong type gives the fallback, but a number out of range gives the nearest bound:
// overlay_alpha as a text reads as 0.85, as 0.05 it reads as 0.2. Integers count as numbers too.
double read(const ordered_json& tree, const setting::NumberKey& key) {
  const ordered_json* value = find_member(tree, key.section, key.name);
  const double number = value && value->is_number() ? value->get<double>() : key.fallback;
  return std::clamp(number, key.low, key.high);
}

// The key's upper bound must not be negative, or its cast to unsigned below would become a huge
// limit. With likes_threshold, 0 reads as 1, and 5.5 as the fallback 100.
long long read(const ordered_json& tree, const setting::WholeKey& key) {
  const ordered_json* value = find_member(tree, key.section, key.name);
  if (!value || !value->is_number_integer()) return key.fallback;
  // An unsigned member above the signed range reads as the upper bound, not as a negative.
  if (value->is_number_unsigned() &&
      value->get<unsigned long long>() > static_cast<unsigned long long>(key.high))
    return key.high;
  return std::clamp(value->get<long long>(), key.low, key.high);
}

// Nothing, rather than the key's fallback, so callers can tell a missing text from a stored empty
// one.
std::optional<std::string> read_text(const ordered_json& tree, const setting::TextKey& key) {
  const ordered_json* value = find_member(tree, key.section, key.name);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::vector<std::string> read(const ordered_json& tree, const setting::ListKey& key) {
  std::vector<std::string> out;
  const ordered_json* value = find_member(tree, key.section, key.name);
  if (!value || !value->is_array()) return out;
  for (const auto& item : *value)
    if (item.is_string()) out.push_back(item.get<std::string>());
  return out;
}

}  // namespace

SpeakingRules speaking_rules_from_settings(const ordered_json& settings) {
  using namespace setting;
  SpeakingRules rules;
  // Here the defaults are those of SpeakingRules itself, not the keys' fallbacks.
  if (!settings.is_object()) return rules;
  for (std::size_t slot = 0; slot < SOURCE_COUNT; ++slot)
    rules.read_aloud[slot] = read(settings, SOURCE_SLOTS[slot].read_aloud);
  rules.skip_commands = read(settings, SKIP_COMMANDS);
  rules.ignored_users = read(settings, IGNORED_USERS);
  rules.banned_words = read(settings, BANNED_WORDS);
  // A word that is not recognised, or is missing, leaves the value SpeakingRules started with; the
  // key's own fallback plays no part. The format and the emoji rule below work alike.
  rules.banned_words_action =
      banned_words_action_from_word(read_text(settings, BANNED_WORDS_ACTION).value_or(""))
          .value_or(rules.banned_words_action);
  // A negative or out-of-range length reads as no limit rather than as silence.
  const long long max_chars = read(settings, MAX_SPOKEN_CHARS);
  // 200 stays 200, while -5 and 2000000 both become 0. The upper limit also keeps the cast to int
  // within range.
  rules.max_spoken_chars = max_chars > 0 && max_chars <= 1'000'000 ? static_cast<int>(max_chars) : 0;
  rules.spoken_format =
      spoken_format_from_word(read_text(settings, SPOKEN_FORMAT).value_or("")).value_or(rules.spoken_format);
  rules.emoji_speech =
      emoji_speech_from_word(read_text(settings, EMOJI_SPEECH).value_or("")).value_or(rules.emoji_speech);
  rules.min_gift_diamonds = read(settings, MIN_GIFT_DIAMONDS);
  EventRules& events = rules.events;
  events.paid_only = read(settings, READ_PAID_ONLY);
  events.super_chats = read(settings, READ_SUPER_CHATS);
  events.memberships = read(settings, READ_MEMBERSHIPS);
  events.tiktok_subscriptions = read(settings, READ_TIKTOK_SUBSCRIPTIONS);
  events.questions = read(settings, READ_QUESTIONS);
  events.likes = read(settings, READ_LIKES);
  events.likes_threshold = read(settings, LIKES_THRESHOLD);
  events.min_super_chat = read(settings, MIN_SUPER_CHAT);
  return rules;
}

Settings::Settings(const std::filesystem::path& folder) : _store(folder) {}

bool Settings::get(const setting::FlagKey& key) const { return read(_store.data, key); }
double Settings::get(const setting::NumberKey& key) const { return read(_store.data, key); }
long long Settings::get(const setting::WholeKey& key) const { return read(_store.data, key); }
std::string Settings::get(const setting::TextKey& key) const {
  return read_text(_store.data, key).value_or(std::string(key.fallback));
}
std::vector<std::string> Settings::get(const setting::ListKey& key) const { return read(_store.data, key); }

std::optional<std::string> Settings::stored_text(const setting::TextKey& key) const {
  return read_text(_store.data, key);
}

// The action serves as the member name inside the "hotkeys" object, so a lookup goes hotkeys, then
// "skip".
std::optional<KeyCombination> Settings::hotkey(std::string_view action) const {
  const auto text = read_text(_store.data, setting::TextKey{setting::HOTKEYS, action, ""});
  if (!text) return std::nullopt;
  return parse_key_combination(*text);
}

// Reads the member directly because get() would turn a missing port into 0. The vocarel:: is
// needed: inside this method the plain name means the method itself.
std::optional<int> Settings::web_overlay_port() const {
  const ordered_json* value = find_member(_store.data, {}, setting::WEB_OVERLAY_PORT.name);
  if (!value || !value->is_number()) return std::nullopt;
  return vocarel::web_overlay_port(value->get<double>());
}

SpeakingRules Settings::speaking_rules() const { return speaking_rules_from_settings(_store.data); }

RuntimeSettings Settings::runtime_settings(const EnvironmentLookup& environment) const {
  return read_runtime_settings(_store.data, environment);
}

void Settings::set(const setting::FlagKey& key, bool value) { _put(key.section, key.name, value, true); }

// Bounds are applied on reading, not here: a volume set to 1.5 is stored as 1.5 and read back as
// 1.0. For a whole key the fraction is cut, not rounded, so 180.9 is stored as 180.
void Settings::set(const setting::NumberKey& key, double value) {
  _put(key.section, key.name,
       key.whole ? ordered_json(static_cast<long long>(std::trunc(value))) : ordered_json(value), true);
}

void Settings::set(const setting::WholeKey& key, long long value) {
  _put(key.section, key.name, value, true);
}

void Settings::set(const setting::TextKey& key, const std::string& value) {
  _put(key.section, key.name, value, true);
}

void Settings::set(const setting::ListKey& key, const std::vector<std::string>& value) {
  _put(key.section, key.name, value, true);
}

void Settings::set_hotkey(std::string_view action, const std::string& combination) {
  _put(setting::HOTKEYS, action, combination, true);
}

// Listeners are told as with set(), but nothing is saved. The value still reaches the file with
// the next save of any setting, since a save takes the whole tree.
void Settings::hold(const setting::NumberKey& key, double value) {
  _put(key.section, key.name,
       key.whole ? ordered_json(static_cast<long long>(std::trunc(value))) : ordered_json(value), false);
}

void Settings::hold(const setting::TextKey& key, const std::string& value) {
  _put(key.section, key.name, value, false);
}

// Without a writer a failure is thrown to whoever called set(). The writer gets a snapshot, so
// later changes to the tree do not alter a save already handed over.
void Settings::save() const {
  if (_writer) {
    _writer->put(_store.snapshot());
  } else {
    _store.save();
  }
}

void Settings::write_in_background(SettingsWriter::Failed failed, SettingsWriter::Write write) {
  // A second call keeps the existing writer and its write function; only the failure callback is
  // replaced.
  if (!_writer) _writer = std::make_unique<SettingsWriter>(_store.path, std::move(write));
  _writer->on_failure(std::move(failed));
}

void Settings::finish_saves() {
  if (_writer) _writer->finish();
}

void Settings::stop_telling_failures() {
  if (!_writer) return;
  // Cleared before the wait, so a save that fails during finish() is no longer told to the old
  // callback.
  _writer->on_failure({});
  // A failure told before lands before this returns.
  try {
    _writer->finish();
  } catch (const std::exception&) {
    // Told already, or the caller's own finish_saves() throws it again.
  }
}

Settings::ListenerId Settings::on_change(Listener listener) {
  _listeners.push_back(std::move(listener));
  // The id is the listener's index, which holds because entries are never erased.
  return _listeners.size() - 1;
}

void Settings::remove_listener(ListenerId id) {
  // Emptied instead of erased: with listeners 0, 1 and 2, erasing 1 would move the last one to
  // index 1 and make its id wrong. Removing twice or with an unknown id does nothing.
  if (id < _listeners.size()) _listeners[id] = nullptr;
}

void Settings::_put(std::string_view section, std::string_view name, ordered_json value, bool save_now) {
  // Missing objects on the way are made; a member on the way that holds something else
  // than an object (a hand edit) is replaced by one.
  if (!_store.data.is_object()) _store.data = ordered_json::object();
  ordered_json* node = &_store.data;
  if (!section.empty()) {
    node = &(*node)[std::string(section)];
    if (!node->is_object()) *node = ordered_json::object();
  }
  (*node)[std::string(name)] = std::move(value);
  if (save_now) {
    try {
      save();
    } catch (...) {
      // Listeners hear of the change once either way: here when the save throws, since the rethrow
      // skips the call at the end, or there when it succeeds.
      _changed(section, name);  // the value is in memory all the same
      throw;
    }
  }
  _changed(section, name);
}

void Settings::_changed(std::string_view section, std::string_view name) const {
  // By index and by copy: a listener may add or remove listeners while it runs, which a
  // range over the vector would not survive.
  // NOLINTNEXTLINE(modernize-loop-convert)
  for (std::size_t id = 0; id < _listeners.size(); ++id) {
    // The size is read again on each pass, so a listener added during the round is called in it
    // too, and one removed before its turn is skipped. The copy keeps a listener alive that
    // removes itself while running.
    const Listener listener = _listeners[id];
    if (listener) listener(section, name);
  }
}

}  // namespace vocarel
