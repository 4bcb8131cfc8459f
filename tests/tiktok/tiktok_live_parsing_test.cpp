// The TikTok client's pure parts: reading TikTok's answers, the frames it builds, decoding
// pushed frames into events, the sign server's answers, URLs and settings.
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/net/url.h"
#include "platform/http/utf8_text.h"
#include "platform/tiktok_live/gzip.h"
#include "platform/tiktok_live/room_lookup.h"
#include "platform/tiktok_live/sign_fetch.h"
#include "platform/tiktok_live/sign_servers.h"
#include "platform/tiktok_live/tiktok_live_settings.h"
#include "platform/tiktok_live/webcast_codec.h"
#include "tests/tiktok/fake_tiktok.h"
#include "tests/tiktok/wire.h"

namespace vocarel {
namespace {

// ---- room lookup ----------------------------------------------------------------------

std::string page_with(const std::string& json) {
  // The JSON is inserted exactly as given, with no escaping or checking. A case can therefore pass
  // broken text such as "{not json" and still have it sit inside a well-formed script element,
  // which separates a page whose data is unreadable from a page that has no data element.
  return "<html><body><script id=\"SIGI_STATE\" type=\"application/json\">" + json +
         "</script></body></html>";
}

// The room's own status outranks the user's. In the second row the user has status 2 but liveRoom
// has 4, so the result is offline, and the room id comes back empty although the page contains
// one. An id is handed out with the live state and with no other state in the table.
TEST(RoomLookup, LivePage) {
  struct Case {
    std::string html;
    RoomState state;
    std::string room_id;
  };
  // The shared prefix stops right after the status key, so each row supplies the value and closes
  // the object itself. That lets one row write the status as the number 2 and another as the
  // string "2", both of which must be read as live.
  const std::string user = R"("user":{"uniqueId":"ana","roomId":"7312345678901234567","status":)";
  // Two kinds of failure are kept apart. A page whose JSON parses but has no LiveRoom is
  // not_found, while a page with unreadable JSON or without the data element is blocked. A status
  // of 2 is not enough for live either: with room id "00" the answer is offline. The last row
  // covers the second page layout, where the state is a script assignment followed by another
  // statement, so the reader must stop at the end of the object.
  const std::vector<Case> cases = {
      {page_with(R"({"LiveRoom":{"liveRoomUserInfo":{)" + user + R"(2},"liveRoom":{"status":2}}}})"),
       RoomState::live, "7312345678901234567"},
      {page_with(R"({"LiveRoom":{"liveRoomUserInfo":{)" + user + R"(2},"liveRoom":{"status":4}}}})"),
       RoomState::offline, ""},
      // Without liveRoom the user's own status decides.
      {page_with(R"({"LiveRoom":{"liveRoomUserInfo":{)" + user + R"(4}}}})"), RoomState::offline, ""},
      {page_with(R"({"LiveRoom":{"liveRoomUserInfo":{)" + user + R"("2"}}}})"), RoomState::live,
       "7312345678901234567"},
      {page_with(R"({"LiveRoom":{"liveRoomUserInfo":{"user":{"roomId":"","status":2}}}})"),
       RoomState::offline, ""},
      {page_with(R"({"LiveRoom":{"liveRoomUserInfo":{"user":{"roomId":"00","status":2}}}})"),
       RoomState::offline, ""},
      {page_with(R"({"AppContext":{}})"), RoomState::not_found, ""},
      {page_with("{not json"), RoomState::blocked, ""},
      {"<html><div id=\"tiktok-verify-page\"></div></html>", RoomState::blocked, ""},
      {"", RoomState::blocked, ""},
      {"<script id=\"sigi-persisted-data\">window['SIGI_STATE']={\"LiveRoom\":{\"liveRoomUserInfo\":{" +
           user + "2}}}};window['SIGI_RETRY']={}</script>",
       RoomState::live, "7312345678901234567"},
  };
  for (const Case& c : cases) {
    // The expectations below are shared by all rows, so the page text is attached to any failure
    // to tell which row it came from.
    SCOPED_TRACE(c.html);
    const RoomLookup result = parse_live_page(c.html);
    EXPECT_EQ(result.state, c.state);
    EXPECT_EQ(result.room_id, c.room_id);
  }
}

// The API answer goes through the same status rule as the page, but what cannot be understood is
// reported as invalid here rather than blocked. Callers that switch over the state must keep the
// two apart.
TEST(RoomLookup, ApiLive) {
  struct Case {
    std::string json;
    RoomState state;
    std::string room_id;
  };
  // The room id may arrive as a string or as a bare number and must give the same digits. The
  // number 7312345678901234567 is above 2^53, so reading it through a double would round it to
  // another room. A statusCode of 0 does not by itself mean the account exists: null data or an
  // empty user still gives not_found.
  const std::vector<Case> cases = {
      {R"({"statusCode":0,"data":{"user":{"roomId":"7312345678901234567","status":2},"liveRoom":{"status":2}}})",
       RoomState::live, "7312345678901234567"},
      {R"({"statusCode":0,"data":{"user":{"roomId":7312345678901234567,"status":2}}})", RoomState::live,
       "7312345678901234567"},
      {R"({"statusCode":0,"data":{"user":{"roomId":"7312345678901234567","status":2},"liveRoom":{"status":4}}})",
       RoomState::offline, ""},
      {R"({"statusCode":19881007,"message":"user_not_found","data":null})", RoomState::not_found, ""},
      {R"({"statusCode":19881007})", RoomState::not_found, ""},
      {R"({"statusCode":0,"data":null})", RoomState::not_found, ""},
      {R"({"statusCode":0,"data":{"user":{}}})", RoomState::not_found, ""},
      {R"({"statusCode":10101,"message":"params_error"})", RoomState::invalid, ""},
      {"<html>captcha</html>", RoomState::invalid, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const RoomLookup result = parse_api_live(c.json);
    EXPECT_EQ(result.state, c.state);
    EXPECT_EQ(result.room_id, c.room_id);
  }
}

// The alive check has three results, not two. A room that the answer does not list, such as "2",
// gives no value, which must not be confused with false, the result for the listed room "1" that
// is no longer alive.
TEST(RoomLookup, CheckAliveAndRoomIds) {
  const std::string answer = R"({"data":[{"alive":false,"room_id":1,"room_id_str":"1"},
                                         {"alive":true,"room_id":7312345678901234567,"room_id_str":"7312345678901234567"}]})";
  EXPECT_EQ(parse_check_alive(answer, "7312345678901234567"), std::optional<bool>(true));
  EXPECT_EQ(parse_check_alive(answer, "1"), std::optional<bool>(false));
  EXPECT_EQ(parse_check_alive(answer, "2"), std::nullopt);
  EXPECT_EQ(parse_check_alive("garbage", "1"), std::nullopt);
  // This is the largest unsigned 64-bit number, so the whole range has to be accepted. The list
  // below adds one to it and expects a refusal instead of a wrap to 0, and it also refuses
  // trailing letters, a sign and a leading space.
  EXPECT_EQ(parse_room_id("18446744073709551615"),
            std::optional<unsigned long long>(18446744073709551615ull));
  for (const char* bad : {"", "18446744073709551616", "12a", "-1", " 1"})
    EXPECT_EQ(parse_room_id(bad), std::nullopt) << bad;
}

