// The Twitch source over the real IRC reader, against the fake chat on 127.0.0.1: the channel
// a streamer types, the records each event becomes, and a reconnection Twitch asks for.
#include "core/twitch_source.h"

#include <gtest/gtest.h>

#include "core/i18n.h"
#include "core/twitch_target.h"
#include "platform/twitch_irc/twitch_irc_client.h"
#include "tests/faults/report_log.h"
#include "tests/twitch/fake_twitch_irc.h"

namespace vocarel::testing {
namespace {

using namespace std::chrono_literals;

TEST(TwitchChannelInput, WhatAStreamerTypesOrPastes) {
  struct Case {
    std::string typed;
    std::optional<std::string> channel;
  };
  // The accepted forms reduce to one lower-case name without spaces, "#", "@", address or anything
  // after the name in the path. Length is checked at both edges: 4 and 25 characters pass, 3 and
  // 26 do not. Letters outside ASCII, dashes, inner spaces, another site's address and an address
  // with no name give nothing.
  const std::vector<Case> cases = {
      {"streamer_1", "streamer_1"},
      {"  Streamer_1 ", "streamer_1"},
      {"#streamer_1", "streamer_1"},
      {"@streamer_1", "streamer_1"},
      {"https://www.twitch.tv/Streamer_1", "streamer_1"},
      {"https://twitch.tv/streamer_1/videos?filter=all", "streamer_1"},
      {"http://m.twitch.tv/streamer_1", "streamer_1"},
      {"twitch.tv/streamer_1", "streamer_1"},
      {"abcd", "abcd"},
      {std::string(25, 'a'), std::string(25, 'a')},
      {"abc", std::nullopt},
      {std::string(26, 'a'), std::nullopt},
      {"has space", std::nullopt},
      {"dash-name", std::nullopt},
      {"nome_ção", std::nullopt},
      {"https://www.youtube.com/streamer_1", std::nullopt},
      {"https://www.twitch.tv/", std::nullopt},
      {"#", std::nullopt},
      {"streamer_1\r\nPRIVMSG #x :hi", std::nullopt},  // never an IRC line of its own
  };
  for (const Case& c : cases) EXPECT_EQ(twitch_channel_from_input(c.typed), c.channel) << c.typed;
}

struct Message {
  RecordKind kind;
  std::string author, text;
  // Lets a whole vector be compared in one check, which also covers order and count.
  bool operator==(const Message&) const = default;
};

// The log, messages and mutex are shared because the callbacks keep their own references to them.
// The server is a plain member, so a source made here should be destroyed first, as happens when a
// test declares it after the channel.
struct Channel {
  FakeTwitchIrc server;
  std::shared_ptr<ReportLog> log = std::make_shared<ReportLog>();
  std::shared_ptr<std::vector<Message>> messages = std::make_shared<std::vector<Message>>();
  std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();

