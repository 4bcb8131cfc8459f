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

// The runs of a text as they are, for the items whose parts mean different things.
std::vector<std::string> run_texts(const std::optional<element>& message) {
  std::vector<std::string> out;
  if (const auto simple = string_member(message, "simpleText")) {
    out.emplace_back(*simple);
    return out;
  }
  array runs;
  if (const auto value = member(message, "runs"); !value || value->get(runs)) return out;
  for (const element run : runs)
    if (const auto part = string_member(run, "text")) out.emplace_back(*part);
  return out;
}

// The first whole number in a text ("Member for 14 months", "Gifted 20 memberships",
// "1,000" written with a group mark), or 0 when it holds none.
long long first_count(std::string_view text) {
  constexpr long long LIMIT = 1'000'000'000;
  long long count = 0;
  bool in_number = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      in_number = true;
      count = std::min(LIMIT, count * 10 + (c - '0'));
    } else if (in_number && (c == ',' || c == '.') && i + 1 < text.size() && text[i + 1] >= '0' &&
               text[i + 1] <= '9') {
      continue;  // a group mark inside the number
    } else if (in_number) {
      break;
    }
  }
  return count;
}

std::string joined(const std::vector<std::string>& parts, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to && i < parts.size(); ++i) out += parts[i];
  return out;
}

std::string author_of(const std::optional<element>& renderer) {
  const auto name = member(renderer, "authorName");
  return name ? message_text(*name) : std::string();
}

std::string message_of(const std::optional<element>& renderer) {
  const auto message = member(renderer, "message");
  return message ? message_text(*message) : std::string();
}

// A membership item: a milestone says the months in its primary text ("Member for 6
// months") and may carry a message; a new member's subtext welcomes them to the level
// ("Welcome to ", level, "!"), the level being the runs between the first and the last.
ChatItem membership_of(const std::optional<element>& renderer) {
  ChatItem item{author_of(renderer), {}, RecordKind::new_member};
  const auto primary = member(renderer, "headerPrimaryText");
  if (primary) {
    item.kind = RecordKind::member_milestone;
    item.count = first_count(message_text(*primary));
    item.text = message_of(renderer);
    return item;
  }
  const auto subtext = run_texts(member(renderer, "headerSubtext"));
  if (subtext.size() >= 3) item.text = joined(subtext, 1, subtext.size() - 1);
  return item;
}

// A text message, a paid or member item, or nothing for what is not chat (system notices,
// engagement messages, polls).
std::optional<ChatItem> item_of(element item) {
  if (const auto text = member(item, "liveChatTextMessageRenderer"))
    return ChatItem{author_of(text), message_of(text)};
  if (const auto paid = member(item, "liveChatPaidMessageRenderer")) {
    // A Super Chat may come without a message: the price alone is still news.
    ChatItem out{author_of(paid), message_of(paid), RecordKind::super_chat};
    if (const auto price = member(*paid, "purchaseAmountText")) out.amount = message_text(*price);
    return out;
  }
  if (const auto sticker = member(item, "liveChatPaidStickerRenderer")) {
    ChatItem out{author_of(sticker), {}, RecordKind::super_sticker};
    if (const auto price = member(*sticker, "purchaseAmountText")) out.amount = message_text(*price);
    if (const auto label = string_member(
            member(member(member(*sticker, "sticker"), "accessibility"), "accessibilityData"), "label"))
      out.text = std::string(*label);
    return out;
  }
  if (const auto membership = member(item, "liveChatMembershipItemRenderer"))
    return membership_of(membership);
  if (const auto purchase = member(item, "liveChatSponsorshipsGiftPurchaseAnnouncementRenderer")) {
    // The giver and the count are in the header: "Gifted ", "5", " ", "Channel", " memberships".
    const auto header = member(member(*purchase, "header"), "liveChatSponsorshipsHeaderRenderer");
    ChatItem out{author_of(header), {}, RecordKind::gifted_memberships};
    if (const auto primary = member(header, "primaryText")) out.count = first_count(message_text(*primary));
    if (out.author.empty()) out.author = author_of(purchase);
    return out;
  }
  if (const auto redemption = member(item, "liveChatSponsorshipsGiftRedemptionAnnouncementRenderer"))
    return ChatItem{author_of(redemption), {}, RecordKind::gift_redemption};
  return std::nullopt;
}

void read_action(element action, std::vector<ChatAction>& out) {
  if (const auto add = member(action, "addChatItemAction")) {
    const auto item = member(*add, "item");
    if (!item) return;
    if (auto comment = item_of(*item)) {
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
    if (auto comment = item_of(*item))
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