// ---- frames we send, read back with an independent wire reader ------------------------

std::vector<WireField> fields_of(std::string_view bytes) {
  // Reads the bytes as a flat list of wire fields. Nested messages are not opened: a caller passes
  // the bytes of a payload field back in to look one level deeper.
  auto fields = read_wire(bytes);
  // EXPECT is used because GoogleTest's ASSERT macros return without a value and so cannot be used
  // in a function that returns one. After a failure the caller continues with an empty list.
  EXPECT_TRUE(fields.has_value());
  return fields.value_or(std::vector<WireField>{});
}

// In all three frames field 7 names the kind and field 8 holds the payload. The numbers are
// checked with a reader that knows nothing of the builders, because a wrong number used by both a
// builder and its matching decoder would go unnoticed in a round trip.
TEST(WebcastFrames, EnterRoomHeartbeatAndAckCarryTikToksFieldNumbers) {
  const std::string enter_frame = build_enter_room_frame(7312345678901234567ull);
  const auto enter = fields_of(enter_frame);
  // The lines below dereference these pointers, so the test has to stop here if one of the fields
  // is absent.
  ASSERT_TRUE(find_field(enter, 7) && find_field(enter, 6) && find_field(enter, 8));
  EXPECT_EQ(find_field(enter, 7)->bytes, "im_enter_room");
  EXPECT_EQ(find_field(enter, 6)->bytes, "pb");
  // Field 8 is itself an encoded message, so its bytes are read a second time. The room id is then
  // field 1 of this inner list, not of the frame.
  const auto enter_payload = fields_of(find_field(enter, 8)->bytes);
  EXPECT_EQ(find_field(enter_payload, 1)->value, 7312345678901234567ull);
  EXPECT_EQ(find_field(enter_payload, 4)->value, 12u);
  EXPECT_EQ(find_field(enter_payload, 5)->bytes, "audience");

  // The two arguments differ on purpose: with 42 expected in field 1 and 3 in field 2, a builder
  // that swapped them would fail.
  const std::string heartbeat_frame = build_heartbeat_frame(42, 3);
  const auto heartbeat = fields_of(heartbeat_frame);
  EXPECT_EQ(find_field(heartbeat, 7)->bytes, "hb");
  const auto heartbeat_payload = fields_of(find_field(heartbeat, 8)->bytes);
  EXPECT_EQ(find_field(heartbeat_payload, 1)->value, 42u);
  EXPECT_EQ(find_field(heartbeat_payload, 2)->value, 3u);

  // An ack has the log id in field 2 of the frame itself, and its field 8 is the given text as it
  // stands, not a nested message like the payloads above.
  const std::string ack_frame = build_ack_frame(1001, "internal_ext:abc");
  const auto ack = fields_of(ack_frame);
  EXPECT_EQ(find_field(ack, 7)->bytes, "ack");
  EXPECT_EQ(find_field(ack, 2)->value, 1001u);
  EXPECT_EQ(find_field(ack, 8)->bytes, "internal_ext:abc");
  // With no text to send back, field 8 is still written and holds a single dash, so the frame does
  // not go out without a payload.
  const std::string empty_ack = build_ack_frame(1, "");
  EXPECT_EQ(find_field(fields_of(empty_ack), 8)->bytes, "-");
}

