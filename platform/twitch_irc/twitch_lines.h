// What one line of Twitch's chat means to a reader of a channel: a chat event, a moderator's
// deletion, the server's PING or RECONNECT, the confirmation of our JOIN, or nothing we use.
#pragma once

#include <string>
#include <variant>

#include "core/twitch_chat.h"
#include "platform/twitch_irc/irc_message.h"

namespace vocarel {

struct IrcPing {
  std::string token;  // sent back in the PONG
};
struct IrcReconnect {};
struct IrcJoined {};
struct IrcNoSuchChannel {};
struct IrcIgnored {};

using TwitchLine = std::variant<IrcIgnored, TwitchChatEvent, TwitchModeration, IrcPing, IrcReconnect,
                                IrcJoined, IrcNoSuchChannel>;

// `own_nick` tells our JOIN from a viewer's.
TwitchLine interpret_twitch_line(const IrcMessage& message, const std::string& own_nick);

// The text of a cheer without its cheer words ("Cheer100", "BibleThump50"): words of letters
// then digits only, which are how a cheer is written and would be read out as noise.
std::string without_cheer_words(const std::string& text);

}  // namespace vocarel
