#include "platform/youtube_chat/chat_answer.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/common/json_depth.h"

namespace vocarel {
namespace {

using nlohmann::json;

const json* member(const json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

const std::string* string_member(const json& object, const char* key) {
  const json* value = member(object, key);
  return value && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

// Standard emoji stay the character the chat shows; a channel's own emoji has no
// character, so it becomes its shortcut (":_name:"), as people type it.
std::string emoji_text(const json& emoji) {
  const json* custom = member(emoji, "isCustomEmoji");
  const bool is_custom = custom && custom->is_boolean() && custom->get<bool>();
  const json* shortcuts = member(emoji, "shortcuts");
  const std::string* shortcut =
      shortcuts && shortcuts->is_array() && !shortcuts->empty() && shortcuts->front().is_string()
          ? shortcuts->front().get_ptr<const std::string*>()
          : nullptr;
  const json* label_data = member(emoji, "image");
  for (const char* key : {"accessibility", "accessibilityData"})
    label_data = label_data ? member(*label_data, key) : nullptr;
  const std::string* label = label_data ? string_member(*label_data, "label") : nullptr;
  if (is_custom) {
    if (shortcut) return *shortcut;
    return label ? *label : std::string();
  }
  if (label) return *label;
  if (const std::string* id = string_member(emoji, "emojiId")) return *id;
  return shortcut ? *shortcut : std::string();
}

std::string message_text(const json& message) {
  if (const std::string* simple = string_member(message, "simpleText")) return *simple;
  std::string text;
  const json* runs = member(message, "runs");
  if (!runs || !runs->is_array()) return text;
  for (const auto& run : *runs) {
    if (const std::string* part = string_member(run, "text"))
      text += *part;
    else if (const json* emoji = member(run, "emoji"))
      text += emoji_text(*emoji);
  }
  return text;
}

// The server's wait as whole milliseconds. A fraction or an absurd size is still a number;
// a double beyond long's range must not reach the conversion, so floats are bounded first
// (to what a 32-bit long holds, far beyond any wait the reader honours).
long timeout_of(const json& timeout) {
  if (!timeout.is_number_float()) return timeout.get<long>();
  constexpr double LIMIT_MS = 2147483647.0;
  return static_cast<long>(std::clamp(timeout.get<double>(), -LIMIT_MS, LIMIT_MS));
}

// A text message, or a paid message that carries a message; anything else is not a
// comment (stickers, memberships, system notices).
std::optional<ChatItem> comment_of(const json& item) {
  const json* renderer = member(item, "liveChatTextMessageRenderer");
  if (!renderer) {
    renderer = member(item, "liveChatPaidMessageRenderer");
    if (!renderer || !member(*renderer, "message")) return std::nullopt;
  }
  ChatItem comment;
  if (const json* name = member(*renderer, "authorName")) comment.author = message_text(*name);
  if (const json* message = member(*renderer, "message")) comment.text = message_text(*message);
  return comment;
}

void read_action(const json& action, std::vector<ChatAction>& out) {
  if (const json* add = member(action, "addChatItemAction")) {
    const json* item = member(*add, "item");
    if (!item) return;
    if (auto comment = comment_of(*item)) {
      out.push_back({ChatAction::Kind::comment, {}, std::move(*comment)});
    } else if (const json* placeholder = member(*item, "liveChatPlaceholderItemRenderer")) {
      if (const std::string* id = string_member(*placeholder, "id"))
        out.push_back({ChatAction::Kind::placeholder, *id, {}});
    }
    return;
  }
  if (const json* replace = member(action, "replaceChatItemAction")) {
    const std::string* target = string_member(*replace, "targetItemId");
    const json* item = member(*replace, "replacementItem");
    if (!target || !item) return;
    if (auto comment = comment_of(*item))
      out.push_back({ChatAction::Kind::replacement, *target, std::move(*comment)});
  }
}

}  // namespace

std::optional<ChatAnswer> parse_chat_answer(std::string_view body) {
  const json root = parse_json_bounded<json>(body);
  if (!root.is_object()) return std::nullopt;
  ChatAnswer answer;
  // No liveChatContinuation (an empty object, a replay's continuation) means the live is over.
  const json* chat = member(root, "continuationContents");
  chat = chat ? member(*chat, "liveChatContinuation") : nullptr;
  if (!chat) return answer;

  if (const json* continuations = member(*chat, "continuations");
      continuations && continuations->is_array() && !continuations->empty()) {
    for (const char* kind :
         {"invalidationContinuationData", "timedContinuationData", "reloadContinuationData"}) {
      const json* data = member(continuations->front(), kind);
      if (!data) continue;
      if (const std::string* token = string_member(*data, "continuation")) answer.continuation = *token;
      if (const json* timeout = member(*data, "timeoutMs"); timeout && timeout->is_number())
        answer.timeout_ms = timeout_of(*timeout);
      break;
    }
  }
  if (const json* actions = member(*chat, "actions"); actions && actions->is_array())
    for (const auto& action : *actions) read_action(action, answer.actions);
  return answer;
}

}  // namespace vocarel
