// What a Kick chat connection offers the Kick source: one blocking run that subscribes to a
// chat room and reports what its chat says until the connection ends, and a cancel from any
// thread. The Pusher client (platform/kick_pusher) and test fakes implement it.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace vocarel {

enum class KickEventKind { message, subscription, gifted_subscriptions, host };

struct KickChatEvent {
  KickEventKind kind = KickEventKind::message;
  std::string id;
  std::string author;    // the sender, subscriber, gifter or host
  std::string text;      // the message, emote codes as "(emote)"
  long long amount = 0;  // months, gifts or viewers
};

// A moderator deleted one message.
struct KickMessageDeleted {
  std::string message_id;
};

// Called on the connection's own thread, in the order the server sent them.
struct KickChatHandlers {
  std::function<void()> on_subscribed;  // the server confirmed the subscription
  std::function<void(const KickChatEvent&)> on_event;
  std::function<void(const KickMessageDeleted&)> on_deleted;
};

enum class KickChatEnd {
  cancelled,       // cancel() was called
  closed,          // the server closed the connection or it broke after subscribing
  silent,          // nothing came, not even an answer to our ping
  refused,         // nothing listens at the address
  unreachable,     // the host is unknown or the network failed before the upgrade
  untrusted,       // the TLS handshake failed (certificate or protocol)
  declined,        // the server answered the upgrade with plain HTTP
  not_subscribed,  // the server never confirmed the subscription
  pusher_refused,  // Pusher said not to connect again as it is (codes 4000-4099)
  pusher_later,    // Pusher asked for a new connection after a wait (4100-4199)
  pusher_now,      // Pusher asked for a new connection at once (4200-4299)
};

struct KickChatResult {
  KickChatEnd end = KickChatEnd::closed;
  bool subscribed = false;  // the subscription was confirmed before the end
  std::string detail;       // technical words for the card's detail (HTTP status, Pusher's words)
};

class KickChatConnection {
 public:
  virtual ~KickChatConnection() = default;
  // Connects, subscribes to the chat room and reports until the end.
  virtual KickChatResult run(long long chatroom_id, const KickChatHandlers& handlers) = 0;
  // Ends a running or later run() with KickChatEnd::cancelled. Any thread.
  virtual void cancel() = 0;
};

// One connection per attempt.
using KickChatFactory = std::function<std::shared_ptr<KickChatConnection>()>;

}  // namespace vocarel
