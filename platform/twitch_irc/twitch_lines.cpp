/*
 * Turns one parsed IRC line into a TwitchLine. interpret_twitch_line chooses by command, and a
 * helper per command fills the event or the moderation from the line's tags and trailing text.
 * Nothing is kept between calls, so the result depends on the line and our own nick alone.
 * Malformed numbers become 0 and lines of no use become IrcIgnored, so the caller has no error
 * path to handle.
 */
#include "platform/twitch_irc/twitch_lines.h"

#include <cctype>
#include <charconv>
#include <string_view>

namespace vocarel {
namespace {

// The login an anonymous gift is sent under.
constexpr std::string_view ANONYMOUS_GIFTER = "ananonymousgifter";

// The whole value must be a number that is not negative: "100" gives 100, while "", "12x", "-5"
// and a value too big for long long all give 0. Callers therefore cannot tell a bad tag from a
// real zero.
long long number_tag(const IrcMessage& message, std::string_view name) {
  const std::string value = message.tag(name);
  long long number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (error != std::errc() || end != value.data() + value.size() || number < 0) return 0;
  return number;
}

std::string author_of(const IrcMessage& message, const std::string& login) {
  std::string display = message.tag("display-name");
  // A display name may be blank or only spaces when the user set none.
  if (display.find_first_not_of(' ') == std::string::npos) return login;
  return display;
}

// "Cheer100" passes: five letters, then digits to the end. "Cheer", "100" and "a1b" do not. An
// ordinary word such as "area51" passes too, which is why chat_line applies this to messages with
// bits only.
bool is_cheer_word(std::string_view word) {
  std::size_t letters = 0;
  while (letters < word.size() && std::isalpha(static_cast<unsigned char>(word[letters])) != 0) ++letters;
  if (letters == 0 || letters == word.size()) return false;
  for (std::size_t i = letters; i < word.size(); ++i)
    if (std::isdigit(static_cast<unsigned char>(word[i])) == 0) return false;
  return true;
}

// Shared Chat: a message sent in another channel of the session carries that channel's id.
bool from_other_channel(const IrcMessage& message) {
  // A message sent in this channel during a shared session has a source equal to its own room, so
  // a source that is present is not enough.
  const std::string source_room = message.tag("source-room-id");
  return !source_room.empty() && source_room != message.tag("room-id");
}

TwitchLine chat_line(const IrcMessage& message) {
  TwitchChatEvent event;
  event.login = message.source_nick();
  event.author = author_of(message, event.login);
  event.id = message.tag("id");
  event.other_channel = from_other_channel(message);
  event.emote_only = message.tag("emote-only") == "1";
  std::string text = message.trailing();
  // "/me waves" arrives as a CTCP ACTION.
  constexpr std::string_view action =
      "\x01"
      "ACTION ";
  // The literal is split in two because a \x escape takes in all the hex digits that follow, and
  // the A and C of ACTION are hex digits. The closing \x01 is optional here: "\x01ACTION
  // waves\x01" and the same without its last byte both give "waves".
  if (text.starts_with(action)) {
    text = text.substr(action.size());
    if (!text.empty() && text.back() == '\x01') text.pop_back();
  }
  event.amount = number_tag(message, "bits");
  if (event.amount > 0) {
    event.kind = TwitchEventKind::bits;
    // Has to come after the ACTION wrapper is removed, or a last word like "Cheer100\x01" would
    // not be recognised. A cheer made of cheer words alone ends up with empty text.
    text = without_cheer_words(text);
  }
  event.text = std::move(text);
  return event;
}

TwitchLine user_notice(const IrcMessage& message) {
  const std::string kind = message.tag("msg-id");
  TwitchChatEvent event;
  event.login = message.tag("login");
  if (event.login.empty()) event.login = message.source_nick();
  event.author = author_of(message, event.login);
  event.id = message.tag("id");
  event.other_channel = from_other_channel(message);
  // The first parameter is the channel, so the user's own words exist only when there is a second
  // one.
  event.text = message.params.size() >= 2 ? message.trailing() : std::string();
  if (kind == "sub") {
    event.kind = TwitchEventKind::sub;
  } else if (kind == "resub") {
    event.kind = TwitchEventKind::resub;
    event.amount = number_tag(message, "msg-param-cumulative-months");
    // The older tag is asked only when the cumulative count is absent, malformed or zero.
    if (event.amount == 0) event.amount = number_tag(message, "msg-param-months");
  } else if (kind == "subgift" || kind == "anonsubgift" || kind == "submysterygift" ||
             kind == "anonsubmysterygift") {
    event.kind = TwitchEventKind::gift_sub;
    // Anonymity shows in two ways: in the kind's own prefix, or as an ordinary gift sent under the
    // reserved login.
    event.anonymous = kind.starts_with("anon") || event.login == ANONYMOUS_GIFTER;
    // Matches both mystery kinds. Those announce a batch, so they carry a count and leave the
    // recipient empty; the other two stand for one gift to one named person.
    if (kind.ends_with("mysterygift")) {
      event.amount = number_tag(message, "msg-param-mass-gift-count");
    } else {
      event.amount = 1;
      event.recipient = message.tag("msg-param-recipient-display-name");
      if (event.recipient.empty()) event.recipient = message.tag("msg-param-recipient-user-name");
    }
  } else if (kind == "raid") {
    event.kind = TwitchEventKind::raid;
    const std::string raider = message.tag("msg-param-displayName");
    if (!raider.empty()) event.author = raider;
    event.amount = number_tag(message, "msg-param-viewerCount");
    event.text.clear();  // the notice's text is Twitch's own sentence
  } else {
    return IrcIgnored{};
  }
  return event;
}

TwitchLine clear_chat(const IrcMessage& message) {
  TwitchModeration moderation;
  // A CLEARCHAT with only the channel clears the whole chat, so the moderation keeps its default
  // kind and no login.
  if (message.params.size() >= 2) {
    moderation.kind = TwitchModeration::Kind::user;
    moderation.login = message.trailing();
  }
  return moderation;
}

TwitchLine clear_message(const IrcMessage& message) {
  TwitchModeration moderation;
  moderation.kind = TwitchModeration::Kind::message;
  moderation.message_id = message.tag("target-msg-id");
  moderation.login = message.tag("login");
  // Without the id there is no telling which message to delete, so the line is dropped.
  if (moderation.message_id.empty()) return IrcIgnored{};
  return moderation;
}

}  // namespace

// Rebuilds the text word by word. Empty words are skipped as well, so runs of spaces shrink to
// one: "Cheer100  nice  work" becomes "nice work".
std::string without_cheer_words(const std::string& text) {
  std::string out;
  std::string_view rest = text;
  while (!rest.empty()) {
    const auto end = rest.find(' ');
    const std::string_view word = rest.substr(0, end);
    // When the space is the last character, end + 1 equals the size; substr allows that and gives
    // an empty view, which ends the loop.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (word.empty() || is_cheer_word(word)) continue;
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

TwitchLine interpret_twitch_line(const IrcMessage& message, const std::string& own_nick) {
  const std::string& command = message.command;
  if (command == "PRIVMSG") return chat_line(message);
  if (command == "USERNOTICE") return user_notice(message);
  if (command == "CLEARCHAT") return clear_chat(message);
  if (command == "CLEARMSG") return clear_message(message);
  if (command == "PING") return IrcPing{message.trailing()};
  if (command == "RECONNECT") return IrcReconnect{};
  // Other viewers' JOINs fall through to IrcIgnored; taking one for ours would report the channel
  // as joined too early.
  if (command == "JOIN" && message.source_nick() == own_nick) return IrcJoined{};
  if (command == "NOTICE" && message.tag("msg-id") == "msg_channel_suspended") return IrcNoSuchChannel{};
  return IrcIgnored{};
}

}  // namespace vocarel
