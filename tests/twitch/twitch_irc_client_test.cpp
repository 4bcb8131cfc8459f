// The IRC reader against the fake chat on 127.0.0.1: what it sends, what it reports, and how
// each kind of end is told.
#include "platform/twitch_irc/twitch_irc_client.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

#include "tests/twitch/fake_twitch_irc.h"

namespace vocarel::testing {
namespace {

using namespace std::chrono_literals;

// The handlers point back at this object, so it must outlive the run. The tests declare it before
// ChatRun, whose std::async future waits for the run when destroyed.
struct Recorder {
  std::mutex mutex;
  std::vector<TwitchChatEvent> events;
  std::vector<TwitchModeration> moderations;
  int joins = 0;

  TwitchChatHandlers handlers() {
    TwitchChatHandlers h;
    h.on_joined = [this] {
      std::lock_guard lock(mutex);
      ++joins;
    };
    h.on_event = [this](const TwitchChatEvent& event) {
      std::lock_guard lock(mutex);
      events.push_back(event);
    };
    h.on_moderation = [this](const TwitchModeration& moderation) {
      std::lock_guard lock(mutex);
      moderations.push_back(moderation);
    };
    return h;
  }
  std::size_t event_count() {
    std::lock_guard lock(mutex);
    return events.size();
  }
  bool wait_events(std::size_t count) {
    // At most 500 sleeps of 10 ms, about five seconds. The count is read once more afterwards, so
    // an event that lands during the last sleep still counts.
    for (int i = 0; i < 500 && event_count() < count; ++i) std::this_thread::sleep_for(10ms);
    return event_count() >= count;
  }
};

TwitchIrcOptions options_for(const std::string& url) {
  TwitchIrcOptions options;
  options.url = url;
  options.timings.connect_timeout = 3s;
  options.timings.join_wait = 2s;
  return options;
}

// Runs one connection on a thread of its own.
struct ChatRun {
  std::shared_ptr<TwitchChatConnection> connection;
  std::future<TwitchChatResult> result;