// ---- pushed frames into handler calls -------------------------------------------------

struct Seen {
  // One line per handler call, in call order. Tests compare the whole list, so an unexpected extra
  // call fails them as surely as a missing one.
  std::vector<std::string> log;
  // The returned handlers keep a pointer to this object. It must stay in place and outlive each
  // decoder that may still call them.
  LiveClientHandlers handlers() {
    LiveClientHandlers h;
    h.on_comment = [this](const LiveComment& c) { log.push_back("comment " + c.nickname + ": " + c.text); };
    h.on_gift = [this](const LiveGift& g) {
      log.push_back("gift " + g.nickname + " " + g.gift_name + " x" + std::to_string(g.repeat_count) +
                    (g.streak_in_progress ? " streaking" : " done"));
    };
    h.on_follow = [this](const LiveUserAction& a) { log.push_back("follow " + a.nickname); };
    h.on_share = [this](const LiveUserAction& a) { log.push_back("share " + a.nickname); };
    // Three cases of a top entry stay distinguishable in the text: a name gives "[Ana]", a user
    // with an empty name gives "[]", and an entry without a user gives "-".
    h.on_room_viewers = [this](const LiveRoomViewers& v) {
      std::string line = "viewers " + std::to_string(v.total);
      for (const auto& top : v.top) line += top.user ? " [" + top.user->nickname + "]" : " -";
      log.push_back(line);
    };
    // Marks a user id of 0, which stands for a viewer who came without a record. The lambda
    // captures nothing and is copied into the handlers, so it remains valid after this function
    // returns.
    const auto id = [](unsigned long long user_id) { return user_id == 0 ? " (no id)" : ""; };
    h.on_like = [this, id](const LiveLike& l) {
      log.push_back("like " + l.nickname + " " + std::to_string(l.count) + " of " + std::to_string(l.total) +
                    id(l.user_id));
    };
    h.on_question = [this](const LiveQuestion& q) {
      log.push_back("question " + q.nickname + ": " + q.text);
    };
    h.on_subscription = [this, id](const LiveSubscription& s) {
      log.push_back("subscription " + s.nickname + " " + std::to_string(s.months) + " months" +
                    id(s.user_id));
    };
    return h;
  }
};

