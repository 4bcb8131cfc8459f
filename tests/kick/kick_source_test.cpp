// The Kick source over the real Pusher reader and channel lookup, against the fake Kick on
// 127.0.0.1: what a streamer types, the chat room found or typed, the records each event
// becomes, and a dropped socket that is joined again with nothing read twice.
#include "core/kick_source.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "core/kick_channel_lookup.h"
#include "core/kick_target.h"
#include "platform/http/curl_http_client.h"
#include "platform/kick_pusher/kick_pusher_client.h"
#include "tests/faults/report_log.h"
#include "tests/kick/fake_kick.h"

namespace vocarel::testing {
namespace {

using namespace std::chrono_literals;

// Checks what the Kick source does from typed text to finished records: first the input parsers
// and the channel lookup alone, then a whole KickSource with the real HTTP client and Pusher
// reader talking to FakeKick. Channel wires these together and collects what the callbacks report
// in shared logs guarded by locks. A test starts the source, waits for "conectado", and only then
// sends events, because the fake delivers only to clients that have subscribed. After that it
// waits for the records and compares them in order.
TEST(KickChannelInput, WhatAStreamerTypesOrPastes) {
  struct Case {
    std::string typed;
    std::optional<std::string> slug;
  };
  // Input is trimmed, loses a leading @ and is lowercased. Of a kick.com address only the first
  // path segment counts, so /streamer/videos gives "streamer", while a bare "a/b" is refused. The
  // longest slug taken is 64 characters; 65 is refused.
  const std::vector<Case> cases = {
      {"streamer-1", "streamer-1"},
      {"  Streamer_1 ", "streamer_1"},
      {"@streamer", "streamer"},
      {"https://kick.com/Streamer", "streamer"},
      {"https://www.kick.com/streamer/videos?x=1", "streamer"},
      {"kick.com/streamer#chat", "streamer"},
      {"x", "x"},
      {std::string(64, 'a'), std::string(64, 'a')},
      {std::string(65, 'a'), std::nullopt},
      {"has space", std::nullopt},
      {"../api", std::nullopt},
      {"a/b", std::nullopt},
      {"a%2Fb", std::nullopt},
      {"nome_ção", std::nullopt},
      {"https://twitch.tv/streamer", std::nullopt},
      {"https://kick.com/", std::nullopt},
      {"@", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(kick_slug_from_input(c.typed), c.slug) << c.typed;

  struct Room {
    std::string typed;
    std::optional<long long> id;
  };
  // Eighteen nines still fit in a long long, whose largest value has nineteen digits and starts
  // with 9.22; nineteen nines do not fit, and the result must be nullopt rather than a wrapped
  // number. Zero and negative numbers are no rooms either.
  const std::vector<Room> rooms = {
      {"668", 668},
      {" 25000000 ", 25000000},
      {"0", std::nullopt},
      {"-5", std::nullopt},
      {"12a", std::nullopt},
      {"", std::nullopt},
      {std::string(19, '9'), std::nullopt},
      {"999999999999999999", 999999999999999999},
  };
  for (const Room& r : rooms) EXPECT_EQ(kick_chatroom_id_from_input(r.typed), r.id) << r.typed;
}

// The lookup's path is one percent-encoded segment whatever it is given, and each answer kind
// is told apart.
TEST(KickChannelLookup, TheAnswersOfTheSiteAreToldApart) {
  FakeKick kick;
  kick.add_channel("streamer", 668);
  auto http = make_http_client();
  const auto found = look_up_kick_channel(*http, kick.api_url(), "streamer");
  EXPECT_EQ(found.outcome, KickChannelLookup::Outcome::found);
  EXPECT_EQ(found.chatroom_id, 668);
  EXPECT_EQ(look_up_kick_channel(*http, kick.api_url(), "nobody").outcome,
            KickChannelLookup::Outcome::not_found);
  // The answer is ignored, as only the requested target matters. The slash becomes %2F and the
  // question mark %3F, so the text can neither climb out of the channels path nor begin a query.
  look_up_kick_channel(*http, kick.api_url(), "../../x?y");
  EXPECT_EQ(kick.lookup_targets().back(), "/api/v2/channels/..%2F..%2Fx%3Fy");
  kick.set_bot_check(true);
  EXPECT_EQ(look_up_kick_channel(*http, kick.api_url(), "streamer").outcome,
            KickChannelLookup::Outcome::bot_check);
  const auto refused = make_http_client();
  // This relies on nothing listening on port 1: with no HTTP answer at all the outcome is failed,
  // which must stay distinct from the 404 of an unknown channel.
  EXPECT_EQ(look_up_kick_channel(*refused, "http://127.0.0.1:1", "streamer").outcome,
            KickChannelLookup::Outcome::failed);

  // Answers without a usable room, and a challenge page served with 200 or 503.
  struct Case {
    HttpResponse response;
    bool bot_check;
  };
  // These are filled by position, so a change in the order of HttpResponse's members has to be
  // followed here. Either sign is enough, the page's title in the body or the cf-mitigated header,
  // whatever the status; a 503 alone is not, as plain_503 shows.
  HttpResponse challenge{true, 503, {}, "<title>Just a moment...</title>", HttpFailure::none, ""};
  HttpResponse mitigated{true, 200, {{"cf-mitigated", "challenge"}}, "", HttpFailure::none, ""};
  HttpResponse plain_503{true, 503, {}, "upstream down", HttpFailure::none, ""};
  HttpResponse json_ok{true, 200, {}, R"({"chatroom":{"id":5}})", HttpFailure::none, ""};
  for (const auto& [response, expected] :
       std::vector<Case>{{challenge, true}, {mitigated, true}, {plain_503, false}, {json_ok, false}})
    EXPECT_EQ(is_bot_check(response), expected) << response.status << " " << response.body;
}

// The part of a record that these tests compare. The defaulted equality lets whole vectors be
// compared, so order, extra records and missing ones are all checked at once.
struct Message {
  RecordKind kind;
  std::string author, text;
  bool operator==(const Message&) const = default;
};

// One fake Kick and everything a source reports about it. The logs are held by shared_ptr and the
// callbacks copy those pointers instead of capturing this, so they keep the logs alive for as long
// as the source keeps the callbacks. Tests declare the source after the Channel, so the source is
// destroyed first, while the server it talks to still exists.
struct Channel {
  FakeKick kick;
  std::shared_ptr<ReportLog> log = std::make_shared<ReportLog>();
  std::shared_ptr<ReportLog> rooms = std::make_shared<ReportLog>();
  std::shared_ptr<std::vector<Message>> messages = std::make_shared<std::vector<Message>>();
  std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();

  // Builds a source that is not started yet, so a test can still set its toggles and a known room.
  // Status, messages and found rooms are wired to the logs; more adds further callbacks.
  std::unique_ptr<KickSource> source(KickPusherTimings pusher_timings = {},
                                     const std::function<void(SourceCallbacks&)>& more = {}) {
    SourceCallbacks callbacks;
    callbacks.on_status = [log = log](SourceStatus status, const std::string& detail) {
      log->add(std::string(status_word(status)), detail);
    };
    callbacks.on_message = [messages = messages, mutex = mutex](RecordKind kind, const std::string& author,
                                                                const std::string& text) {
      std::lock_guard lock(*mutex);
      messages->push_back({kind, author, text});
    };
    callbacks.on_room_found = [rooms = rooms](const std::string& name, const std::string& room) {
      rooms->add(name, room);
    };
    // This has to run before the source is made, because the source is given the callbacks at
    // construction.
    if (more) more(callbacks);
    KickPusherOptions options;
    options.url = kick.pusher_url();
    options.timings = pusher_timings;
    KickSourceParts parts;
    parts.chat = make_kick_pusher_factory(options);
    parts.http = [] { return make_http_client(); };
    parts.api_base_url = kick.api_url();
    KickTimings timings;
    // Waits of 20 to 80 ms let a retry happen well within the seconds that the tests are ready to
    // wait.
    timings.retry_first_wait = 20ms;
    timings.retry_max_wait = 80ms;
    timings.after_close_wait = 20ms;
    timings.not_found_wait = 50ms;
    timings.bot_check_wait = 50ms;
    return std::make_unique<KickSource>(callbacks, std::move(parts), timings);
  }
  // Returns a copy taken under the lock, so a comparison cannot race with a callback that is
  // appending.
  std::vector<Message> received() {
    std::lock_guard lock(*mutex);
    return *messages;
  }
  // Polls up to 500 times with 10 ms between, about five seconds. It is true as soon as there are
  // at least count messages, so a test that must rule out extra ones has to compare the whole list
  // afterwards.
  bool wait_messages(std::size_t count) {
    for (int i = 0; i < 500 && received().size() < count; ++i) std::this_thread::sleep_for(10ms);
    return received().size() >= count;
  }
};

TEST(KickSource, TheRoomIsLookedUpOnceAndEveryEventBecomesOneRecord) {
  Channel channel;
  channel.kick.add_channel("streamer", 668);
  auto source = channel.source();
  source->start("https://kick.com/Streamer");
  // Read without waiting: start has already reduced the address to its slug when it returns.
  EXPECT_EQ(source->current_name(), "streamer");
  ASSERT_TRUE(channel.log->wait_count("conectado", 1));
  EXPECT_EQ(channel.log->reports().back(), (Report{"conectado", "streamer"}));
  EXPECT_EQ(channel.rooms->reports(), (std::vector<Report>{{"streamer", "668"}}));
  EXPECT_TRUE(channel.kick.wait_received(R"("channel":"chatrooms.668.v2")"));

  channel.kick.send_chat(668, "m1", "ana", "oi [emote:37226:KEKW]");
  channel.kick.send_chat(668, "m2", "emo", "[emote:1:A] [emote:2:B]");
  // No client subscribed to room 999, so "elsewhere" must not appear among the records.
  channel.kick.send_chat(999, "m3", "elsewhere", "another room");
  channel.kick.send_event(668, R"(App\Events\SubscriptionEvent)", R"({"username":"novo","months":1})");
  channel.kick.send_event(668, R"(App\Events\SubscriptionEvent)", R"({"username":"fiel","months":7})");
  channel.kick.send_event(668, R"(App\Events\GiftedSubscriptionsEvent)",
                          R"({"gifter_username":"rico","gifted_usernames":["a","b","c"]})");
  channel.kick.send_event(668, R"(App\Events\GiftedSubscriptionsEvent)",
                          R"({"gifter_username":"um","gifted_usernames":["a"]})");
  channel.kick.send_event(668, R"(App\Events\StreamHostEvent)",
                          R"({"host_username":"amigo","number_viewers":42,"optional_message":"oi"})");
  channel.kick.send_chat(668, "m1", "ana", "oi [emote:37226:KEKW]");  // sent again: read once
  channel.kick.send_chat(668, "m4", "bia", "fim");
  // Ten events are sent. The one for room 999 and the repeated m1 yield nothing, which leaves
  // eight.
  ASSERT_TRUE(channel.wait_messages(8));
  // The wait above ends at the eighth record; this pause gives an unwanted ninth the time to show
  // up.
  std::this_thread::sleep_for(50ms);
  // The wording follows the amount: 1 month is a new subscription and 7 a renewal with its count,
  // 3 gifts are counted and a single one is written in words. Subscriptions are recorded as gifts
  // and a host as a follow.
  const std::vector<Message> expected = {
      {RecordKind::comment, "ana", "oi (emote)"},
      {RecordKind::comment, "emo", ""},  // logged as (emote), never spoken
      {RecordKind::gift, "novo", "se inscreveu"},
      {RecordKind::gift, "fiel", "renovou a inscrição (7 meses)"},
      {RecordKind::gift, "rico", "presenteou 3 inscrições"},
      {RecordKind::gift, "um", "presenteou uma inscrição"},
      {RecordKind::follow, "amigo", "chegou com um host de 42 espectadores: oi"},
      {RecordKind::comment, "bia", "fim"},
  };
  EXPECT_EQ(channel.received(), expected);
  EXPECT_EQ(channel.kick.lookups(), 1);
  source->stop();
  // The last status is read without a wait, so stop must have reported it before returning.
  EXPECT_EQ(channel.log->reports().back().status, "parado");
}

TEST(KickSource, ReadingTogglesLeaveKindsUnread) {
  Channel channel;
  auto source = channel.source();
  // The two toggles cover the subscription and the host below, because those are recorded as gift
  // and follow.
  source->read_gifts = false;
  source->read_follows = false;
  // The fake knows no channel in this test and would answer a lookup with 404; the known room is
  // what lets the source connect.
  source->set_known_room("668");
  source->start("streamer");
  ASSERT_TRUE(channel.log->wait_count("conectado", 1));
  channel.kick.send_event(668, R"(App\Events\SubscriptionEvent)", R"({"username":"novo","months":1})");
  channel.kick.send_event(668, R"(App\Events\StreamHostEvent)",
                          R"({"host_username":"amigo","number_viewers":4})");
  // Sent last on the same connection, so once this comment has arrived the two events before it
  // have been dealt with.
  channel.kick.send_chat(668, "m1", "ana", "oi");
  ASSERT_TRUE(channel.wait_messages(1));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(channel.received(), (std::vector<Message>{{RecordKind::comment, "ana", "oi"}}));
}

// With the record callback a chat message carries its id, and Kick's deletion event names it.
TEST(KickSource, RecordsCarryTheirIdsAndDeletionsAreReported) {
  Channel channel;
  auto records = std::make_shared<std::vector<MessageEvent>>();
  auto deletions = std::make_shared<std::vector<ChatDeletion>>();
  // The outer lambda may capture by reference, since it runs inside this call. The callbacks it
  // installs outlive the call and therefore copy the shared pointers.
  auto source = channel.source({}, [&](SourceCallbacks& callbacks) {
    callbacks.on_record = [records, mutex = channel.mutex](const MessageEvent& record) {
      std::lock_guard lock(*mutex);
      records->push_back(record);
    };
    callbacks.on_deleted = [deletions, mutex = channel.mutex](const ChatDeletion& deletion) {
      std::lock_guard lock(*mutex);
      deletions->push_back(deletion);
    };
  });
  source->set_known_room("668");
  source->start("streamer");
  ASSERT_TRUE(channel.log->wait_count("conectado", 1));
  channel.kick.send_chat(668, "0b6f-1", "troll", "spam");
  channel.kick.send_event(668, R"(App\Events\MessageDeletedEvent)",
                          R"({"id":"d1","message":{"id":"0b6f-1"}})");
  // The lock lives in its own block so that it is released before the sleep; held across it, it
  // would keep out the very callback this loop waits for.
  for (int i = 0; i < 500; ++i) {
    {
      std::lock_guard lock(*channel.mutex);
      if (!deletions->empty()) break;
    }
    std::this_thread::sleep_for(10ms);
  }
  std::lock_guard lock(*channel.mutex);
  // An ASSERT, because the next line indexes the vector. The deletion's id must equal the id of
  // the record, not the event's own "d1".
  ASSERT_EQ(records->size(), 1u);
  EXPECT_EQ((*records)[0].message_id, "0b6f-1");
  ASSERT_EQ(deletions->size(), 1u);
  EXPECT_EQ((*deletions)[0].message_id, "0b6f-1");
}

// A room typed by hand needs no lookup; a bot check says what to do, and the room typed after it
// is read at the next start of the same channel.
TEST(KickSource, ABotCheckIsToldAndARoomTypedByHandIsRead) {
  Channel channel;
  channel.kick.set_bot_check(true);
  auto source = channel.source();
  source->start("streamer");
  ASSERT_TRUE(channel.log->wait_count("erro", 1));
  const Report refused = channel.log->reports().back();
  EXPECT_TRUE(refused.detail.starts_with("o site da Kick recusou a consulta (verificação anti-robô)"))
      << refused.detail;
  // Without a room there is nothing to subscribe to, so the WebSocket is not even opened.
  EXPECT_EQ(channel.kick.connections(), 0);

  source->set_known_room("bad room");
  source->start("streamer");
  // The status is read right after start, so a room that is not a number is reported before start
  // returns, without a lookup's answer.
  EXPECT_EQ(channel.log->reports().back(), (Report{"erro", "id de sala inválido: bad room (só números)"}));

  source->set_known_room(" 668 ");
  // Earlier attempts have already raised this count, so it is taken just before the start and must
  // not grow afterwards.
  const int lookups = channel.kick.lookups();
  source->start("streamer");
  ASSERT_TRUE(channel.log->wait_count("conectado", 1));
  EXPECT_EQ(channel.kick.lookups(), lookups);
  // on_room_found reports rooms that a lookup found; one that was typed is not reported back.
  EXPECT_TRUE(channel.rooms->reports().empty());
  source->start("streamer");  // the same channel and room: nothing changes
  channel.kick.send_chat(668, "m1", "ana", "oi");
  // The message shows that the connection is still being read after the second start, and the
  // count of 1 that it was not replaced by a new one.
  ASSERT_TRUE(channel.wait_messages(1));
  EXPECT_EQ(channel.kick.connections(), 1);
}

// A dropped socket, a server that falls silent, and Pusher's "reconnect now" each end in a new
// subscription; the message the server sends again afterwards is not read twice.
TEST(KickSource, AnEndedConnectionIsSubscribedAgainWithNothingReadTwice) {
  struct Case {
    std::string fault;
    std::string detail;
  };
  const std::vector<Case> cases = {
      {"dropped", "o chat da Kick fechou a conexão"},
      {"silent", "o chat da Kick ficou em silêncio"},
      {"pusher 4200", "o chat da Kick fechou a conexão"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    Channel channel;
    // One second of allowed inactivity and 200 ms for a pong keep the silent case short, as
    // nothing but these timeouts can reveal a server that stays connected and says nothing.
    channel.kick.set_activity_timeout(1);
    KickPusherTimings timings;
    timings.pong_wait = 200ms;
    timings.subscribe_wait = 1s;
    auto source = channel.source(timings);
    source->set_known_room("668");
    source->start("streamer");
    ASSERT_TRUE(channel.log->wait_count("conectado", 1));
    channel.kick.send_chat(668, "m1", "ana", "antes");
    ASSERT_TRUE(channel.wait_messages(1));
    // Counted before the fault is caused, so that reports[before] is the first report after it.
    // Counted later, it could already include the "aguardando" the test looks for.
    const std::size_t before = channel.log->size();
    if (c.fault == "dropped") channel.kick.drop_all();
    if (c.fault == "silent") channel.kick.set_silent(true);
    if (c.fault == "pusher 4200")
      channel.kick.send_raw(R"({"event":"pusher:error","data":{"code":4200,"message":"Generic reconnect"}})");
    ASSERT_TRUE(channel.log->wait([&](const std::vector<Report>& reports) {
      // The size is tested first, since the index is out of range until the new report arrives.
      return reports.size() > before && reports[before].status == "aguardando";
    }));
    EXPECT_TRUE(channel.log->since(before).front().detail.starts_with(c.detail))
        << channel.log->since(before).front().detail;
    if (c.fault == "silent") {
      // Silence is not taken for an end at once: the reader first asks with a ping of its own.
      EXPECT_TRUE(channel.kick.wait_received(R"("event":"pusher:ping")"));
    }
    // The new connection needs its connection frame and its confirmation, which a silent server
    // would withhold, and the second "conectado" would never come.
    channel.kick.set_silent(false);
    ASSERT_TRUE(channel.log->wait_count("conectado", 2));
    // The repeated m1 arrives over a new connection, so the ids already read have to outlast the
    // old one.
    channel.kick.send_chat(668, "m1", "ana", "antes");
    channel.kick.send_chat(668, "m2", "bia", "depois");
    // A repeated m1 would also bring the count to two, so the full comparison after the pause is
    // what proves that it was dropped.
    ASSERT_TRUE(channel.wait_messages(2));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(channel.received(), (std::vector<Message>{{RecordKind::comment, "ana", "antes"},
                                                        {RecordKind::comment, "bia", "depois"}}));
  }
}

// Pusher's own ping is answered, and its "do not come back as you are" codes wait long.
TEST(KickSource, PusherPingsAreAnsweredAndItsRefusalWaits) {
  Channel channel;
  auto source = channel.source();
  source->set_known_room("668");
  source->start("streamer");
  ASSERT_TRUE(channel.log->wait_count("conectado", 1));
  channel.kick.send_raw(R"({"event":"pusher:ping","data":"{}"})");
  EXPECT_TRUE(channel.kick.wait_received(R"("event":"pusher:pong")"));
  // The refusal comes as the code of a close frame here, not as a pusher:error frame. As 4001
  // tells the client not to reconnect unchanged, the source reports "erro" instead of the
  // "aguardando" of a plain drop.
  channel.kick.close_all(4001, "Application does not exist");
  ASSERT_TRUE(channel.log->wait_count("erro", 1));
  const Report refused = channel.log->reports().back();
  EXPECT_TRUE(refused.detail.starts_with("o chat da Kick respondeu 4001 Application does not exist"))
      << refused.detail;
}

}  // namespace
}  // namespace vocarel::testing
