// Kick's Pusher frames as its socket sends them: the double-encoded data, the control frames,
// Pusher's errors and Kick's chat events.
#include "platform/kick_pusher/kick_frames.h"

#include <gtest/gtest.h>

namespace vocarel {
namespace {

// Feeds literal Pusher frames through parse_pusher_frame and then interpret_kick_frame, and checks
// which alternative of the variant comes out and with what fields. The helper below joins the two
// stages for frames that must parse; the tests of parsing itself call the first stage directly. A
// failed parse is recorded there as a non-fatal failure with the frame's text, and a default
// KickLine is returned so that the caller can go on. The frames are plain strings, so no socket,
// thread or clock takes part and no test depends on another.
KickLine meaning(const std::string& text) {
  const auto frame = parse_pusher_frame(text);
  EXPECT_TRUE(frame) << text;
  return frame ? interpret_kick_frame(*frame) : KickLine{};
}

TEST(PusherFrames, DataWrittenIntoAStringIsDecodedAndBadFramesAreRefused) {
  // The raw literal keeps the backslashes, so data arrives as a JSON string whose text is JSON
  // again. It has to be decoded a second time before at("socket_id") can find a member.
  const auto frame = parse_pusher_frame(
      R"({"event":"pusher:connection_established","data":"{\"socket_id\":\"123.456\",\"activity_timeout\":120}"})");
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->data.at("socket_id"), "123.456");
  EXPECT_TRUE(std::holds_alternative<PusherConnected>(interpret_kick_frame(*frame)));

  // Text in data that is not JSON does not spoil the frame: the second decoding is given up and
  // the string is kept.
  const auto plain = parse_pusher_frame(R"({"event":"x","channel":"c","data":"not json"})");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->data, "not json");
  EXPECT_EQ(plain->channel, "c");

  // Refused are an empty text, a root that is an array, a missing event, an event that is a
  // number, text that is not JSON, and 600 nested arrays at the root.
  for (const std::string& bad :
       std::vector<std::string>{"", "[]", "{\"data\":{}}", "{\"event\":5}", "not json",
                                std::string(600, '[') + std::string(600, ']')})
    EXPECT_FALSE(parse_pusher_frame(bad)) << bad;
  // Data nested past the guard stays the text it came as.
  const std::string deep = std::string(600, '[') + std::string(600, ']');
  // The same 600 levels sit inside a string here, so the outer frame is shallow and parses; only
  // the decoding of data meets the nesting.
  const auto guarded = parse_pusher_frame(R"({"event":"x","data":")" + deep + R"("})");
  ASSERT_TRUE(guarded);
  EXPECT_TRUE(guarded->data.is_string());
}

TEST(PusherFrames, WhatTheReaderSends) {
  // The whole text is compared, so the order of the keys counts as well as their values.
  EXPECT_EQ(pusher_subscribe_frame(kick_chatroom_channel(668)),
            R"({"data":{"auth":"","channel":"chatrooms.668.v2"},"event":"pusher:subscribe"})");
  EXPECT_EQ(pusher_pong_frame(), R"({"data":{},"event":"pusher:pong"})");
}

TEST(PusherFrames, ControlFramesAndErrors) {
  EXPECT_TRUE(std::holds_alternative<PusherPing>(meaning(R"({"event":"pusher:ping","data":{}})")));
  EXPECT_TRUE(std::holds_alternative<PusherSubscribed>(meaning(
      R"({"event":"pusher_internal:subscription_succeeded","data":"{}","channel":"chatrooms.668.v2"})")));
  struct Case {
    std::string frame;
    int code;
    std::string message;
    PusherError::Retry retry;
  };
  using R = PusherError::Retry;
  // Pusher's code ranges decide the retry: 4001 lies in 4000-4099 (never), 4100 in 4100-4199
  // (later), 4201 in 4200-4299 (now). A null code becomes 0 and waits like the middle range. The
  // 4201 row also has its data written as a string, so both forms of data are covered.
  const std::vector<Case> cases = {
      {R"({"event":"pusher:error","data":{"code":4001,"message":"App key x not in this cluster"}})", 4001,
       "App key x not in this cluster", R::never},
      {R"({"event":"pusher:error","data":"{\"code\":4201,\"message\":\"Pong reply not received\"}"})", 4201,
       "Pong reply not received", R::now},
      {R"({"event":"pusher:error","data":{"code":4100,"message":"Over capacity"}})", 4100, "Over capacity",
       R::later},
      {R"({"event":"pusher:error","data":{"code":null,"message":"Unsupported event"}})", 0,
       "Unsupported event", R::later},
  };
  for (const Case& c : cases) {
    // std::get throws if the frame was read as something else, which ends the test at that row.
    const auto error = std::get<PusherError>(meaning(c.frame));
    EXPECT_EQ(error.code, c.code) << c.frame;
    EXPECT_EQ(error.message, c.message) << c.frame;
    EXPECT_EQ(error.retry, c.retry) << c.frame;
  }
}

