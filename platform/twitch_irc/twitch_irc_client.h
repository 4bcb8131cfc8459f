// Anonymous, read-only Twitch chat over the program's one WebSocket connector: nick
// "justinfan" and digits, the tags and commands capabilities, JOIN of one channel, PONG to
// the server's PING, a PING of ours after a long silence, and an end on RECONNECT.
#pragma once

#include <chrono>
#include <string>

#include "core/twitch_chat.h"

namespace boost::asio::ssl {
class context;
}

namespace vocarel {

struct TwitchIrcTimings {
  std::chrono::milliseconds connect_timeout{15000};  // resolve, TCP, TLS and the upgrade
  std::chrono::milliseconds join_wait{15000};        // from the upgrade to the JOIN's echo
  // Twitch PINGs about every 5 minutes; a connection quiet this long is asked whether it lives.
  std::chrono::milliseconds silence_before_ping{std::chrono::minutes(5)};
  std::chrono::milliseconds pong_wait{15000};
};

struct TwitchIrcOptions {
  std::string url;  // empty: Twitch's own address
  TwitchIrcTimings timings;
  // The trusted roots; nullptr is the process's shared context. Tests give their own.
  boost::asio::ssl::context* tls_context = nullptr;
};

inline constexpr const char* TWITCH_IRC_URL = "wss://irc-ws.chat.twitch.tv:443";

// "justinfan" and five digits: the nick Twitch lets read without an account.
std::string anonymous_twitch_nick();

// Each call makes a connection for one attempt. An address that is not ws(s):// makes
// connections that end at once as unreachable; plain ws:// is refused off this machine.
TwitchChatFactory make_twitch_irc_factory(TwitchIrcOptions options);

}  // namespace vocarel