// Ten events go in and eight lines come out. The join and Hugo's social message decode without
// trouble but match no handler, while Gabi's message counts as a share because of its display
// text.
TEST(WebcastDecoding, PushedBatchBecomesEventsInOrder) {
  Seen seen;
  const LiveClientHandlers handlers = seen.handlers();
  WebcastDecoder decoder(handlers);
  // The last two gift arguments are the count and whether the streak has ended. Caio's first gift
  // has false there and is logged as streaking, while Duda's also has false but is logged as done,
  // because the argument before them marks her gift as one that cannot streak.
  const std::vector<FakeEvent> events = {
      fake_chat("Ana", "oi gente ❤️"),
      fake_member("Bia"),  // a join: not one of ours
      fake_gift("Caio", "Rosa", 1, 2, false),
      fake_gift("Caio", "Rosa", 1, 3, true),
      fake_gift("Duda", "Leão", 2, 1, false),  // not a combo gift: never streaks
      fake_follow("Enzo"),
      fake_share("Fabi"),
      fake_social("Gabi", "pm_mt_guidance_viewer_7_share"),
      fake_social("Hugo", "pm_mt_msg_viewer"),  // a like: neither follow nor share
      fake_viewers(321, {std::string("Ana"), std::nullopt, std::string("")}),
  };
  // The same batch is sent compressed and plain and must give identical results, so the decoder
  // has to recognise both forms of payload. Both passes share one log, which is why it is cleared
  // first.
  for (bool gzipped : {true, false}) {
    seen.log.clear();
    // The outcome carries what the caller needs for its ack: the flag true becomes need_ack, 77
    // comes back as the log id and "ext-1" as the internal text.
    const FrameOutcome outcome =
        decoder.handle_frame(encode_push_frame(encode_fetch_result(events, true, "ext-1"), 77, gzipped));
    EXPECT_TRUE(outcome.decoded);
    EXPECT_TRUE(outcome.need_ack);
    EXPECT_EQ(outcome.log_id, 77u);
    EXPECT_EQ(outcome.internal_ext, "ext-1");
    EXPECT_FALSE(outcome.live_ended);
    EXPECT_EQ(seen.log,
              (std::vector<std::string>{"comment Ana: oi gente ❤️", "gift Caio Rosa x2 streaking",
                                        "gift Caio Rosa x3 done", "gift Duda Leão x1 done", "follow Enzo",
                                        "share Fabi", "share Gabi", "viewers 321 [Ana] - []"}));
  }
}

// Each row checks both what reaches the handlers and that nothing was counted as skipped. A
// message can be readable and still produce no call, and the two must not be mixed up.
TEST(WebcastDecoding, SubscriptionsLikesQuestionsAndEmotes) {
  struct Case {
    const char* what;
    std::vector<FakeEvent> events;
    std::vector<std::string> seen;
  };
  // Where a value makes no sense, the decoder either repairs it or drops the event. Months of -2
  // become 0 and the subscription is still told, but like bursts of 0 and -5 are dropped and only
  // Hugo's 4 gets through. Of the member actions 3, 1, 0 and 27, only 3 is a subscription. In the
  // like without a user the two spaces come from the empty name.
  const std::vector<Case> cases = {
      {"a subscription with its months, and without",
       {fake_subscription("Ana", 3), fake_subscription("Bia", 0)},
       {"subscription Ana 3 months", "subscription Bia 0 months"}},
      {"months gone wrong count as not said", {fake_subscription("Ana", -2)}, {"subscription Ana 0 months"}},
      {"a member message is a subscription only with its subscribe action",
       {fake_member("Caio", 3), fake_member("Duda", 1), fake_member("Enzo", 0), fake_member("Fabi", 27)},
       {"subscription Caio 0 months"}},
      {"a viewer without a display name is named by the handle",
       {fake_subscription("", 1)},
       {"subscription handle_ 1 months"}},
      {"likes: the burst and the live's total", {fake_like("Gabi", 15, 1200)}, {"like Gabi 15 of 1200"}},
      {"a burst of none or of a negative count tells nothing, a missing total is 0",
       {fake_like("Gabi", 0, 1200), fake_like("Gabi", -5, 1200), fake_like("Hugo", 4, 0)},
       {"like Hugo 4 of 0"}},
      {"likes without a user record", {fake_like("", 2, 9)}, {"like  2 of 9 (no id)"}},
      {"a question keeps its text as asked",
       {fake_question("Iris", "que horas são? 🕐")},
       {"question Iris: que horas são? 🕐"}},
      {"a question with no text is no question",
       {fake_question("Iris", ""), fake_question("Iris", " \n ")},
       {}},
      {"a question without its asker", {fake_question("", "why?")}, {"question : why?"}},
      {"an emote message is a comment without text", {fake_emote_chat("Juca")}, {"comment Juca: "}},
  };
  for (const Case& c : cases) {
    // Every row gets its own log and decoder, since the comparison covers the complete log and
    // lines from an earlier row would break it.
    Seen seen;
    const LiveClientHandlers handlers = seen.handlers();
    WebcastDecoder decoder(handlers);
    const FrameOutcome outcome =
        decoder.handle_frame(encode_push_frame(encode_fetch_result(c.events, false, ""), 1, true));
    EXPECT_TRUE(outcome.decoded) << c.what;
    // Zero is expected even for rows whose events were all dropped: skipped counts messages that
    // failed to decode, not messages that had nothing to tell.
    EXPECT_EQ(outcome.skipped, 0) << c.what;
    EXPECT_EQ(seen.log, c.seen) << c.what;
  }

  // Each new kind that does not decode is skipped alone.
  Seen seen;
  const LiveClientHandlers handlers = seen.handlers();
  WebcastDecoder decoder(handlers);
  // Five message kinds get a body that does not decode, followed by one good question. The count
  // of 5 and the question's arrival together show that a failure in one kind does not stop the
  // batch.
  const FrameOutcome outcome = decoder.handle_frame(encode_push_frame(
      encode_fetch_result(
          {fake_undecodable("WebcastLikeMessage"), fake_undecodable("WebcastQuestionNewMessage"),
           fake_undecodable("WebcastEmoteChatMessage"), fake_undecodable("WebcastSubNotifyMessage"),
           fake_undecodable("WebcastMemberMessage"), fake_question("Iris", "still here?")},
          false, ""),
      2, false));
  EXPECT_EQ(outcome.skipped, 5);
  EXPECT_EQ(seen.log, std::vector<std::string>{"question Iris: still here?"});
}

