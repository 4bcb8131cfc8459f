/*
 * Turns the text of a Pusher message into a typed KickLine and writes the few frames that go back.
 * parse_pusher_frame takes off both JSON layers, then interpret_kick_frame picks the variant from
 * the event name; it does not compare the channel, so a caller that wants one room has to do that
 * in between. Members read through the helpers come out as empty text or 0 when they are absent or
 * of the wrong type, and a chat event left without an author becomes KickIgnored. Nothing here
 * keeps state between calls.
 */
#include "platform/kick_pusher/kick_frames.h"

#include "base/json/json_depth.h"

namespace vocarel {
namespace {

using nlohmann::json;

std::string text_member(const json& object, const char* name) {
  if (!object.is_object()) return {};
  const auto it = object.find(name);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Absent, negative, fractional and textual values all come out as 0, so a caller can take 0 as
// "not said": 120 gives 120, while -5, 120.0 and "120" give 0.
long long number_member(const json& object, const char* name) {
  if (!object.is_object()) return 0;
  const auto it = object.find(name);
  if (it == object.end()) return 0;
  if (it->is_number_integer() || it->is_number_unsigned())
    return std::max<long long>(0, it->get<long long>());
  return 0;
}

// Answers for any number, unlike retry_of_close_code in the client: 4001 gives never, 4201 gives
// now, and 4150, 0 or 4300 gives later.
PusherError::Retry retry_for(int code) {
  if (code >= 4000 && code < 4100) return PusherError::Retry::never;
  if (code >= 4200 && code < 4300) return PusherError::Retry::now;
  return PusherError::Retry::later;
}

KickLine chat_message(const json& data) {
  KickChatEvent event;
  event.id = text_member(data, "id");
  event.author = text_member(data.value("sender", json::object()), "username");
  // The codes are replaced before the test for empty text, so a message made of emotes alone still
  // counts as a message.
  event.text = without_emote_codes(text_member(data, "content"));
  if (event.author.empty() || event.text.empty()) return KickIgnored{};
  return event;
}

}  // namespace

std::optional<PusherFrame> parse_pusher_frame(std::string_view text) {
  if (!json_depth_within(text)) return std::nullopt;
  json parsed = json::parse(text, nullptr, /*allow_exceptions=*/false);
  // With exceptions off a failed parse gives a discarded value, which is not an object either, so
  // broken JSON and a bare array both leave here.
  if (!parsed.is_object()) return std::nullopt;
  const auto event = parsed.find("event");
  if (event == parsed.end() || !event->is_string()) return std::nullopt;
  PusherFrame frame;
  frame.event = event->get<std::string>();
  frame.channel = text_member(parsed, "channel");
  const auto data = parsed.find("data");
  if (data != parsed.end()) {
    frame.data = std::move(*data);
    if (frame.data.is_string()) {
      const std::string inner = frame.data.get<std::string>();
      // The inner text is a document of its own, so it gets its own depth test. The string
      // {"code":4001} becomes an object holding a number; text that fails either test stays a
      // string, which interpret_kick_frame can still use as an error's message.
      if (json_depth_within(inner)) {
        json decoded = json::parse(inner, nullptr, /*allow_exceptions=*/false);
        if (!decoded.is_discarded()) frame.data = std::move(decoded);
      }
    }
  }
  return frame;
}

std::string pusher_subscribe_frame(std::string_view channel) {
  // The library makes an object of a braced list when each element is a pair that starts with a
  // string; another shape in here would turn it into an array.
  return json{{"event", "pusher:subscribe"}, {"data", {{"auth", ""}, {"channel", std::string(channel)}}}}
      .dump();
}

std::string pusher_pong_frame() { return json{{"event", "pusher:pong"}, {"data", json::object()}}.dump(); }

std::string pusher_ping_frame() { return json{{"event", "pusher:ping"}, {"data", json::object()}}.dump(); }

std::string kick_chatroom_channel(long long chatroom_id) {
  return "chatrooms." + std::to_string(chatroom_id) + ".v2";
}

std::string without_emote_codes(std::string_view content) {
  std::string out;
  bool words = false;  // anything but emotes and blanks
  while (!content.empty()) {
    const auto start = content.find("[emote:");
    const std::string_view before = content.substr(0, start);
    // Remembers whether any piece between the codes holds more than spaces, which decides the
    // result after the loop.
    if (before.find_first_not_of(' ') != std::string_view::npos) words = true;
    out += before;
    if (start == std::string_view::npos) break;
    const auto end = content.find(']', start);
    // A code that is never closed is kept as it was typed and counts as words: "hi [emote:12"
    // comes back unchanged.
    if (end == std::string_view::npos) {
      out += content.substr(start);
      words = true;
      break;
    }
    out += "(emote)";
    content.remove_prefix(end + 1);
  }
  // Several emotes shrink to one mark: "[emote:1:A] [emote:2:B]" has built "(emote) (emote)" by
  // now and returns "(emote)", while "hi [emote:1:A]" returns "hi (emote)".
  if (!words && !out.empty()) return "(emote)";
  return out;
}

KickLine interpret_kick_frame(const PusherFrame& frame) {
  const std::string& event = frame.event;
  const json& data = frame.data;
  if (event == "pusher:connection_established")
    return PusherConnected{number_member(data, "activity_timeout")};
  if (event == "pusher_internal:subscription_succeeded") return PusherSubscribed{};
  if (event == "pusher:ping") return PusherPing{};
  if (event == "pusher:pong") return PusherPong{};
  if (event == "pusher:error") {
    PusherError error;
    error.code = static_cast<int>(number_member(data, "code"));
    error.message = data.is_string() ? data.get<std::string>() : text_member(data, "message");
    error.retry = retry_for(error.code);
    return error;
  }
  // The event names hold real backslashes, hence the raw string literals.
  if (event == R"(App\Events\ChatMessageEvent)") return chat_message(data);
  if (event == R"(App\Events\MessageDeletedEvent)") {
    std::string id = text_member(data.value("message", json::object()), "id");
    if (id.empty()) return KickIgnored{};
    return KickMessageDeleted{std::move(id)};
  }
  KickChatEvent chat;
  if (event == R"(App\Events\SubscriptionEvent)") {
    chat.kind = KickEventKind::subscription;
    chat.author = text_member(data, "username");
    chat.amount = number_member(data, "months");
  } else if (event == R"(App\Events\GiftedSubscriptionsEvent)") {
    chat.kind = KickEventKind::gifted_subscriptions;
    chat.author = text_member(data, "gifter_username");
    const auto gifted = data.is_object() ? data.find("gifted_usernames") : data.end();
    // The amount is the length of the list of names, so three recipients give 3 and a missing list
    // gives 0.
    chat.amount = gifted != data.end() && gifted->is_array() ? static_cast<long long>(gifted->size()) : 0;
  } else if (event == R"(App\Events\StreamHostEvent)") {
    chat.kind = KickEventKind::host;
    chat.author = text_member(data, "host_username");
    chat.amount = number_member(data, "number_viewers");
    chat.text = text_member(data, "optional_message");
  } else {
    return KickIgnored{};
  }
  if (chat.author.empty()) return KickIgnored{};
  return chat;
}

}  // namespace vocarel