TEST(KickFrames, ChatEventsOfEveryKind) {
  struct Case {
    std::string name, frame;
    KickEventKind kind;
    std::string author, text;
    long long amount;
  };
  using K = KickEventKind;
  // The amount depends on the kind: months for a subscription (3), the length of gifted_usernames
  // for gifts (2), viewers for a host (42), and 0 for a message. Two emotes with only a space
  // between them give a single "(emote)".
  const std::vector<Case> cases = {
      {"message",
       R"({"event":"App\\Events\\ChatMessageEvent","data":"{\"id\":\"9a1b\",\"chatroom_id\":668,\"content\":\"oi [emote:37226:KEKW] tudo bem\",\"type\":\"message\",\"sender\":{\"id\":1,\"username\":\"Ana_K\",\"slug\":\"ana-k\",\"identity\":{\"color\":\"#FF0000\",\"badges\":[]}}}","channel":"chatrooms.668.v2"})",
       K::message, "Ana_K", "oi (emote) tudo bem", 0},
      {"emotes only",
       R"({"event":"App\\Events\\ChatMessageEvent","data":"{\"id\":\"2\",\"content\":\"[emote:1:a] [emote:2:b]\",\"sender\":{\"username\":\"Bo\"}}"})",
       K::message, "Bo", "(emote)", 0},
      {"subscription",
       R"({"event":"App\\Events\\SubscriptionEvent","data":"{\"chatroom_id\":668,\"username\":\"Loyal\",\"months\":3}"})",
       K::subscription, "Loyal", "", 3},
      {"gifted subscriptions",
       R"({"event":"App\\Events\\GiftedSubscriptionsEvent","data":"{\"chatroom_id\":668,\"gifted_usernames\":[\"a\",\"b\"],\"gifter_username\":\"Giver\"}"})",
       K::gifted_subscriptions, "Giver", "", 2},
      {"host",
       R"({"event":"App\\Events\\StreamHostEvent","data":"{\"chatroom_id\":668,\"optional_message\":\"chegamos\",\"number_viewers\":42,\"host_username\":\"Raider\"}"})",
       K::host, "Raider", "chegamos", 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KickLine line = meaning(c.frame);
    // The pointer refers into line, so the result has to be a named local; a temporary would be
    // gone by the next statement. It is null for another alternative, hence the ASSERT before it
    // is followed.
    const auto* event = std::get_if<KickChatEvent>(&line);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, c.kind);
    EXPECT_EQ(event->author, c.author);
    EXPECT_EQ(event->text, c.text);
    EXPECT_EQ(event->amount, c.amount);
  }
  // The event has an id of its own, "x"; the one that matters is the id inside message, since it
  // matches the id of the chat message.
  EXPECT_EQ(
      std::get<KickMessageDeleted>(
          meaning(
              R"({"event":"App\\Events\\MessageDeletedEvent","data":"{\"id\":\"x\",\"message\":{\"id\":\"9a1b\"}}"})"))
          .message_id,
      "9a1b");
  // A message with no sender or no text, and events the reader does not use.
  for (
      const std::string& ignored : std::vector<std::string>{
          R"({"event":"App\\Events\\ChatMessageEvent","data":"{\"content\":\"hi\"}"})",
          R"({"event":"App\\Events\\ChatMessageEvent","data":"{\"content\":\"\",\"sender\":{\"username\":\"a\"}}"})",
          R"({"event":"App\\Events\\PinnedMessageCreatedEvent","data":"{}"})",
          R"({"event":"App\\Events\\SubscriptionEvent","data":"[1,2]"})"})
    EXPECT_TRUE(std::holds_alternative<KickIgnored>(meaning(ignored))) << ignored;
}

TEST(KickFrames, EmoteCodes) {
  // A code is replaced only when it is complete: one cut off before its bracket, or brackets
  // without the emote prefix, stay as typed. The space left after a trailing code is trimmed.
  const std::pair<std::string, std::string> cases[] = {
      {"plain text", "plain text"}, {"[emote:1:a]", "(emote)"},       {"a[emote:1:x]b", "a(emote)b"},
      {"[emote:1:a] ", "(emote)"},  {"cut [emote:1", "cut [emote:1"}, {"[not an emote]", "[not an emote]"},
  };
  for (const auto& [content, shown] : cases) EXPECT_EQ(without_emote_codes(content), shown) << content;
}

}  // namespace
}  // namespace vocarel