// The price is kept per gift and is not multiplied by the count: three Roses at 1 diamond arrive
// as 1 and 3, not as 3. The source multiplies them later, so multiplying here as well would count
// the streak twice.
TEST(WebcastDecoding, AGiftCarriesTheWorthOfOneGiftInDiamonds) {
  std::vector<LiveGift> gifts;
  LiveClientHandlers handlers;
  handlers.on_gift = [&](const LiveGift& g) { gifts.push_back(g); };
  WebcastDecoder decoder(handlers);
  decoder.handle_frame(encode_push_frame(
      encode_fetch_result({fake_gift("Caio", "Rosa", 1, 3, true)}, true, "ext-1"), 1, false));
  // The vector is indexed on the next lines, so a missing gift must end the test here.
  ASSERT_EQ(gifts.size(), 1u);
  EXPECT_EQ(gifts[0].diamond_count, 1);  // the fake's Rosa, as TikTok prices it
  EXPECT_EQ(gifts[0].repeat_count, 3);
}

TEST(WebcastDecoding, BadInputIsSkippedWithoutLosingTheRest) {
  Seen seen;
  const LiveClientHandlers handlers = seen.handlers();
  WebcastDecoder decoder(handlers);

  // The outer frame fails to decode here. On the next line the frame is well formed and its
  // payload is what cannot be read; both must be reported as not decoded.
  EXPECT_FALSE(decoder.handle_frame("\x0a\xff\xff\xff\xff\xff\x01junk").decoded);
  EXPECT_FALSE(decoder.handle_frame(encode_push_frame("\xff\xff\xff", 1, false)).decoded);
  std::string cut = gzip_bytes(encode_fetch_result({fake_chat("Ana", "oi")}, false, ""));
  // A gzip stream ends with an eight-byte trailer holding a checksum and a length. Removing six
  // bytes leaves the compressed text whole and only the trailer incomplete, so this checks that a
  // stream without a proper end is refused even though its text could be recovered.
  cut.resize(cut.size() - 6);
  // The frame is assembled by hand because encode_push_frame does the compressing itself and could
  // not carry a stream that has already been cut.
  WireWriter truncated;
  truncated.bytes(6, "pb").bytes(7, "msg").bytes(8, cut);
  EXPECT_FALSE(decoder.handle_frame(truncated.data()).decoded);

  const FrameOutcome outcome = decoder.handle_frame(encode_push_frame(
      encode_fetch_result({fake_undecodable("WebcastChatMessage"), fake_undecodable("WebcastGiftMessage"),
                           fake_chat("Ana", "still here")},
                          false, ""),
      2, true));
  EXPECT_TRUE(outcome.decoded);
  EXPECT_EQ(outcome.skipped, 2);
  EXPECT_FALSE(outcome.need_ack);
  // The log has not been cleared since the start, so this also shows that the three refused frames
  // above reached no handler.
  EXPECT_EQ(seen.log, std::vector<std::string>{"comment Ana: still here"});

  // A handler that throws costs only its own message.
  LiveClientHandlers throwing = handlers;
  throwing.on_follow = [](const LiveUserAction&) { throw std::runtime_error("boom"); };
  WebcastDecoder tolerant(throwing);
  seen.log.clear();
  tolerant.handle_frame(
      encode_push_frame(encode_fetch_result({fake_follow("X"), fake_share("Y")}, false, ""), 3, false));
  EXPECT_EQ(seen.log, std::vector<std::string>{"share Y"});
}