  ChatRun(const TwitchIrcOptions& options, const std::string& channel, Recorder& recorder)
      : connection(make_twitch_irc_factory(options)()) {
    // The lambda holds its own reference to the connection, and the member keeps another so the
    // test thread can cancel a run in progress.
    result =
        std::async(std::launch::async, [connection = connection, channel, handlers = recorder.handlers()] {
          return connection->run(channel, handlers);
        });
  }
  // Call once, since std::future::get empties the future. A run still going after ten seconds is
  // reported as a failure before the result is waited for.
  TwitchChatResult get() {
    EXPECT_EQ(result.wait_for(10s), std::future_status::ready);
    return result.get();
  }
};

TEST(TwitchIrcClient, JoinsAnonymouslyReadsEventsAndAnswersPings) {
  FakeTwitchIrc server;
  Recorder recorder;
  ChatRun run(options_for(server.url()), "streamer_1", recorder);
  ASSERT_TRUE(server.wait_joined(1));

  const auto sent = server.received();
  ASSERT_GE(sent.size(), 3u);
  EXPECT_EQ(sent[0], "CAP REQ :twitch.tv/tags twitch.tv/commands");
  EXPECT_TRUE(sent[1].starts_with("NICK justinfan")) << sent[1];
  // The prefix and total length are fixed, while the five characters after "justinfan" may be
  // anything.
  EXPECT_EQ(sent[1].size(), std::string("NICK justinfan12345").size());
  EXPECT_EQ(sent[2], "JOIN #streamer_1");

  // Two lines in one message, and a PING between chat lines.
  server.send_lines_in_one_message(
      {"@display-name=A;id=1;room-id=1 :a!a@a.tmi.twitch.tv PRIVMSG #channel :one", "PING :tmi.twitch.tv",
       "@display-name=B;id=2;room-id=1 :b!b@b.tmi.twitch.tv PRIVMSG #channel :two"});
  server.send_line("@login=a;target-msg-id=1 :tmi.twitch.tv CLEARMSG #channel :one");
  ASSERT_TRUE(recorder.wait_events(2));
  // Awaited before the cancel, which ends the run and with it the chance to answer.
  EXPECT_TRUE(server.wait_received("PONG :tmi.twitch.tv"));
  run.connection->cancel();
  const TwitchChatResult result = run.get();
  EXPECT_EQ(result.end, TwitchChatEnd::cancelled);
  EXPECT_TRUE(result.joined);
  // The recorder is read without its mutex from here on, because get() has returned and the run is
  // over.
  EXPECT_EQ(recorder.joins, 1);
  EXPECT_EQ(recorder.events[0].text, "one");
  EXPECT_EQ(recorder.events[1].text, "two");
  ASSERT_EQ(recorder.moderations.size(), 1u);
  EXPECT_EQ(recorder.moderations[0].message_id, "1");
}

TEST(TwitchIrcClient, EndsOnReconnectAndOnAMissingChannel) {
  FakeTwitchIrc server;
  // Applies to this one name, so the first run below still joins streamer_1 normally.
  server.set_missing_channel("nobody_here");
  {
    Recorder recorder;
    ChatRun run(options_for(server.url()), "streamer_1", recorder);
    ASSERT_TRUE(server.wait_joined(1));
    server.send_line(":tmi.twitch.tv RECONNECT");
    const TwitchChatResult result = run.get();
    EXPECT_EQ(result.end, TwitchChatEnd::reconnect);
    EXPECT_TRUE(result.joined);
  }
  Recorder recorder;
  ChatRun run(options_for(server.url()), "nobody_here", recorder);
  // There is no wait_joined here: the fake answers this JOIN with a NOTICE and does not count it.
  const TwitchChatResult result = run.get();
  EXPECT_EQ(result.end, TwitchChatEnd::no_such_channel);
  EXPECT_FALSE(result.joined);
}

// A quiet connection is asked with a PING of ours; one whose server answers lives on, one
// that stays silent is given up.
TEST(TwitchIrcClient, SilenceIsAskedWithAPingAndASilentServerIsLeft) {
  FakeTwitchIrc server;
  Recorder recorder;
  TwitchIrcOptions options = options_for(server.url());
  // Short waits let the test see several rounds of PING and PONG within half a second.
  options.timings.silence_before_ping = 150ms;
  options.timings.pong_wait = 150ms;
  ChatRun run(options, "streamer_1", recorder);
  ASSERT_TRUE(server.wait_joined(1));
  EXPECT_TRUE(server.wait_received("PING :tmi.twitch.tv"));
  // Longer than the 150 ms pong wait, so a client that missed the PONGs would have ended by now.
  std::this_thread::sleep_for(400ms);  // two more silences, each answered by a PONG
  // A timeout means the run has not finished.
  EXPECT_EQ(run.result.wait_for(0ms), std::future_status::timeout);

  // The socket stays open and lines are still read, but the next PING gets no answer.
  server.set_silent(true);
  const TwitchChatResult result = run.get();
  EXPECT_EQ(result.end, TwitchChatEnd::silent);
  EXPECT_TRUE(result.joined);
}

TEST(TwitchIrcClient, AServerThatNeverEchoesTheJoinIsLeft) {
  FakeTwitchIrc server;
  // Set before connecting: the upgrade succeeds, then CAP, NICK and JOIN go unanswered. The end
  // expected is no_join, distinct from the silence after a join.
  server.set_silent(true);
  Recorder recorder;
  TwitchIrcOptions options = options_for(server.url());
  options.timings.join_wait = 200ms;
  ChatRun run(options, "streamer_1", recorder);
  EXPECT_EQ(run.get().end, TwitchChatEnd::no_join);
}

TEST(TwitchIrcClient, PlainAddressesOffThisMachineAndBadAddressesAreNotUsed) {
  // In order: an unencrypted address that is not loopback, a scheme that is not WebSocket, and
  // text that is no address.
  for (const std::string url : {"ws://irc.example.com/", "http://127.0.0.1:1/", "not a url"}) {
    SCOPED_TRACE(url);
    Recorder recorder;
    ChatRun run(options_for(url), "streamer_1", recorder);
    EXPECT_EQ(run.get().end, TwitchChatEnd::unreachable);
  }
}

TEST(TwitchIrcClient, CancelBeforeRunEndsItAtOnce) {
  FakeTwitchIrc server;
  auto connection = make_twitch_irc_factory(options_for(server.url()))();
  connection->cancel();
  // The cancel must be remembered by the connection, since run starts after it. Empty handlers are
  // enough because nothing is reported, and the zero count shows that no upgrade took place.
  EXPECT_EQ(connection->run("streamer_1", {}).end, TwitchChatEnd::cancelled);
  EXPECT_EQ(server.connections(), 0);
}

}  // namespace
}  // namespace vocarel::testing
