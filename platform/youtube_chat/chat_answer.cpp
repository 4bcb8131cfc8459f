#include "platform/youtube_chat/chat_answer.h"

#include <simdjson.h>

#include <algorithm>

#include "base/json/json_depth.h"

namespace vocarel {
namespace {

using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::object;

// Absent when object is not an object or has no such member.
std::optional<element> member(element object_value, std::string_view key) {
  object members;
  element value;
  if (object_value.get(members) || members[key].get(value)) return std::nullopt;
  return value;
}

std::optional<element> member(const std::optional<element>& object_value, std::string_view key) {
  return object_value ? member(*object_value, key) : std::nullopt;
}

std::optional<std::string_view> string_member(const std::optional<element>& object_value,
                                              std::string_view key) {
  std::string_view text;
  const auto value = member(object_value, key);
  if (!value || value->get(text)) return std::nullopt;
  return text;
}

// Standard emoji stay the character the chat shows; a channel's own emoji has no
// character, so it becomes its shortcut (":_name:"), as people type it.
std::string emoji_text(element emoji) {
  bool is_custom = false;
  if (const auto custom = member(emoji, "isCustomEmoji"); custom && custom->get(is_custom)) is_custom = false;
  std::optional<std::string_view> shortcut;
  array shortcuts;
  if (const auto list = member(emoji, "shortcuts"); list && !list->get(shortcuts) && shortcuts.size() > 0) {
    std::string_view first;
    if (!shortcuts.at(0).get(first)) shortcut = first;
  }
  const auto label =
      string_member(member(member(member(emoji, "image"), "accessibility"), "accessibilityData"), "label");
  if (is_custom) return std::string(shortcut ? *shortcut : label.value_or(""));
  if (label) return std::string(*label);
  if (const auto id = string_member(emoji, "emojiId")) return std::string(*id);
  return std::string(shortcut.value_or(""));
}

std::string message_text(element message) {
  if (const auto simple = string_member(message, "simpleText")) return std::string(*simple);
  std::string text;
  array runs;
  if (const auto value = member(message, "runs"); !value || value->get(runs)) return text;
  for (const element run : runs) {
    if (const auto part = string_member(run, "text"))
      text += *part;
    else if (const auto emoji = member(run, "emoji"))
      text += emoji_text(*emoji);
  }
  return text;
}

// The server's wait as whole milliseconds. A fraction or an absurd size is still a number,
// bounded to what a 32-bit long holds (far beyond any wait the reader honours), so no
// conversion leaves long's range on either system.
std::optional<long> timeout_of(element timeout) {
  constexpr double LIMIT_MS = 2147483647.0;
  std::int64_t whole = 0;
  std::uint64_t large = 0;
  double fraction = 0.0;
  if (!timeout.get(whole)) return static_cast<long>(std::clamp<std::int64_t>(whole, -2147483647, 2147483647));
  if (!timeout.get(large)) return static_cast<long>(LIMIT_MS);
  if (!timeout.get(fraction)) return static_cast<long>(std::clamp(fraction, -LIMIT_MS, LIMIT_MS));
  return std::nullopt;
}

// A text message, or a paid message that carries a message; anything else is not a
// comment (stickers, memberships, system notices).
std::optional<ChatItem> comment_of(element item) {
  auto renderer = member(item, "liveChatTextMessageRenderer");
  if (!renderer) {
    renderer = member(item, "liveChatPaidMessageRenderer");
    if (!renderer || !member(*renderer, "message")) return std::nullopt;
  }
  ChatItem comment;
  if (const auto name = member(*renderer, "authorName")) comment.author = message_text(*name);
  if (const auto message = member(*renderer, "message")) comment.text = message_text(*message);
  return comment;
}

void read_action(element action, std::vector<ChatAction>& out) {
  if (const auto add = member(action, "addChatItemAction")) {
    const auto item = member(*add, "item");
    if (!item) return;
    if (auto comment = comment_of(*item)) {
      out.push_back({ChatAction::Kind::comment, {}, std::move(*comment)});
    } else if (const auto id = string_member(member(*item, "liveChatPlaceholderItemRenderer"), "id")) {
      out.push_back({ChatAction::Kind::placeholder, std::string(*id), {}});
    }
    return;
  }
  if (const auto replace = member(action, "replaceChatItemAction")) {
    const auto target = string_member(replace, "targetItemId");
    const auto item = member(*replace, "replacementItem");
    if (!target || !item) return;
    if (auto comment = comment_of(*item))
      out.push_back({ChatAction::Kind::replacement, std::string(*target), std::move(*comment)});
  }
}

simdjson::dom::parser small_parser() {
  simdjson::dom::parser made;
  // Should this fail, the parse that follows fails too, and the answer is refused.
  [[maybe_unused]] const auto failed = made.allocate(std::size_t{64} * 1024, MAX_JSON_DEPTH);
  return made;
}

// One parser per thread, kept between answers: its buffers grow to the answers' size once
// instead of being allocated for every poll. Its depth bound is the guard every JSON from
// outside gets, enforced while parsing instead of in a pass of its own.
simdjson::dom::parser& answer_parser() {
  thread_local simdjson::dom::parser parser = small_parser();
  return parser;
}

// Buffers grown for an answer far above real ones (tens of kilobytes) would stay the
// thread's for good, several times that answer's size: they go once it is read.
constexpr std::size_t LARGEST_KEPT_PARSER_BYTES = std::size_t{1} << 20;

}  // namespace

std::optional<ChatAnswer> parse_chat_answer(std::string_view body) {
  // Runs after the answer below has copied out what it keeps from the parser's buffers.
  struct Shrink {
    bool due;
    ~Shrink() {
      if (due) answer_parser() = small_parser();
    }
  } shrink{body.size() > LARGEST_KEPT_PARSER_BYTES};
  element root;
  if (answer_parser().parse(body.data(), body.size()).get(root) || !root.is_object()) return std::nullopt;
  ChatAnswer answer;
  // No liveChatContinuation (an empty object, a replay's continuation) means the live is over.
  const auto chat = member(member(root, "continuationContents"), "liveChatContinuation");
  if (!chat) return answer;

  array continuations;
  if (const auto list = member(*chat, "continuations");
      list && !list->get(continuations) && continuations.size() > 0) {
    const element first = continuations.at(0).value_unsafe();
    for (const char* kind :
         {"invalidationContinuationData", "timedContinuationData", "reloadContinuationData"}) {
      const auto data = member(first, kind);
      if (!data) continue;
      if (const auto token = string_member(data, "continuation")) answer.continuation = std::string(*token);
      if (const auto timeout = member(*data, "timeoutMs"); timeout && timeout->is_number())
        answer.timeout_ms = timeout_of(*timeout);
      break;
    }
  }
  array actions;
  if (const auto list = member(*chat, "actions"); list && !list->get(actions)) {
    std::size_t read = 0;
    for (const element action : actions) {
      if (read++ == MAX_ACTIONS_PER_ANSWER) break;
      read_action(action, answer.actions);
    }
  }
  return answer;
}

}  // namespace vocarel