// The names and texts here come from several message kinds, because each kind has string fields of
// its own that must be repaired before a handler sees them.
TEST(WebcastDecoding, TextThatIsNotUtf8IsRepairedQuietly) {
  Seen seen;
  const LiveClientHandlers handlers = seen.handlers();
  WebcastDecoder decoder(handlers);
  // Some literals are split in two because a hex escape takes in every hex digit that follows:
  // written in one piece, the "a" after \xFF or the "E" of Enzo would become part of the escape.
  const std::vector<FakeEvent> events = {
      fake_chat("An\xFF"
                "a",
                "oi \xC3(gente"),
      fake_gift("Cai\xE2\x82", "Ro\xF0\x9F\x8Csa", 2, 1, false),
      fake_follow("\xC0\xAF"
                  "Enzo"),
      fake_viewers(3, {std::string("Bi\xED\xA0\x80"
                                   "a")}),
  };
  ::testing::internal::CaptureStderr();
  decoder.handle_frame(encode_push_frame(encode_fetch_result(events, false, ""), 9, false));
  // The decoder must not write a warning for each bad string. The capture starts right before the
  // frame is handled, so only output from decoding can fail this line.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  const std::string R = "\uFFFD";
  EXPECT_EQ(seen.log,
            (std::vector<std::string>{"comment An" + R + "a: oi " + R + "(gente",
                                      "gift Cai" + R + " Ro" + R + "sa x1 done", "follow " + R + R + "Enzo",
                                      "viewers 3 [Bi" + R + R + R + "a]"}));
}

