// Kick's public chat over its Pusher WebSocket and the program's one connector: the
// subscription to one chat room, pong to Pusher's ping, a ping of ours when the server is quiet
// longer than the activity time-out it named, and Pusher's error codes as ends. Best effort.
#pragma once

#include <chrono>
#include <string>

#include "core/kick_chat.h"

namespace boost::asio::ssl {
class context;
}

namespace vocarel {

struct KickPusherTimings {
  std::chrono::milliseconds connect_timeout{15000};    // resolve, TCP, TLS and the upgrade
  std::chrono::milliseconds subscribe_wait{15000};     // from the upgrade to the confirmation
  std::chrono::milliseconds default_activity{120000};  // when the server names no time-out
  std::chrono::milliseconds pong_wait{30000};          // Pusher's own client waits this long
};

struct KickPusherOptions {
  std::string url;  // empty: Kick's own Pusher app
  KickPusherTimings timings;
  // The trusted roots; nullptr is the process's shared context. Tests give their own.
  boost::asio::ssl::context* tls_context = nullptr;
};

inline constexpr const char* KICK_PUSHER_URL =
    "wss://ws-us2.pusher.com/app/32cbd69e4b950bf97679?protocol=7&client=js&version=8.4.0&flash=false";

// Each call makes a connection for one attempt. An address that is not ws(s):// makes
// connections that end at once as unreachable; plain ws:// is refused off this machine.
KickChatFactory make_kick_pusher_factory(KickPusherOptions options);

}  // namespace vocarel
