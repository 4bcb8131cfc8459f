// DEFAULTS, the tree of a new settings file, made from the named keys in the file's order.
// Apart from the rest of Settings so the file store can be built with nothing else.
#include <cstddef>
#include <string>

#include "core/config.h"
#include "core/setting_keys.h"
#include "core/source_slots.h"

namespace vocarel {

using nlohmann::ordered_json;

namespace {

ordered_json default_of(const setting::FlagKey& key) { return key.fallback; }
ordered_json default_of(const setting::NumberKey& key) {
  // A double would be written with a fraction: the port's fallback 0 would stand in the file as
  // 0.0. The cast makes it the JSON integer 0; a key that is not whole, such as the volume at 1.0,
  // stays a double.
  if (key.whole) return static_cast<long long>(key.fallback);
  return key.fallback;
}
ordered_json default_of(const setting::WholeKey& key) { return key.fallback; }
ordered_json default_of(const setting::TextKey& key) { return std::string(key.fallback); }
ordered_json default_of(const setting::ListKey& /*key*/) { return ordered_json::array(); }

// A section's object comes into being with its first key, since operator[] turns a null member
// into an object. ordered_json keeps insertion order, so the order of these calls is the order of
// the file.
template <typename Key>
void add_default(ordered_json& tree, const Key& key) {
  if (key.section.empty()) {
    tree[std::string(key.name)] = default_of(key);
  } else {
    tree[std::string(key.section)][std::string(key.name)] = default_of(key);
  }
}

ordered_json make_defaults() {
  using namespace setting;
  ordered_json tree = ordered_json::object();
  // These first slots have their members split up: read_aloud follows only after the voice
  // commands. Later slots are written in one run by add_slot.
  for (std::size_t i = 0; i < FIRST_LAYOUT_SOURCES; ++i) {
    add_default(tree, SOURCE_SLOTS[i].enabled);
    add_default(tree, SOURCE_SLOTS[i].handle);
  }
  for (const auto& key : {READ_COMMENTS, READ_FOLLOWS, READ_GIFTS, ANNOUNCE_NAME}) add_default(tree, key);
  for (std::size_t i = 0; i < FIRST_LAYOUT_NARRATORS; ++i) add_default(tree, NARRATORS[i].voice);
  add_default(tree, RATE);
  add_default(tree, VOLUME);
  add_default(tree, LANGUAGE);
  add_default(tree, OVERLAY_ENABLED);
  add_default(tree, OVERLAY_ALPHA);
  // A new file gets 420x260+80+80, while the key's own fallback, which add_default would write, is
  // the empty text a missing member reads as.
  tree[std::string(OVERLAY_GEOMETRY.name)] = std::string(DEFAULT_OVERLAY_GEOMETRY);
  add_default(tree, VOICE_COMMANDS_ENABLED);
  add_default(tree, VOICE_COMMANDS_CONSENT);
  for (std::size_t i = 0; i < FIRST_LAYOUT_SOURCES; ++i) add_default(tree, SOURCE_SLOTS[i].read_aloud);
  add_default(tree, SKIP_COMMANDS);
  add_default(tree, IGNORED_USERS);
  add_default(tree, BANNED_WORDS);
  add_default(tree, BANNED_WORDS_ACTION);
  add_default(tree, MAX_SPOKEN_CHARS);
  add_default(tree, SPOKEN_FORMAT);
  add_default(tree, setting::SPEECH_MAX_WAIT_S);
  add_default(tree, setting::SPEECH_MAX_QUEUE);
  // No action is bound at first: hotkey("skip") finds no member in this object and gives nothing.
  tree[std::string(HOTKEYS)] = ordered_json::object();
  add_default(tree, MIN_GIFT_DIAMONDS);
  add_default(tree, WEB_OVERLAY_ENABLED);
  add_default(tree, WEB_OVERLAY_PORT);
  add_default(tree, WEB_OVERLAY_TOKEN);
  add_default(tree, EMOJI_SPEECH);
  add_default(tree, MAIN_WINDOW_GEOMETRY);
  const auto add_slot = [&tree](const SourceSlot& slot) {
    add_default(tree, slot.enabled);
    add_default(tree, slot.handle);
    if (slot.kind == SourceKind::kick) add_default(tree, KICK_CHATROOM_ID);
    add_default(tree, slot.read_aloud);
    // Narrators below FIRST_LAYOUT_NARRATORS already had their voice written above.
    if (slot.narrator >= FIRST_LAYOUT_NARRATORS) add_default(tree, narrator_of(slot).voice);
  };
  for (std::size_t i = FIRST_LAYOUT_SOURCES; i < SECOND_LAYOUT_SOURCES; ++i) add_slot(SOURCE_SLOTS[i]);
  add_default(tree, ONLINE_VOICE_FALLBACK);
  add_default(tree, EDGE_TOKEN_SCHEME);
  // A list key's default is [], so the one server is put in by hand; a file without this member
  // reads as an empty list.
  tree[std::string(TIKTOK_SIGN_SERVERS.name)] =
      ordered_json::array({std::string(DEFAULT_TIKTOK_SIGN_SERVER)});
  for (const auto& key : {READ_PAID_ONLY, READ_SUPER_CHATS, READ_MEMBERSHIPS, READ_TIKTOK_SUBSCRIPTIONS,
                          READ_QUESTIONS, READ_LIKES})
    add_default(tree, key);
  add_default(tree, LIKES_THRESHOLD);
  tree[std::string(MIN_SUPER_CHAT.name)] = 0;  // any amount: written as the whole number it is
  for (std::size_t i = SECOND_LAYOUT_SOURCES; i < SOURCE_SLOTS.size(); ++i) add_slot(SOURCE_SLOTS[i]);
  add_default(tree, AUDIO_DEVICE);
  add_default(tree, SPEECH_TO_WEB_OVERLAY);
  add_default(tree, SPEECH_LOCAL_PLAYBACK);
  return tree;
}

}  // namespace

// Filled during static initialisation, so another file's static initialisers must not count on it
// being ready.
const ordered_json DEFAULTS = make_defaults();

}  // namespace vocarel
