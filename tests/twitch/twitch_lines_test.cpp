// The IRC parser and what each line means, on lines laid out as Twitch sends them.
#include "platform/twitch_irc/twitch_lines.h"

#include <gtest/gtest.h>

#include "platform/twitch_irc/irc_message.h"

namespace vocarel {
namespace {

TEST(IrcMessage, TagValuesAreUnescaped) {
  struct Case {
    std::string raw, expected;
  };
  // The raw literals hold the characters as they arrive, while the expected values use C++
  // escapes. An unknown escape loses its backslash and keeps its letter, and a lone backslash at
  // the end disappears. The last case needs a single pass from left to right: replacing \s
  // throughout the value first would give a backslash and a space.
  const std::vector<Case> cases = {
      {R"(plain)", "plain"},
      {R"(two\swords)", "two words"},
      {R"(semi\:colon)", "semi;colon"},
      {R"(back\\slash)", "back\\slash"},
      {R"(line\r\nbreak)", "line\r\nbreak"},
      {R"(unknown\qescape)", "unknownqescape"},
      {R"(trailing\)", "trailing"},
      {R"(\\s)", "\\s"},  // an escaped backslash, then a plain s
  };
  for (const Case& c : cases) EXPECT_EQ(unescape_tag_value(c.raw), c.expected) << c.raw;
}

TEST(IrcMessage, PartsOfALine) {
  const auto message = parse_irc_line(
      "@badge-info=;display-name=Ronni\\sX;emotes=;flags=;empty :ronni!ronni@ronni.tmi.twitch.tv PRIVMSG "
      "#dallas "
      ":Kappa  Keepo :) ok");
  ASSERT_TRUE(message);
  EXPECT_EQ(message->tag("display-name"), "Ronni X");
  // A tag without "=" is present with no value. tag() gives "" for a missing one as well, so the
  // map is what tells the two apart.
  EXPECT_EQ(message->tags.count("empty"), 1u);
  EXPECT_EQ(message->tag("missing"), "");
  EXPECT_EQ(message->source_nick(), "ronni");
  EXPECT_EQ(message->command, "PRIVMSG");
  // The trailing text counts as a parameter: the channel is the first and the message the second.
  ASSERT_EQ(message->params.size(), 2u);
  EXPECT_EQ(message->params[0], "#dallas");
  EXPECT_EQ(message->trailing(), "Kappa  Keepo :) ok");  // inner spaces and colons kept

  // A line with neither tags nor source starts directly at its command.
  const auto ping = parse_irc_line("PING :tmi.twitch.tv");
  ASSERT_TRUE(ping);
  EXPECT_EQ(ping->command, "PING");
  EXPECT_EQ(ping->trailing(), "tmi.twitch.tv");
  // A line needs a command: the empty one has nothing, the next one has tags and a source but ends
  // there.
  EXPECT_FALSE(parse_irc_line(""));
  EXPECT_FALSE(parse_irc_line("@a=b :source"));
}

TEST(IrcMessage, OneWebSocketMessageMayHoldSeveralLines) {
  const auto lines = split_irc_lines(":a PRIVMSG #c :one\r\n\r\nPING :tmi.twitch.tv\r\n:b JOIN #c");
  // The blank line between the first two is dropped, and the last line counts although no "\r\n"
  // follows it.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], ":a PRIVMSG #c :one");
  EXPECT_EQ(lines[1], "PING :tmi.twitch.tv");
  EXPECT_EQ(lines[2], ":b JOIN #c");
}

// Takes one line through the parser and the interpreter. Either step failing is recorded and
// yields a default event, because a fatal ASSERT cannot be used in a function that returns a
// value.
TwitchChatEvent event_of(const std::string& line) {
  const auto message = parse_irc_line(line);
  EXPECT_TRUE(message) << line;
  if (!message) return {};
  const TwitchLine meaning = interpret_twitch_line(*message, "justinfan12345");
  const auto* event = std::get_if<TwitchChatEvent>(&meaning);
  EXPECT_TRUE(event) << line;
  return event ? *event : TwitchChatEvent{};
}

TEST(TwitchLines, ChatEventsOfEveryKind) {
  struct Case {
    std::string name, line;
    TwitchEventKind kind;
    // The author is the display name, or the login when that is blank. A raid takes
    // msg-param-displayName, hence "Raider" where display-name says "raider". The text comes
    // without the ACTION wrapper and without cheer words, so "Cheer100 great stream BibleThump50"
    // leaves "great stream".
    std::string author, text;
    // What is counted depends on the kind: bits from the bits tag (150, though the badge says
    // 100), months for a resub from the cumulative tag (7, not the streak of 2), 1 for a single
    // gift, the mass count for a community gift (5), viewers for a raid (42). A plain message and
    // a first sub have 0.
    long long amount;
    // The display name if the line has one ("Lucky"), otherwise the user name ("lucky"). A
    // community gift names nobody, so it stays empty.
    std::string recipient;
    // emote_only follows its tag and not the words: "Kappa hello there" has an emote but no such
    // tag. other_channel needs a source-room-id that differs from room-id: 2 against 1 sets it, 1
    // against 1 does not.
    bool anonymous, emote_only, other_channel;
  };
  using K = TwitchEventKind;
  const std::vector<Case> cases = {
      {"message with display name",
       "@badge-info=;badges=;color=#0D4200;display-name=Ronni;emotes=25:0-4;id=b34ccfc7-4977-403a-8a94-"
       "33c6bac34fb8;"
       "mod=0;room-id=1337;subscriber=0;tmi-sent-ts=1507246572675;turbo=1;user-id=1337;user-type= "
       ":ronni!ronni@ronni.tmi.twitch.tv PRIVMSG #dallas :Kappa hello there",
       K::message, "Ronni", "Kappa hello there", 0, "", false, false, false},
      {"blank display name falls back to the login",
       "@display-name=;room-id=1 :lowercase_only!lowercase_only@lowercase_only.tmi.twitch.tv PRIVMSG #c :hi",
       K::message, "lowercase_only", "hi", 0, "", false, false, false},
      {"emote only",
       "@display-name=Emo;emote-only=1;emotes=25:0-4;room-id=1 :emo!emo@emo.tmi.twitch.tv PRIVMSG #c :Kappa",
       K::message, "Emo", "Kappa", 0, "", false, true, false},
      {"/me action",
       "@display-name=Act;room-id=1 :act!act@act.tmi.twitch.tv PRIVMSG #c :\x01"
       "ACTION waves\x01",
       K::message, "Act", "waves", 0, "", false, false, false},
      {"bits, cheer words taken out",
       "@badges=bits/100;bits=150;display-name=Cheery;id=1;room-id=1 :cheery!cheery@cheery.tmi.twitch.tv "
       "PRIVMSG #c "
       ":Cheer100 great stream BibleThump50",
       K::bits, "Cheery", "great stream", 150, "", false, false, false},
      {"shared chat from another channel",
       "@display-name=Guest;room-id=1;source-room-id=2;source-id=x :guest!guest@guest.tmi.twitch.tv PRIVMSG "
       "#c :hey",
       K::message, "Guest", "hey", 0, "", false, false, true},
      {"shared chat from this channel",
       "@display-name=Home;room-id=1;source-room-id=1 :home!home@home.tmi.twitch.tv PRIVMSG #c :hey",
       K::message, "Home", "hey", 0, "", false, false, false},
      {"sub",
       "@display-name=New;login=new;msg-id=sub;msg-param-cumulative-months=1;msg-param-sub-plan=1000;room-id="
       "1;"
       "system-msg=New\\ssubscribed\\sat\\sTier\\s1. :tmi.twitch.tv USERNOTICE #c",
       K::sub, "New", "", 0, "", false, false, false},
      {"resub with a message",
       "@display-name=Loyal;login=loyal;msg-id=resub;msg-param-cumulative-months=7;msg-param-streak-months=2;"
       "room-id=1 :tmi.twitch.tv USERNOTICE #c :still here",
       K::resub, "Loyal", "still here", 7, "", false, false, false},
      {"subgift",
       "@display-name=Giver;login=giver;msg-id=subgift;msg-param-recipient-display-name=Lucky;"
       "msg-param-recipient-user-name=lucky;room-id=1 :tmi.twitch.tv USERNOTICE #c",
       K::gift_sub, "Giver", "", 1, "Lucky", false, false, false},
      {"anonymous subgift",
       "@display-name=AnAnonymousGifter;login=ananonymousgifter;msg-id=subgift;"
       "msg-param-recipient-user-name=lucky;room-id=1 :tmi.twitch.tv USERNOTICE #c",
       K::gift_sub, "AnAnonymousGifter", "", 1, "lucky", true, false, false},
      {"community gift of five",
       "@display-name=Big;login=big;msg-id=submysterygift;msg-param-mass-gift-count=5;room-id=1 "
       ":tmi.twitch.tv USERNOTICE #c",
       K::gift_sub, "Big", "", 5, "", false, false, false},
      {"raid",
       "@display-name=raider;login=raider;msg-id=raid;msg-param-displayName=Raider;msg-param-login=raider;"
       "msg-param-viewerCount=42;room-id=1;system-msg=42\\sraiders\\sfrom\\sRaider :tmi.twitch.tv USERNOTICE "
       "#c",
       K::raid, "Raider", "", 42, "", false, false, false},
  };
  for (const Case& c : cases) {
    // Names the case in any failure below, since one loop checks them all.
    SCOPED_TRACE(c.name);
    const TwitchChatEvent event = event_of(c.line);
    EXPECT_EQ(event.kind, c.kind);
    EXPECT_EQ(event.author, c.author);
    EXPECT_EQ(event.text, c.text);
    EXPECT_EQ(event.amount, c.amount);
    EXPECT_EQ(event.recipient, c.recipient);
    EXPECT_EQ(event.anonymous, c.anonymous);
    EXPECT_EQ(event.emote_only, c.emote_only);
    EXPECT_EQ(event.other_channel, c.other_channel);
  }
  // The table has no column for the id, so it is checked on a line of its own.
  EXPECT_EQ(event_of("@id=abc-1;room-id=1 :a!a@a.tmi.twitch.tv PRIVMSG #c :x").id, "abc-1");
}

TEST(TwitchLines, ControlAndModerationLines) {
  const auto meaning = [](const std::string& line) {
    // Dereferences the parse result unchecked, so pass it lines that are known to parse.
    return interpret_twitch_line(*parse_irc_line(line), "justinfan12345");
  };
  // std::get throws when the line was given another meaning, which fails the test; no separate
  // type check is needed.
  EXPECT_EQ(std::get<IrcPing>(meaning("PING :tmi.twitch.tv")).token, "tmi.twitch.tv");
  EXPECT_TRUE(std::holds_alternative<IrcReconnect>(meaning(":tmi.twitch.tv RECONNECT")));
  // A JOIN means joined when its source is the reader's own nick, given above as justinfan12345.
  // The same command from someone else is ignored.
  EXPECT_TRUE(std::holds_alternative<IrcJoined>(
      meaning(":justinfan12345!justinfan12345@justinfan12345.tmi.twitch.tv JOIN #c")));
  EXPECT_TRUE(std::holds_alternative<IrcIgnored>(meaning(":someone!someone@someone.tmi.twitch.tv JOIN #c")));
  EXPECT_TRUE(std::holds_alternative<IrcNoSuchChannel>(
      meaning("@msg-id=msg_channel_suspended :tmi.twitch.tv NOTICE #nope :This channel does not exist or has "
              "been suspended.")));
  // A USERNOTICE whose msg-id is not one of the reported kinds is ignored and does not become an
  // event.
  EXPECT_TRUE(
      std::holds_alternative<IrcIgnored>(meaning("@msg-id=ritual;login=x :tmi.twitch.tv USERNOTICE #c")));
  EXPECT_TRUE(
      std::holds_alternative<IrcIgnored>(meaning(":tmi.twitch.tv 001 justinfan12345 :Welcome, GLHF!")));

  // The message id comes from target-msg-id and the login from its tag; the trailing text is what
  // was deleted. An empty room-id does not stop the line from being understood.
  const auto deleted = std::get<TwitchModeration>(meaning(
      "@login=ronni;room-id=;target-msg-id=abc-123-def;tmi-sent-ts=1642720582342 :tmi.twitch.tv CLEARMSG "
      "#dallas :HeyGuys"));
  EXPECT_EQ(deleted.kind, TwitchModeration::Kind::message);
  EXPECT_EQ(deleted.message_id, "abc-123-def");
  EXPECT_EQ(deleted.login, "ronni");
  // CLEARCHAT carries the login as its trailing text, unlike CLEARMSG, which has it in a tag.
  const auto banned = std::get<TwitchModeration>(meaning(
      "@ban-duration=350;room-id=12345678;target-user-id=87654321;tmi-sent-ts=1642715756806 :tmi.twitch.tv "
      "CLEARCHAT #dallas :ronni"));
  EXPECT_EQ(banned.kind, TwitchModeration::Kind::user);
  EXPECT_EQ(banned.login, "ronni");
  // With no login after the channel, the same command clears the whole chat.
  EXPECT_EQ(std::get<TwitchModeration>(meaning("@room-id=1 :tmi.twitch.tv CLEARCHAT #dallas")).kind,
            TwitchModeration::Kind::chat);
}

}  // namespace
}  // namespace vocarel