  // Builds a source wired to this fake. The extra function runs after the default callbacks are
  // set, so it can add to them or replace them.
  std::unique_ptr<TwitchSource> source(const std::function<void(SourceCallbacks&)>& more = {}) {
    SourceCallbacks callbacks;
    callbacks.on_status = [log = log](SourceStatus status, const std::string& detail) {
      // Statuses are logged by their word, which is why the tests wait for "conectado" or "erro".
      log->add(std::string(status_word(status)), detail);
    };
    callbacks.on_message = [messages = messages, mutex = mutex](RecordKind kind, const std::string& author,
                                                                const std::string& text) {
      std::lock_guard lock(*mutex);
      messages->push_back({kind, author, text});
    };
    if (more) more(callbacks);
    TwitchIrcOptions options;
    options.url = server.url();
    options.timings.join_wait = 2s;
    TwitchTimings timings;
    // Waits of milliseconds keep reconnections well inside the time limits of the tests.
    timings.retry_first_wait = 20ms;
    timings.retry_max_wait = 80ms;
    timings.after_close_wait = 20ms;
    timings.no_such_channel_wait = 50ms;
    return std::make_unique<TwitchSource>(callbacks, make_twitch_irc_factory(options), timings);
  }
  // Returns a copy taken under the lock, so a test can inspect it while more messages arrive.
  std::vector<Message> received() {
    std::lock_guard lock(*mutex);
    return *messages;
  }
  bool wait_messages(std::size_t count) {
    // Gives up after about five seconds, then checks once more.
    for (int i = 0; i < 500 && received().size() < count; ++i) std::this_thread::sleep_for(10ms);
    return received().size() >= count;
  }
};

TEST(TwitchSource, EveryEventBecomesOneRecordAndAnotherChannelsLinesAreNotRead) {
  Channel channel;
  auto source = channel.source();
  source->start("https://www.twitch.tv/Streamer_1");
  // The name is known as soon as start returns, already reduced from the address.
  EXPECT_EQ(source->current_name(), "#streamer_1");
  // Must come before sending: the fake skips clients that have not joined, and those lines would
  // be lost.
  ASSERT_TRUE(channel.log->wait_count("conectado", 1));
  EXPECT_EQ(channel.log->reports().back(), (Report{"conectado", "#streamer_1"}));

  channel.server.send_lines_in_one_message({
      "@display-name=Ana;id=1;room-id=9 :ana!ana@ana.tmi.twitch.tv PRIVMSG #channel :oi",
      "@display-name=Emo;emote-only=1;id=2;room-id=9 :emo!emo@emo.tmi.twitch.tv PRIVMSG #channel :Kappa",
      "@display-name=Guest;id=3;room-id=9;source-room-id=7 :guest!guest@guest.tmi.twitch.tv PRIVMSG #channel "
      ":hey",
      "@bits=100;display-name=Rich;id=4;room-id=9 :rich!rich@rich.tmi.twitch.tv PRIVMSG #channel :Cheer100 "
      "valeu",
      "@display-name=Loyal;login=loyal;msg-id=resub;msg-param-cumulative-months=7;room-id=9 :tmi.twitch.tv "
      "USERNOTICE #channel :sete",
      "@display-name=AnAnonymousGifter;login=ananonymousgifter;msg-id=subgift;"
      "msg-param-recipient-display-name=Lucky;room-id=9 :tmi.twitch.tv USERNOTICE #channel",
      "@display-name=Big;login=big;msg-id=submysterygift;msg-param-mass-gift-count=5;room-id=9 "
      ":tmi.twitch.tv "
      "USERNOTICE #channel",
      "@display-name=raider;login=raider;msg-id=raid;msg-param-displayName=Raider;msg-param-viewerCount=42;"
      "room-id=9 :tmi.twitch.tv USERNOTICE #channel",
      "@display-name=New;login=new;msg-id=sub;room-id=9 :tmi.twitch.tv USERNOTICE #channel",
  });
  // Nine lines were sent and eight messages are due: Guest's source-room-id is 7 while the room is
  // 9, so that line is left out.
  ASSERT_TRUE(channel.wait_messages(8));
  // Messages are expected in the order sent. A raid is recorded as a follow, while bits,
  // subscriptions and gifted ones are gifts. The texts are in Portuguese, the language in force
  // until the switch further down.
  const std::vector<Message> expected = {
      {RecordKind::comment, "Ana", "oi"},
      {RecordKind::comment, "Emo", ""},  // logged as "(emote)", nothing spoken
      {RecordKind::gift, "Rich", "enviou 100 bits: valeu"},
      {RecordKind::gift, "Loyal", "renovou a inscricao (7 meses): sete"},
      {RecordKind::gift, "Anonimo", "presenteou uma inscricao para Lucky"},
      {RecordKind::gift, "Big", "presenteou 5 inscricoes"},
      {RecordKind::follow, "Raider", "chegou com uma raid de 42 espectadores"},
      {RecordKind::gift, "New", "se inscreveu"},
  };
  EXPECT_EQ(channel.received(), expected);

  // The reading flags are read at each event.
  source->read_gifts = false;
  channel.server.send_lines_in_one_message(
      {"@bits=5;display-name=Rich;room-id=9 :rich!rich@rich.tmi.twitch.tv PRIVMSG #channel :Cheer5",
       "@display-name=Ana;room-id=9 :ana!ana@ana.tmi.twitch.tv PRIVMSG #channel :depois"});
  // The comment was sent after the bits line, so once it arrives as the ninth message the gift has
  // already been passed over. Waiting for the gift alone could not show its absence.
  ASSERT_TRUE(channel.wait_messages(9));
  EXPECT_EQ(channel.received().back(), (Message{RecordKind::comment, "Ana", "depois"}));
  EXPECT_EQ(channel.received().size(), 9u);

  // Worded in the language of the moment, counts grouped as that language writes them.
  source->read_gifts = true;
  // The language is global to the process, so it has to be put back for the tests that follow.
  set_language("en");
  channel.server.send_lines_in_one_message({
      "@bits=1500;display-name=Rich;room-id=9 :rich!rich@rich.tmi.twitch.tv PRIVMSG #channel :Cheer1500",
      "@display-name=AnAnonymousGifter;login=ananonymousgifter;msg-id=subgift;"
      "msg-param-recipient-display-name=Lucky;room-id=9 :tmi.twitch.tv USERNOTICE #channel",
      "@display-name=Loyal;login=loyal;msg-id=resub;msg-param-cumulative-months=12;room-id=9 :tmi.twitch.tv "
      "USERNOTICE #channel",
      "@display-name=raider;login=raider;msg-id=raid;msg-param-displayName=Raider;msg-param-viewerCount=2000;"
      "room-id=9 :tmi.twitch.tv USERNOTICE #channel",
  });
  // Kept in a variable instead of asserted here: a failing ASSERT returns from the test, which
  // would leave the language on English.
  const bool english_arrived = channel.wait_messages(13);
  set_language("pt");
  ASSERT_TRUE(english_arrived);
  const std::vector<Message> all = channel.received();
  // Skips the nine messages already checked, eight from the first batch and one from the second,
  // leaving the four in English.
  const std::vector<Message> english(all.begin() + 9, all.end());
  EXPECT_EQ(english, (std::vector<Message>{
                         {RecordKind::gift, "Rich", "sent 1,500 bits"},
                         {RecordKind::gift, "Anonymous", "gifted a subscription to Lucky"},
                         {RecordKind::gift, "Loyal", "renewed their subscription (12 months)"},
                         {RecordKind::follow, "Raider", "raided with 2,000 viewers"},
                     }));

  source->stop();
  // Stopping is the last thing reported, and it carries no detail.
  EXPECT_EQ(channel.log->reports().back(), (Report{"parado", ""}));
}

// With the record callback every chat line carries what a deletion names it by, a Shared Chat
// line of another channel comes marked, and CLEARMSG and CLEARCHAT become deletions.
TEST(TwitchSource, RecordsCarryTheirIdsAndModeratorsDeletionsAreReported) {
  Channel channel;
  auto records = std::make_shared<std::vector<MessageEvent>>();
  auto deletions = std::make_shared<std::vector<ChatDeletion>>();
  // The extra callbacks lock the channel's own mutex, so one lock covers both lists and the
  // default callbacks.
  auto source = channel.source([records, deletions, mutex = channel.mutex](SourceCallbacks& callbacks) {
    callbacks.on_record = [records, mutex](const MessageEvent& record) {
      std::lock_guard lock(*mutex);
      records->push_back(record);
    };
    callbacks.on_deleted = [deletions, mutex](const ChatDeletion& deletion) {
      std::lock_guard lock(*mutex);
      deletions->push_back(deletion);
    };
  });
  source->start("streamer_1");
  ASSERT_TRUE(channel.server.wait_joined(1));
  channel.server.send_lines_in_one_message({
      "@display-name=Ana;id=a-1;room-id=9 :ana!ana@ana.tmi.twitch.tv PRIVMSG #channel :oi",
      "@display-name=Guest;id=g-1;room-id=9;source-room-id=7 :guest!guest@guest.tmi.twitch.tv PRIVMSG "
      "#channel :de fora",
      "@login=ana;room-id=9;target-msg-id=a-1 :tmi.twitch.tv CLEARMSG #channel :oi",
      "@room-id=9;target-user-id=5 :tmi.twitch.tv CLEARCHAT #channel :troll",
      "@room-id=9 :tmi.twitch.tv CLEARCHAT #channel",
  });
  for (int i = 0; i < 500; ++i) {
    {
      std::lock_guard lock(*channel.mutex);
      // Deletions are waited for because their three lines come last; the two chat lines before
      // them have been handled by then.
      if (deletions->size() >= 3) break;
    }
    std::this_thread::sleep_for(10ms);
  }
  // Held to the end of the test, so received() and wait_messages(), which lock the same mutex,
  // must not be called below. Being declared after the source, it is released before the source is
  // destroyed.
  std::lock_guard lock(*channel.mutex);
  // Two chat lines give two records; the moderation lines add none. Guest's line is kept here with
  // its mark, although it comes from another room.
  ASSERT_EQ(records->size(), 2u);
  EXPECT_EQ((*records)[0].message_id, "a-1");
  EXPECT_EQ((*records)[0].sender, "ana");
  EXPECT_FALSE((*records)[0].other_channel);
  EXPECT_EQ((*records)[1].author, "Guest");
  EXPECT_TRUE((*records)[1].other_channel);
  ASSERT_EQ(deletions->size(), 3u);
  // The three deletions differ in what they name: one message by its id, one sender, and in the
  // last neither, which stands for the whole chat.
  EXPECT_EQ((*deletions)[0].message_id, "a-1");
  EXPECT_EQ((*deletions)[1].sender, "troll");
  EXPECT_TRUE((*deletions)[2].message_id.empty() && (*deletions)[2].sender.empty());
}

// Twitch asks every client to reconnect before a server restarts: the source joins again at
// once, and what is said afterwards arrives once.
TEST(TwitchSource, ReconnectsWhenAskedWithNothingLostOrRepeated) {
  Channel channel;
  auto source = channel.source();
  source->start("streamer_1");
  ASSERT_TRUE(channel.server.wait_joined(1));
  channel.server.send_line("@display-name=Ana;room-id=9 :ana!ana@ana.tmi.twitch.tv PRIVMSG #channel :antes");
  ASSERT_TRUE(channel.wait_messages(1));
  channel.server.send_line(":tmi.twitch.tv RECONNECT");
  // The fake counts joins across connections, so 2 means the first one and the one after the
  // reconnection.
  ASSERT_TRUE(channel.server.wait_joined(2));
  // The fake counts the JOIN before the client has read its echo, so the source's own second
  // "conectado" is waited for too.
  ASSERT_TRUE(channel.log->wait_count("conectado", 2));
  channel.server.send_line("@display-name=Ana;room-id=9 :ana!ana@ana.tmi.twitch.tv PRIVMSG #channel :depois");
  ASSERT_TRUE(channel.wait_messages(2));
  // wait_messages returns as soon as there are two. The pause gives a repeated line time to show
  // up before the exact count is checked.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(channel.received().size(), 2u);
  EXPECT_EQ(channel.received().back().text, "depois");
  // Exactly two: the one asked to reconnect and its replacement, with no further attempts.
  EXPECT_EQ(channel.server.connections(), 2);
  const auto reports = channel.log->reports();
  // Searched for anywhere in the log, because "conectado" is reported again after it.
  EXPECT_NE(std::find(reports.begin(), reports.end(), Report{"aguardando", "a Twitch pediu para reconectar"}),
            reports.end())
      << ReportLog::describe(reports);
}

TEST(TwitchSource, AWrongChannelNameIsAnErrorBeforeAnyConnection) {
  Channel channel;
  auto source = channel.source();
  source->start("ab");
  // Read without waiting, so the error has to be reported before start returns.
  EXPECT_EQ(channel.log->reports().back(),
            (Report{"erro", "canal da Twitch inválido: ab (4 a 25 letras, números ou _)"}));
  // A name that was refused is shown as typed, without the "#" a valid channel gets.
  EXPECT_EQ(source->current_name(), "ab");

  channel.server.set_missing_channel("nobody_here");
  // The same source is started again after its error. This name is well formed, so it takes the
  // server's NOTICE to refuse it.
  source->start("nobody_here");
  // Two in total, as the log still holds the error for "ab".
  ASSERT_TRUE(channel.log->wait_count("erro", 2));
  // Compares the beginning of the detail and leaves open what follows it.
  EXPECT_TRUE(
      channel.log->reports().back().detail.starts_with("o canal #nobody_here não existe ou está suspenso"))
      << channel.log->reports().back().detail;
  // The fake leaves a refused JOIN out of this count, so zero holds even though a connection was
  // made.
  EXPECT_EQ(channel.server.joined_clients(), 0);
}

}  // namespace
}  // namespace vocarel::testing