// A sequence that starts correctly and is then broken off counts as one part, so the two bytes E2
// 82 give one replacement. Where the second byte may not follow the first, the first stands alone
// and the rest are judged afresh: A0 may not follow ED, so ED, A0 and 80 give three replacements.
TEST(Utf8Repair, EachIllFormedPartBecomesOneReplacementCharacter) {
  const std::string R = "\uFFFD";
  struct Case {
    std::string bytes, text;
  };
  // The second row has correct characters of two, three and four bytes and must come back byte for
  // byte, so the repair may not touch valid text.
  const std::vector<Case> cases = {
      {"plain", "plain"},
      {"a\xC3\xA7\xE2\x82\xAC\xF0\x9F\x98\x80", "a\xC3\xA7\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"\xFF", R},
      {"\xE2\x82", R},  // cut short: one part
      {"\xE2\x82x", R + "x"},
      {"\xF0\x9F\x98", R},                  // cut at the end of the text
      {"\xC0\xAF", R + R},                  // overlong: neither byte can begin a sequence
      {"\xED\xA0\x80", R + R + R},          // a surrogate
      {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
      {"\x80\x80", R + R},
  };
  for (const auto& c : cases) EXPECT_EQ(replace_invalid_utf8(c.bytes), c.text) << c.text;
}

TEST(WebcastDecoding, ControlMessagesThatEndTheLive) {
  Seen seen;
  const LiveClientHandlers handlers = seen.handlers();
  WebcastDecoder decoder(handlers);
  // Actions 3 and 4 end the live while 1 and 2 leave it running, so a caller may not treat just
  // any control message as the end.
  for (auto [action, ends] :
       std::vector<std::pair<int, bool>>{{1, false}, {2, false}, {3, true}, {4, true}}) {
    const auto frame = encode_push_frame(encode_fetch_result({fake_control(action)}, false, ""), 5, true);
    EXPECT_EQ(decoder.handle_frame(frame).live_ended, ends) << "action " << action;
  }
  // Frames that are not batches (server heartbeats, the enter-room reply) carry nothing.
  WireWriter heartbeat;
  // This frame has a kind but no payload field. It must count as decoded with no events, so that a
  // caller can tell a quiet frame from a damaged one.
  heartbeat.bytes(6, "pb").bytes(7, "hb");
  const FrameOutcome outcome = decoder.handle_frame(heartbeat.data());
  EXPECT_TRUE(outcome.decoded);
  EXPECT_EQ(outcome.events, 0);
}

// The limit applies to the unpacked size. A mebibyte of one repeated letter packs into very
// little, so the size of the input says nothing about how much memory the output takes.
TEST(WebcastDecoding, GunzipRefusesToInflatePastItsLimit) {
  const std::string big(1 << 20, 'a');
  const std::string packed = gzip_bytes(big);
  EXPECT_EQ(gunzip(packed).value_or(""), big);
  // Going over the limit gives no value at all, not the first 4096 bytes, so a caller cannot
  // mistake a cut text for a complete one. The line above shows that the default limit admits at
  // least 1,048,576 bytes.
  EXPECT_EQ(gunzip(packed, 4096), std::nullopt);
  EXPECT_EQ(gunzip("not gzip"), std::nullopt);
}

// ---- the sign server's answers ---------------------------------------------------------

HttpResponse response(long status, std::string body, HttpHeaders headers = {}) {
  // Builds an answer that did arrive: completed is set whatever the status, so an error such as
  // 500 is still a finished exchange and its body can be read for a reason.
  HttpResponse r;
  r.completed = true;
  r.status = status;
  r.body = std::move(body);
  r.headers = std::move(headers);
  return r;
}

// Every failure must leave the result empty and put a readable reason in its place. Only a part of
// the text is compared, so the wording around it may change.
TEST(SignServer, FailuresSayWhatHappened) {
  struct Case {
    HttpResponse answer;
    std::string expected_part;
  };
  // This body names a push server but the answer's cookies travel in a header. The same body
  // therefore fails in the table, where the header is absent, and succeeds after the loop, where
  // it is added.
  const std::string good =
      encode_fetch_result({}, false, "ext", "wss://webcast-ws.tiktok.com/webcast/im/ws_proxy/");
  // Status 200 is not proof of success. Five rows have it and a usable-looking exchange but fail
  // on an empty body, a JSON refusal, unreadable bytes, absent cookies or an absent socket server.
  const std::vector<Case> cases = {
      {response(429, R"({"message":"Too many connections","limit_label":"rate_limit_account_minute"})"),
       "Limite de conexoes do servidor de assinatura do TikTok atingido (HTTP 429, "
       "rate_limit_account_minute)"},
      {response(403, R"({"message":"Invalid API key"})"), "confira a chave de API: Invalid API key"},
      {response(402, "{}"), "plano pago"},
      {response(500, R"({"message":"Empty response payload received!","code":500})"),
       "falhou (HTTP 500): Empty response payload received!"},
      {response(200, ""), "resposta vazia"},
      {response(200, R"({"code":403,"message":"no permission"})"), "recusou o pedido: no permission"},
      {response(200, "\xff\xff\xff"), "ilegivel"},
      {response(200, good), "sem os cookies do TikTok"},
      {response(200, encode_fetch_result({}, false, "ext"), {{"x-set-tt-cookie", "ttwid=1"}}),
       "sem servidor de WebSocket"},
  };
  for (const Case& c : cases) {
    const SignedFetch fetch = interpret_sign_response(c.answer);
    EXPECT_FALSE(fetch.result.has_value()) << c.expected_part;
    EXPECT_NE(fetch.failure.find(c.expected_part), std::string::npos) << fetch.failure;
  }
  const SignedFetch ok =
      interpret_sign_response(response(200, good, {{"x-set-tt-cookie", "ttwid=1; msToken=2"}}));
  ASSERT_TRUE(ok.result.has_value()) << ok.failure;
  EXPECT_EQ(ok.result->push_server(), "wss://webcast-ws.tiktok.com/webcast/im/ws_proxy/");
  EXPECT_EQ(ok.result->route_params().at("imprp"), "fake-imprp-7312345678901234567");
  // The header's text is passed on as it came. Splitting it into names and values is the work of
  // sign_cookie_pairs, tested next.
  EXPECT_EQ(ok.tt_cookies, "ttwid=1; msToken=2");
}

// The socket's Cookie header gets cookies only: what tells a browser how to keep a cookie
// (its attributes) is dropped, however the signer wrote the header.
TEST(SignResponse, TheTikTokCookiesAreTheCookiesAloneWithoutTheirAttributes) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // A comma may separate two cookies or stand inside an expires date. In the third row the comma
  // after the weekday must not split anything, while the one before msToken starts a new cookie.
  // The row with " a = 1 " shows that spaces around name and value are trimmed and that parts
  // without a name or without an equals sign are dropped.
  const std::pair<std::string, Pairs> cases[] = {
      {"ttwid=1%7Cabc; msToken=2", {{"ttwid", "1%7Cabc"}, {"msToken", "2"}}},
      {"ttwid=1; Path=/; Domain=.tiktok.com; Max-Age=31536000; HttpOnly; Secure; SameSite=None",
       {{"ttwid", "1"}}},
      {"ttwid=1; path=/; expires=Wed, 21 Oct 2026 07:28:00 GMT, msToken=2; Domain=tiktok.com",
       {{"ttwid", "1"}, {"msToken", "2"}}},
      {"ttwid=1; Max-Age=60, tt_csrf_token=x; Priority=High; Partitioned",
       {{"ttwid", "1"}, {"tt_csrf_token", "x"}}},
      {" a = 1 ;; =nameless; flag", {{"a", "1"}}},
      {"", {}},
  };
  for (const auto& [header, expected] : cases) EXPECT_EQ(sign_cookie_pairs(header), expected) << header;
}

// ---- addresses and settings ------------------------------------------------------------

TEST(Addresses, ParsingEncodingAndThePlainTextRule) {
  // The fragment after # is dropped from the target because it is never sent in a request, while
  // the query stays.
  const auto url = parse_url("http://127.0.0.1:8080/base?x=1#frag");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->host, "127.0.0.1");
  EXPECT_EQ(url->port, "8080");
  EXPECT_EQ(url->target, "/base?x=1");
  EXPECT_EQ(url->authority(), "127.0.0.1:8080");
  EXPECT_EQ(parse_url("wss://Webcast-WS.tiktok.com")->port, "443");
  EXPECT_EQ(parse_url("https://[::1]:9/")->host, "::1");
  // Each entry breaks one rule: an unsupported scheme, a missing host, a user and password before
  // the host, a port above 65535, no scheme at all, and a space in the host.
  for (const char* bad :
       {"ftp://x", "https://", "https://user:pw@x.com/", "http://x:99999/", "no-scheme", "http://a b/"}) {
    EXPECT_FALSE(parse_url(bad)) << bad;
  }
  struct Rule {
    const char* url;
    bool allowed;
  };
  for (const Rule r : {Rule{"https://www.tiktok.com", true}, Rule{"wss://x.tiktok.com/ws", true},
                       Rule{"http://127.0.0.1:1", true}, Rule{"ws://localhost:2/", true},
                       Rule{"http://[::1]:3/", true}, Rule{"http://www.tiktok.com", false},
                       Rule{"ws://10.0.0.1/", false}, Rule{"http://127.evil.com/", false}}) {
    EXPECT_EQ(transport_allowed(*parse_url(r.url)), r.allowed) << r.url;
  }
  // A name cannot change the path or the query it is put into.
  EXPECT_EQ(percent_encode("a.b_c-d~1"), "a.b_c-d~1");
  // Slash, question mark, equals, ampersand and hash are all encoded, so the whole text stays one
  // path segment or one query value wherever it is inserted.
  EXPECT_EQ(percent_encode("x/../y?z=1&w#"), "x%2F..%2Fy%3Fz%3D1%26w%23");
  // The slash ending the base and the one starting the path are merged into one, and the base's
  // own path is kept.
  EXPECT_EQ(join_url("http://h:1/prefix/", "/@a/live"), "http://h:1/prefix/@a/live");
  EXPECT_EQ(append_query("ws://h/p?a=1", "b=2"), "ws://h/p?a=1&b=2");
  EXPECT_EQ(append_query("ws://h/p", "b=2"), "ws://h/p?b=2");
}

