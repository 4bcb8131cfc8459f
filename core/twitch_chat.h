// What a Twitch chat connection offers the Twitch source: one blocking run that joins a
// channel and reports what its chat says until the connection ends, and a cancel from any
// thread. The IRC client (platform/twitch_irc) and test fakes implement it.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace vocarel {

enum class TwitchEventKind {
  message,   // a chat line
  bits,      // a chat line that cheered; amount is the bits
  sub,       // a first subscription
  resub,     // amount is the months so far (0 when the notice left them out)
  gift_sub,  // author gave recipient a subscription, or amount subscriptions to the channel
  raid,      // author raided with amount viewers
};

struct TwitchChatEvent {
  TwitchEventKind kind = TwitchEventKind::message;
  std::string id;      // the message id a moderator's deletion names; may be empty
  std::string login;   // lower case
  std::string author;  // the display name, else the login
  std::string text;    // what the viewer typed, cheer words taken out; may be empty
  long long amount = 0;
  std::string recipient;       // gift_sub to one viewer
  bool anonymous = false;      // gift_sub by an anonymous gifter
  bool emote_only = false;     // the text is emotes only
  bool other_channel = false;  // Shared Chat: sent in another channel of the shared session
};

// A moderator's deletion: one message, every message of one viewer, or the whole chat.
struct TwitchModeration {
  enum class Kind { message, user, chat } kind = Kind::chat;
  std::string message_id;  // Kind::message
  std::string login;       // Kind::user, and the sender of a deleted message when known
};

// Called on the connection's own thread, in the order the server sent them.
struct TwitchChatHandlers {
  std::function<void()> on_joined;  // the server confirmed the JOIN
  std::function<void(const TwitchChatEvent&)> on_event;
  std::function<void(const TwitchModeration&)> on_moderation;
};

enum class TwitchChatEnd {
  cancelled,        // cancel() was called
  reconnect,        // the server asked for a reconnection (RECONNECT)
  closed,           // the server closed the connection or it broke after the JOIN
  silent,           // nothing came, not even an answer to our PING
  refused,          // nothing listens at the address
  unreachable,      // the host is unknown or the network failed before the upgrade
  untrusted,        // the TLS handshake failed (certificate or protocol)
  declined,         // the server answered the upgrade with plain HTTP
  no_such_channel,  // the server said the channel does not exist or is suspended
  no_join,          // the server never confirmed the JOIN
};

struct TwitchChatResult {
  TwitchChatEnd end = TwitchChatEnd::closed;
  bool joined = false;  // the JOIN was confirmed before the end
  std::string detail;   // technical words for the card's detail (HTTP status, error text)
};

class TwitchChatConnection {
 public:
  virtual ~TwitchChatConnection() = default;
  // Connects, joins `channel` (a valid lower-case login) and reports until the end.
  virtual TwitchChatResult run(const std::string& channel, const TwitchChatHandlers& handlers) = 0;
  // Ends a running or later run() with TwitchChatEnd::cancelled. Any thread.
  virtual void cancel() = 0;
};

// One connection per attempt.
using TwitchChatFactory = std::function<std::shared_ptr<TwitchChatConnection>()>;

}  // namespace vocarel
