// Kick's public chat as its Pusher WebSocket sends it: the Pusher frames (whose data member is
// JSON written into a string), the frames the reader sends, and what Kick's chat events mean.
// Best effort: Kick documents none of this; docs/protocols/kick-pusher.md says what is relied on.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/kick_chat.h"

namespace vocarel {

// The implicit moves call nlohmann::json's noexcept move, whose invariant check clang-tidy
// takes for a possible throw.
// NOLINTNEXTLINE(bugprone-exception-escape)
struct PusherFrame {
  std::string event;
  std::string channel;  // empty for connection events
  // The data decoded: Pusher sends it as a string holding JSON (decoded here), some servers as
  // an object; a string that is not JSON stays a string.
  nlohmann::json data;
};

// Absent for text that is not a JSON object with a string "event", or nested too deep.
std::optional<PusherFrame> parse_pusher_frame(std::string_view text);

std::string pusher_subscribe_frame(std::string_view channel);
std::string pusher_pong_frame();
std::string pusher_ping_frame();
// "chatrooms.<id>.v2": the channel of one chat room's messages.
std::string kick_chatroom_channel(long long chatroom_id);

// activity_timeout_s: how long Pusher lets a connection be quiet before a ping; 0 when unsaid.
struct PusherConnected {
  long long activity_timeout_s = 0;
};
struct PusherSubscribed {};
struct PusherPing {};
struct PusherPong {};
// What Pusher's close codes tell a client: 4000-4099 do not try again as it is, 4100-4199
// try again later, 4200-4299 try again at once.
struct PusherError {
  int code = 0;
  std::string message;
  enum class Retry { never, later, now } retry = Retry::later;
};
struct KickIgnored {};

using KickLine = std::variant<KickIgnored, KickChatEvent, KickMessageDeleted, PusherConnected,
                              PusherSubscribed, PusherPing, PusherPong, PusherError>;

KickLine interpret_kick_frame(const PusherFrame& frame);

// "[emote:37226:KEKW]" codes replaced by "(emote)"; a message of emotes only becomes "(emote)".
std::string without_emote_codes(std::string_view content);

}  // namespace vocarel