// The hand-set members and the environment are read by core/runtime_settings (tested there).
TEST(Settings, DefaultsAreTikToksHostsAndRedactionHidesTheKey) {
  const TikTokLiveSettings defaults;
  EXPECT_EQ(defaults.web_base_url, "https://www.tiktok.com");
  EXPECT_EQ(defaults.api_base_url, "https://webcast.tiktok.com");
  EXPECT_EQ(defaults.sign_server_url, "https://api.eulerstream.com");
  EXPECT_TRUE(defaults.sign_api_key.empty());

  // The key is searched for both as written and percent-encoded, since a key placed in a URL
  // appears in the second form: s3cr/t! becomes s3cr%2Ft%21, and a search for the plain text alone
  // would leave it readable.
  EXPECT_EQ(redact_secret("key s3cr/t! and s3cr%2Ft%21", "s3cr/t!"), "key *** and ***");
  EXPECT_EQ(redact_secret("nothing", ""), "nothing");
}

}  // namespace
}  // namespace vocarel

namespace vocarel {
namespace {

// The API key is the first sign service's own: another server in the list must never see it.
TEST(SignServerList, TheKeyGoesOnlyToTheFirstServersHostWhoseBudgetIsLarger) {
  // The key follows the host, not the position in the list. The third address has another path but
  // the first one's host, so it gets the key, while the second does not.
  const auto servers = sign_server_list(
      {"https://api.eulerstream.com", "https://other.example", "https://api.eulerstream.com/v2"}, true);
  ASSERT_EQ(servers.size(), 3u);
  EXPECT_TRUE(servers[0].gets_key);
  EXPECT_FALSE(servers[1].gets_key);
  EXPECT_TRUE(servers[2].gets_key);
  EXPECT_GT(servers[0].budget.per_minute, servers[1].budget.per_minute);
  // With false as the second argument there is no key to give, so even the first server must not
  // be marked as getting it.
  for (const auto& server : sign_server_list({"https://api.eulerstream.com"}, false))
    EXPECT_FALSE(server.gets_key);
}

}  // namespace
}  // namespace vocarel
