// Our TikTok LIVE client against the fake TikTok on 127.0.0.1: room lookup, the signed
// fetch, the webcast WebSocket with real gzipped protobuf frames, and how each way a live
// can go wrong ends the connect. The last tests run the live source on the real client.
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "core/tiktok_source.h"
#include "platform/tiktok_live/webcast_client.h"
#include "tests/tiktok/fake_tiktok.h"
#include "tests/tiktok/wire.h"

using namespace std::chrono_literals;

namespace vocarel {
namespace {

// Nineteen digits, above 2^53, so an id that passed through a double would come out changed. The
// tests compare it as text in URLs and as a 64-bit integer in frames, and both must match to the
// last digit.
const std::string ROOM = "7312345678901234567";

// One fake plays the web site, the webcast API and the sign server, so the tests tell requests
// apart by path and not by host. The 40 ms heartbeat lets a test see two of them without a long
// wait.
TikTokLiveSettings settings_for(const FakeTikTok& fake) {
  TikTokLiveSettings settings;
  settings.web_base_url = fake.base_url();
  settings.api_base_url = fake.base_url();
  settings.sign_server_url = fake.base_url();
  settings.http_timeout = 5s;
  settings.heartbeat_interval = 40ms;
  settings.close_timeout = 500ms;
  return settings;
}

// The script is what the fake plays over the socket, step by step; without one the socket stays
// silent. Presence keeps its default, which must mean live, since the tests that reach a
// connection never set it.
FakeAccount live_account(const std::string& name, std::vector<FakeStep> script = {}) {
  FakeAccount account;
  account.unique_id = name;
  account.room_id = ROOM;
  account.script = std::move(script);
  return account;
}

// One client connection on its own loop thread, with every handler call logged.
class Connection {
 public:
  Connection(const std::string& name, TikTokLiveSettings settings)
      : _client(std::make_shared<WebcastLiveClient>(name, std::move(settings))) {
    LiveClientHandlers h;
    h.on_connect = [this](const std::string& via) {
      {
        std::lock_guard lock(_mutex);
        _via = via;  // before the log line a waiting test wakes on
      }
      log("connect");
    };
    h.on_comment = [this](const LiveComment& c) { log("comment " + c.nickname + ": " + c.text); };
    h.on_gift = [this](const LiveGift& g) {
      log("gift " + g.nickname + " " + g.gift_name + " x" + std::to_string(g.repeat_count) +
          (g.streak_in_progress ? " streaking" : " done"));
    };
    h.on_follow = [this](const LiveUserAction& a) { log("follow " + a.nickname); };
    h.on_share = [this](const LiveUserAction& a) { log("share " + a.nickname); };
    h.on_room_viewers = [this](const LiveRoomViewers& v) {
      std::string line = "viewers " + std::to_string(v.total);
      for (const auto& top : v.top) line += top.user ? " [" + top.user->nickname + "]" : " -";
      log(line);
    };
    h.on_disconnect = [this] { log("disconnect"); };
    _client->set_handlers(std::move(h));
    boost::asio::post(_loop, [this] {
      _client->async_connect(_loop, [this](ConnectResult result) {
        std::lock_guard lock(_mutex);
        _result = std::move(result);
        _changed.notify_all();
      });
    });
    _thread = std::thread([this] { _loop.run(); });
  }

  // Disconnecting leaves the loop without work, so run() returns and the join can finish. The join
  // has to come before the members go, because the handlers on the loop thread still use them
  // through this.
  ~Connection() {
    disconnect();
    _thread.join();
  }

  // From this (another) thread, the way the live source does it.
  void disconnect() {
    std::promise<void> done;
    auto future = done.get_future();
    // The client is touched on its loop thread alone, so the call is posted there and this thread
    // waits for the completion callback to set the promise.
    boost::asio::post(_loop, [&] { _client->async_disconnect([&] { done.set_value(); }); });
    // Once run() has returned for lack of work the loop counts as stopped, and a task posted to it
    // never runs. Without this check the destructor would wait the full 5 seconds after a connect
    // that ended by itself, or after a test that had already disconnected.
    if (_loop.stopped()) return;
    future.wait_for(5s);
  }

  // Returns an empty optional on timeout. Tests use it both ways: to wait for the end, and with a
  // short timeout to show that the connection is still up.
  std::optional<ConnectResult> wait_result(std::chrono::milliseconds timeout = 10s) {
    std::unique_lock lock(_mutex);
    _changed.wait_for(lock, timeout, [&] { return _result.has_value(); });
    return _result;
  }

  // Until the connection is made or the connect has failed.
  bool wait_connected_or_done(std::chrono::milliseconds timeout = 10s) {
    std::unique_lock lock(_mutex);
    return _changed.wait_for(lock, timeout, [&] { return !_log.empty() || _result.has_value(); });
  }

  // Counts all log lines, "connect" included: wait_log(2) means connected and one event received.
  // It is satisfied by more lines than asked for, so comparing the whole log afterwards also
  // catches extra events that have arrived by then.
  bool wait_log(std::size_t count, std::chrono::milliseconds timeout = 10s) {
    std::unique_lock lock(_mutex);
    return _changed.wait_for(lock, timeout, [&] { return _log.size() >= count; });
  }

  // Hands out a copy taken under the lock, because the loop thread may append while the test
  // compares.
  std::vector<std::string> events() {
    std::lock_guard lock(_mutex);
    return _log;
  }

 private:
  // Runs on the loop thread. The line is added under the same mutex the waiting functions hold
  // while they test their condition, so a wake-up cannot be lost between the test and the wait.
  void log(std::string line) {
    std::lock_guard lock(_mutex);
    _log.push_back(std::move(line));
    _changed.notify_all();
  }

  boost::asio::io_context _loop;
  std::shared_ptr<WebcastLiveClient> _client;
  std::thread _thread;
  std::mutex _mutex;
  std::condition_variable _changed;
  std::vector<std::string> _log;
  std::optional<ConnectResult> _result;
  std::string _via;

 public:
  std::string via() {
    std::lock_guard lock(_mutex);
    return _via;
  }
};

// ---- attempts that end without a connection --------------------------------------------

TEST(TikTokLiveClient, AccountsThatCannotBeWatchedFailDistinctly) {
  // Each case needs its own reason, as the source waits differently for an offline account, a
  // missing one and an error. In all of them the lookup must settle the matter before the sign
  // server is asked.
  struct Case {
    std::string name;
    FakeAccount::Presence presence;
    bool captcha;
    // The page says live but the alive check says the room is over. The check wins, and the
    // account is reported as offline.
    bool dead_room;
    ConnectFailure expected;
  };
  const std::vector<Case> cases = {
      {"offline", FakeAccount::Presence::offline, false, false, ConnectFailure::user_offline},
      {"offline behind a captcha", FakeAccount::Presence::offline, true, false, ConnectFailure::user_offline},
      {"room already over", FakeAccount::Presence::live, false, true, ConnectFailure::user_offline},
      {"no such account", FakeAccount::Presence::not_found, false, false, ConnectFailure::user_not_found},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fake for each case keeps its request list empty at the start, so the sign request
    // check cannot see an earlier case's traffic.
    FakeTikTok fake;
    FakeAccount account = live_account("ana");
    account.presence = c.presence;
    account.page_captcha = c.captcha;
    account.check_alive_says_dead = c.dead_room;
    fake.add_account(account);
    Connection connection("ana", settings_for(fake));
    const auto result = connection.wait_result();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->failure, c.expected) << result->message;
    EXPECT_TRUE(fake.sign_requests().empty()) << "the sign server is asked only for live rooms";
    // No "disconnect" is logged either: that event belongs to a connection that was announced with
    // "connect".
    EXPECT_EQ(connection.events(), std::vector<std::string>{});
  }
}

TEST(TikTokLiveClient, FailuresCarryAMessageForTheStreamer) {
  struct Case {
    std::string name;
    FakeTikTokOptions options;
    std::string setting_override;  // a sign server address to use instead of the fake
    // A part of the message is enough to match. The parts name the HTTP status, the label or the
    // server's own reason, which is what sets these failures apart when they share one failure
    // code.
    std::string expected_part;
  };
  FakeTikTokOptions rate_limited;
  rate_limited.sign_rate_limited = true;
  FakeTikTokOptions wrong_key;
  wrong_key.sign_required_api_key = "another-key";
  FakeTikTokOptions refused;
  // The upgrade is answered with plain HTTP 200, and the real reason travels in these two values.
  // The message must join them as "415 DEVICE_BLOCKED", since the 200 alone would say nothing.
  refused.refuse_handshake = std::make_pair(std::string("415"), std::string("DEVICE_BLOCKED"));
  FakeTikTokOptions no_cookie;
  no_cookie.sign_omits_cookie = true;
  FakeTikTokOptions no_cookie_with_reason = no_cookie;
  no_cookie_with_reason.sign_handshake_msg = "DEVICE_BLOCKED";
  FakeTikTokOptions remote_socket;
  // The signed answer names an unencrypted socket on another machine. Plain ws is accepted for
  // loopback alone, which is also what lets these tests run without TLS.
  remote_socket.push_server_override = "ws://198.51.100.7/webcast/im/ws_proxy/";
  const std::vector<Case> cases = {
      {"rate-limited sign server", rate_limited, "",
       "servidor de assinatura do TikTok atingido (HTTP 429, rate_limit_account_minute)"},
      {"refused key", wrong_key, "", "confira a chave de API: Invalid API key"},
      {"upgrade refused with 200", refused, "",
       "O TikTok recusou a conexao do chat (HTTP 200, 415 DEVICE_BLOCKED)"},
      // Without the signer's cookies TikTok refuses the socket as it does for a bad signature.
      {"signer without cookies", no_cookie, "", "sem os cookies do TikTok"},
      {"signer without cookies says why", no_cookie_with_reason, "",
       "sem os cookies do TikTok): DEVICE_BLOCKED"},
      {"plain socket off this machine", remote_socket, "", "Endereco de chat sem criptografia recusado"},
      {"plain sign server off this machine",
       {},
       "http://sign.example.com",
       "Endereco sem criptografia recusado"},
      {"sign server down",
       {},
       "http://127.0.0.1:1",
       "Sem conexao com o servidor de assinatura do TikTok (conexao recusada)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTikTok fake;
    fake.add_account(live_account("ana"));
    fake.set_options(c.options);
    TikTokLiveSettings settings = settings_for(fake);
    // A key is set in every case, including those that have nothing to do with keys, so that the
    // search for it in each message below means something.
    settings.sign_api_key = "s3cret-key";
    // Replaces the sign server alone; the lookup still goes to the fake and finds the live room,
    // so the failure comes from the signing step.
    if (!c.setting_override.empty()) settings.sign_server_url = c.setting_override;
    Connection connection("ana", settings);
    const auto result = connection.wait_result();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->failure, ConnectFailure::other);
    EXPECT_NE(result->message.find(c.expected_part), std::string::npos) << result->message;
    EXPECT_EQ(result->message.find("s3cret-key"), std::string::npos) << "the key is never shown";
    // Holds for the refused handshake too: the fake counts a socket as opened only when the
    // upgrade succeeds.
    EXPECT_EQ(fake.sockets_opened(), 0);
  }
}

// The key may travel in one header of one request. In a URL it could end up in logs and error
// texts, and sent to the other hosts it would reach servers that have no use for it.
TEST(TikTokLiveClient, RateLimitedSignerGetsTheKeyOnlyAsAHeader) {
  FakeTikTok fake;
  fake.add_account(live_account("ana"));
  FakeTikTokOptions options;
  options.sign_rate_limited = true;
  fake.set_options(options);
  TikTokLiveSettings settings = settings_for(fake);
  settings.sign_api_key = "s3cret-key";
  Connection connection("ana", settings);
  const auto result = connection.wait_result();
  ASSERT_TRUE(result);
  // The fake echoes the key in its answer, as real sign servers echo caller details.
  EXPECT_EQ(result->message.find("s3cret-key"), std::string::npos) << result->message;
  const auto signs = fake.sign_requests();
  // Exactly one request: a 429 ends the attempt at once, without a second try on the other sign
  // route.
  ASSERT_EQ(signs.size(), 1u);
  EXPECT_EQ(signs[0].headers.at("x-api-key"), "s3cret-key");
  EXPECT_EQ(signs[0].query.count("apiKey"), 0u);
  EXPECT_EQ(signs[0].path, "/webcast/rooms/" + ROOM + "/connect");
  EXPECT_EQ(signs[0].query.at("client_enter"), "true");
  EXPECT_FALSE(signs[0].query.at("user_agent").empty());
  // The remaining requests are the lookup's. They go to the same fake, so a header added to all
  // requests alike would show up here.
  for (const auto& request : fake.requests()) {
    if (request.path != signs[0].path) {
      EXPECT_EQ(request.headers.count("x-api-key"), 0u) << request.path;
    }
  }
}

// Today's signers know only the route with the room in its path; one that answers it with 404
// is asked on the route it had before, with the room in the query.
TEST(TikTokLiveClient, SignServerIsAskedOnTheCurrentRouteAndTheOldOneOnlyAfter404) {
  struct Case {
    std::string name;
    FakeTikTokOptions::SignRoutes routes;
    std::vector<std::string> sign_paths;
  };
  const std::vector<Case> cases = {
      {"current signer", FakeTikTokOptions::SignRoutes::current, {"/webcast/rooms/" + ROOM + "/connect"}},
      {"older signer",
       FakeTikTokOptions::SignRoutes::legacy,
       {"/webcast/rooms/" + ROOM + "/connect", "/webcast/fetch"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTikTok fake;
    fake.add_account(live_account("ana", {FakeStep::push({fake_chat("Bia", "oi")})}));
    FakeTikTokOptions options;
    options.sign_routes = c.routes;
    fake.set_options(options);
    Connection connection("ana", settings_for(fake));
    ASSERT_TRUE(connection.wait_log(2));
    EXPECT_EQ(connection.events().at(1), "comment Bia: oi");
    const auto signs = fake.sign_requests();
    std::vector<std::string> paths;
    for (const auto& request : signs) paths.push_back(request.path);
    EXPECT_EQ(paths, c.sign_paths);
    const FakeRequest& current = signs.front();
    EXPECT_EQ(current.query.at("client"), "ttlive-other");
    EXPECT_EQ(current.query.count("unique_id"), 0u) << "the current route no longer takes it";
    EXPECT_EQ(current.query.count("cursor"), 1u);
    EXPECT_EQ(current.query.at("client_enter"), "true");
    EXPECT_EQ(current.query.at("platform"), "web");
    EXPECT_EQ(current.query.count("room_id"), 0u) << "the room is in the path";
    if (c.sign_paths.size() == 2) {
      EXPECT_EQ(signs[1].query.at("room_id"), ROOM);
    }
  }
}

// Two accounts reconnecting every 20 s for 10 minutes, the first sign server always limited:
// the second signs, the first is asked less and less often, and the second is never called
// beyond the budget both accounts share, whatever the accounts' own retries would ask.
TEST(TikTokLiveClient, TwoAccountsShareTheSignServersInOrderWithinOneBudget) {
  FakeTikTok fake;  // TikTok, and the second sign server
  fake.add_account(live_account("ana"));
  FakeAccount bia = live_account("bia");
  bia.room_id = "7312345678901234999";
  fake.add_account(bia);
  FakeTikTok limited;  // the first sign server, which answers every call with 429
  FakeTikTokOptions options;
  options.sign_rate_limited = true;
  limited.set_options(options);

  auto clock_s = std::make_shared<std::atomic<long long>>(0);
  TikTokLiveSettings settings = settings_for(fake);
  settings.sign_server_urls = {limited.base_url(), fake.base_url()};
  settings.sign_servers = std::make_shared<SignServers>(
      sign_server_list(settings.sign_server_urls, false), SignServerTimings{},
      [start = SignServers::Clock::now(), clock_s] { return start + std::chrono::seconds(clock_s->load()); });
  settings.room_ids = std::make_shared<RoomIdCache>();

  std::vector<std::pair<long long, int>> second_calls;  // (time, calls so far)
  int connected = 0, waited = 0;
  std::string via;
  for (long long at = 0; at < 600; at += 20) {
    clock_s->store(at);
    for (const char* name : {"ana", "bia"}) {
      Connection connection(name, settings);
      ASSERT_TRUE(connection.wait_connected_or_done(5s));
      // A connection that was made is ended by the test; one that was not says why.
      if (connection.events().empty()) {
        const auto result = connection.wait_result();
        ASSERT_TRUE(result);
        const bool limited_or_waiting = result->message.find("em espera") != std::string::npos ||
                                        result->message.find("HTTP 429") != std::string::npos;
        EXPECT_TRUE(limited_or_waiting) << result->message;
        ++waited;
      } else {
        ++connected;
        via = connection.via();
      }
    }
    second_calls.emplace_back(at, settings.sign_servers->calls().at(1));
  }

  EXPECT_EQ(via, "servidor de assinatura 127.0.0.1:" + std::to_string(fake.port()) + ", 5/min, 30/h");
  // Within the budget: at most 5 in any minute, at most 30 in the 10 minutes (of an hour's 30).
  for (std::size_t i = 0; i < second_calls.size(); ++i)
    for (std::size_t j = i; j < second_calls.size() && second_calls[j].first - second_calls[i].first < 60;
         ++j) {
      const int before = i == 0 ? 0 : second_calls[i - 1].second;
      EXPECT_LE(second_calls[j].second - before, 5) << "from " << second_calls[i].first << " s";
    }
  EXPECT_EQ(static_cast<int>(fake.sign_requests().size()), settings.sign_servers->calls().at(1));
  EXPECT_EQ(connected, 30) << "the hour's budget, all of it used";
  EXPECT_EQ(waited, 60 - 30);
  // The limited one rests 30 s, then 60, 120, 240: asked five times in ten minutes.
  EXPECT_EQ(limited.sign_requests().size(), 5u);
  // Each account's room was looked up once; its reconnects only asked whether it is still live.
  EXPECT_EQ(fake.requests_to("/@ana/live").size(), 1u);
  EXPECT_EQ(fake.requests_to("/@bia/live").size(), 1u);
}

// The page lookup finds one room and the signer answers with another. The signature belongs to the
// signer's room, so that id must be used in both places that name a room: the socket URL and the
// enter-room frame.
TEST(TikTokLiveClient, TheSignersRoomIdIsTheRoomThatIsEntered) {
  const std::string moved = "7399999999999999999";
  FakeTikTok fake;
  FakeAccount account = live_account("ana", {FakeStep::push({fake_chat("Bia", "oi")})});
  account.signed_room_id = moved;
  fake.add_account(account);
  Connection connection("ana", settings_for(fake));
  ASSERT_TRUE(connection.wait_log(2));
  // The comment in the client's log says nothing about what the fake has read so far, so the test
  // waits for the enter-room frame on the fake's side before looking at it.
  ASSERT_TRUE(fake.wait_for([&] { return !fake.client_frames().entered_rooms.empty(); }));
  const FakeClientFrames frames = fake.client_frames();
  EXPECT_EQ(frames.entered_rooms, std::vector<std::uint64_t>{7399999999999999999ull});
  const auto sockets = fake.requests_to("/webcast/im/ws_proxy/ws_reuse_supplement/");
  ASSERT_EQ(sockets.size(), 1u);
  EXPECT_EQ(sockets[0].query.at("room_id"), moved);
  // A random positive 63-bit number, as TikTok's own web client sends.
  ASSERT_EQ(frames.enter_unique_ids.size(), 1u);
  EXPECT_NE(frames.enter_unique_ids[0], 0u);
  EXPECT_LT(frames.enter_unique_ids[0], std::uint64_t{1} << 63);
}

// The page takes 3 seconds to answer and the disconnect must finish within 1, so the pending
// request has to be aborted and not waited out. A connect ended on request is no failure, hence
// ConnectFailure::none.
TEST(TikTokLiveClient, DisconnectDuringTheLookupEndsTheConnectAtOnce) {
  FakeTikTok fake;
  fake.add_account(live_account("ana"));
  FakeTikTokOptions slow;
  slow.page_delay = 3s;
  fake.set_options(slow);
  Connection connection("ana", settings_for(fake));
  // Waits until the fake has the page request in hand. Disconnecting earlier could catch the
  // client before it had sent anything, and the test would then prove less.
  ASSERT_TRUE(fake.wait_for([&] { return !fake.requests_to("/@").empty(); }));
  const auto before = std::chrono::steady_clock::now();
  connection.disconnect();
  const auto result = connection.wait_result(2s);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->failure, ConnectFailure::none);
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
  EXPECT_EQ(connection.events(), std::vector<std::string>{});
}

// ---- a live connection -------------------------------------------------------------------

TEST(TikTokLiveClient, LiveWithCommentsSpeaksTheWebcastProtocol) {
  FakeTikTok fake;
  FakeAccount account =
      live_account("ana", {FakeStep::push({fake_chat("Bia", "oi Ana!")}),
                           FakeStep::push({fake_chat("Caio", "boa noite 🌙"), fake_member("Duda")})});
  FakeEvent history = fake_chat("Velho", "antes de entrar");
  history.is_history = true;
  account.first_fetch = {history, fake_chat("Eva", "primeira")};
  fake.add_account(account);
  Connection connection("ana", settings_for(fake));
  ASSERT_TRUE(connection.wait_log(4));
  EXPECT_EQ(connection.events(),
            (std::vector<std::string>{"connect", "comment Eva: primeira", "comment Bia: oi Ana!",
                                      "comment Caio: boa noite 🌙"}));
  ASSERT_TRUE(fake.wait_for([&] {
    const auto frames = fake.client_frames();
    return frames.heartbeats >= 2 && frames.acked_log_ids.size() >= 2;
  }));

  const FakeClientFrames frames = fake.client_frames();
  EXPECT_EQ(frames.entered_rooms, std::vector<std::uint64_t>{7312345678901234567ull});
  EXPECT_EQ(frames.heartbeat_sequence.at(0), 1u);
  EXPECT_EQ(frames.heartbeat_sequence.at(1), 2u);
  EXPECT_EQ(frames.acked_log_ids, (std::vector<std::uint64_t>{1000, 1001}));
  EXPECT_EQ(frames.ack_payloads.at(0), "internal_ext:fake|room:" + ROOM);
  EXPECT_EQ(frames.undecodable, 0);

  // The page is looked up first; the socket URL carries the signed fetch's parameters.
  const auto pages = fake.requests_to("/@");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].path, "/@ana/live");
  EXPECT_TRUE(fake.requests_to("/api-live/user/room/").empty());
  const auto sockets = fake.requests_to("/webcast/im/ws_proxy/ws_reuse_supplement/");
  ASSERT_EQ(sockets.size(), 1u);
  const auto& query = sockets[0].query;
  EXPECT_EQ(query.at("room_id"), ROOM);
  EXPECT_EQ(query.at("compress"), "gzip");
  EXPECT_EQ(query.at("imprp"), "fake-imprp-" + ROOM);
  EXPECT_EQ(query.at("wrss"), "fake-wrss");
  EXPECT_EQ(query.at("cursor"), "cursor-" + ROOM);
  EXPECT_EQ(query.at("internal_ext"), "internal_ext:fake|room:" + ROOM);
  EXPECT_EQ(query.at("version_code"), "270000");
  const std::string cookie = sockets[0].headers.at("cookie");
  EXPECT_NE(cookie.find("ttwid=fake-ttwid-" + ROOM), std::string::npos) << cookie;
  EXPECT_EQ(cookie.find("tt-target-idc"), std::string::npos) << "an anonymous socket names no data centre";

  connection.disconnect();
  const auto result = connection.wait_result();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->failure, ConnectFailure::none);
  EXPECT_EQ(connection.events().back(), "disconnect");
  EXPECT_TRUE(fake.wait_for([&] { return fake.sockets_closed_by_client() == 1; }));
}

// Eight lines are expected: connect, four gifts, a follow, a share and the viewers. Three gift
// messages make up one Rosa streak: x1 and x2 are still running, and the third repeats x2 with the
// end flag set. The Universo is of a kind that has no streak, so it is done at once although its
// flag is false. A viewer listed twice stays listed twice.
TEST(TikTokLiveClient, GiftsFollowsSharesAndViewersArriveAsEvents) {
  FakeTikTok fake;
  fake.add_account(live_account(
      "ana", {FakeStep::push({fake_gift("Bia", "Rosa", 1, 1, false)}),
              FakeStep::push({fake_gift("Bia", "Rosa", 1, 2, false)}),
              FakeStep::push({fake_gift("Bia", "Rosa", 1, 2, true)}),
              FakeStep::push({fake_gift("Caio", "Universo", 2, 1, false)}),
              FakeStep::push({fake_follow("Duda"), fake_share("Eva")}),
              FakeStep::push({fake_viewers(
                  4321, {std::string("Bia"), std::nullopt, std::string(""), std::string("Bia")})})}));
  Connection connection("ana", settings_for(fake));
  ASSERT_TRUE(connection.wait_log(8));
  EXPECT_EQ(connection.events(),
            (std::vector<std::string>{"connect", "gift Bia Rosa x1 streaking", "gift Bia Rosa x2 streaking",
                                      "gift Bia Rosa x2 done", "gift Caio Universo x1 done", "follow Duda",
                                      "share Eva", "viewers 4321 [Bia] - [] [Bia]"}));
}

// A captcha in place of the page is not an answer about the account. The client asks the second
// endpoint once and connects with the room found there.
TEST(TikTokLiveClient, CaptchaPageFallsBackToTheApiLiveEndpoint) {
  FakeTikTok fake;
  FakeAccount account = live_account("ana", {FakeStep::push({fake_chat("Bia", "oi")})});
  account.page_captcha = true;
  fake.add_account(account);
  Connection connection("ana", settings_for(fake));
  ASSERT_TRUE(connection.wait_log(2));
  EXPECT_EQ(connection.events().at(1), "comment Bia: oi");
  const auto api = fake.requests_to("/api-live/user/room/");
  ASSERT_EQ(api.size(), 1u);
  EXPECT_EQ(api[0].query.at("uniqueId"), "ana");
  EXPECT_EQ(api[0].query.at("sourceType"), "54");
  EXPECT_EQ(api[0].query.at("aid"), "1988");
}

// The fake is reached under two names, its loopback address and localhost. Port and server are the
// same, so it is the change of host name that must make the client drop its cookies.
TEST(TikTokLiveClient, RedirectToAnotherHostCarriesNoCookies) {
  FakeTikTok fake;
  fake.add_account(live_account("ana", {FakeStep::push({fake_chat("Bia", "oi")})}));
  FakeTikTokOptions options;
  options.redirect_pages_to = "http://localhost:" + std::to_string(fake.port());
  fake.set_options(options);
  Connection connection("ana", settings_for(fake));
  ASSERT_TRUE(connection.wait_log(2));
  const auto pages = fake.requests_to("/@");
  // Two requests: the first, which is redirected, and the one that follows it to the other host.
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].headers.at("host"), "127.0.0.1:" + std::to_string(fake.port()));
  EXPECT_EQ(pages[0].headers.count("cookie"), 1u);
  EXPECT_EQ(pages[1].headers.at("host"), "localhost:" + std::to_string(fake.port()));
  EXPECT_EQ(pages[1].headers.count("cookie"), 0u);
}

TEST(TikTokLiveClient, GarbageAndUnknownFramesAreSkipped) {
  FakeTikTok fake;
  // A frame with an encoding and a type but no payload, as the server's own heartbeats are. It
  // must pass without an event and without ending the connection.
  WireWriter server_heartbeat;
  server_heartbeat.bytes(6, "pb").bytes(7, "hb");
  // The bad chat message comes first in its batch, so the good one behind it shows that a message
  // that cannot be decoded costs itself and not the batch.
  fake.add_account(live_account(
      "ana", {FakeStep::garbage(), FakeStep::raw(server_heartbeat.data()),
              FakeStep::push({fake_undecodable("WebcastChatMessage"), fake_chat("Bia", "depois do lixo")}),
              FakeStep::push({fake_chat("Caio", "ainda aqui")})}));
  Connection connection("ana", settings_for(fake));
  ASSERT_TRUE(connection.wait_log(3));
  EXPECT_EQ(connection.events(),
            (std::vector<std::string>{"connect", "comment Bia: depois do lixo", "comment Caio: ainda aqui"}));
  EXPECT_FALSE(connection.wait_result(100ms)) << "the connection stays up";
}

TEST(TikTokLiveClient, TheLiveEndingCompletesTheConnect) {
  struct Case {
    std::string name;
    FakeStep last;
    bool client_closes;
    bool live_over;  // the next connect looks the room up again
  };
  const std::vector<Case> cases = {
      {"host ended the live", FakeStep::push({fake_control(3)}), true, true},
      {"TikTok suspended it", FakeStep::push({fake_control(4)}), true, true},
      {"server closed the socket", FakeStep::close(), false, false},
      {"connection cut", FakeStep::drop(), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTikTok fake;
    fake.add_account(live_account("ana", {FakeStep::push({fake_chat("Bia", "tchau")}), c.last}));
    TikTokLiveSettings settings = settings_for(fake);
    settings.room_ids = std::make_shared<RoomIdCache>();
    {
      Connection connection("ana", settings);
      const auto result = connection.wait_result();
      ASSERT_TRUE(result);
      EXPECT_EQ(result->failure, ConnectFailure::none) << result->message;
      EXPECT_EQ(connection.events(),
                (std::vector<std::string>{"connect", "comment Bia: tchau", "disconnect"}));
      if (c.client_closes) {
        EXPECT_TRUE(fake.wait_for([&] { return fake.sockets_closed_by_client() == 1; }));
      }
    }
    Connection again("ana", settings);
    ASSERT_TRUE(again.wait_result());
    EXPECT_EQ(fake.requests_to("/@ana/live").size(), c.live_over ? 2u : 1u);
  }
}

// ---- the live source on the real client ----------------------------------------------------

struct SourceLog {
  // Guards both lists: the source's callbacks add to them while the test thread waits and reads.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> statuses;
  std::vector<std::string> messages;

  // The callbacks hold a pointer to this log, so it must outlive the source. The tests declare the
  // log first, which makes it the last to be destroyed.
  SourceCallbacks callbacks() {
    SourceCallbacks c;
    c.on_status = [this](SourceStatus status, const std::string& detail) {
      std::lock_guard lock(mutex);
      const std::string word(status_word(status));
      // A status without detail is logged as the bare word, "parado", and one with detail as
      // "aguardando ana".
      statuses.push_back(detail.empty() ? word : word + " " + detail);
      changed.notify_all();
    };
    c.on_message = [this](RecordKind kind, const std::string& author, const std::string& text) {
      std::lock_guard lock(mutex);
      messages.push_back(std::string(kind_word(kind)) + " " + author + ": " + text);
      changed.notify_all();
    };
    return c;
  }
  // Waits for at least this many. The source keeps retrying until it is stopped, so more may have
  // come in, and the tests compare a fixed number from the front.
  bool wait_statuses(std::size_t count, std::chrono::milliseconds timeout = 10s) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, timeout, [&] { return statuses.size() >= count; });
  }
  std::vector<std::string> all_statuses() {
    std::lock_guard lock(mutex);
    return statuses;
  }
  std::vector<std::string> all_messages() {
    std::lock_guard lock(mutex);
    return messages;
  }
};

// Waits cut to fractions of a second, with their order kept where it matters: the watchdog looks
// every 25 ms, far more often than the 0.3 s of silence it allows, so a dead connection is cut
// soon after that limit.
TikTokSourceTimings source_timings() {
  TikTokSourceTimings t;
  t.offline_wait = 100ms;
  t.not_found_wait = 100ms;
  t.error_wait = 100ms;
  t.ended_wait = 50ms;
  t.watchdog_interval = 25ms;
  t.zombie_timeout = std::chrono::duration<double>(0.3);
  t.retry_first_wait = 30ms;
  t.retry_max_wait = 120ms;
  return t;
}

TEST(TikTokSourceOnTheRealClient, SilentConnectionIsCutByTheWatchdogAndReconnected) {
  FakeTikTok fake;
  fake.add_account(live_account("ana", {FakeStep::push({fake_chat("Bia", "oi")})}));  // then silence
  SourceLog log;
  TikTokSource source(log.callbacks(), make_webcast_client_factory(settings_for(fake)), source_timings());
  source.start("ana");
  ASSERT_TRUE(log.wait_statuses(5));
  source.stop();
  const auto statuses = log.all_statuses();
  // The card names the sign server that let the account in, and its budget.
  const std::string connected =
      "conectado ana (servidor de assinatura 127.0.0.1:" + std::to_string(fake.port()) + ", 5/min, 30/h)";
  EXPECT_EQ(std::vector<std::string>(statuses.begin(), statuses.begin() + 5),
            (std::vector<std::string>{"parado", "aguardando ana", connected, "aguardando ana", connected}));
  EXPECT_GE(fake.sockets_opened(), 2);
  EXPECT_GE(fake.sockets_closed_by_client(), 1);
  EXPECT_EQ(log.all_messages(), std::vector<std::string>{"comment Bia: oi"})
      << "the repeat was de-duplicated";
}

TEST(TikTokSourceOnTheRealClient, StopClosesTheLiveConnectionPromptly) {
  FakeTikTok fake;
  fake.add_account(live_account("ana", {FakeStep::push({fake_chat("Bia", "oi")})}));
  SourceLog log;
  auto timings = source_timings();
  // Back to the normal timeout, so that it is stop() that closes the socket and not the 0.3 s
  // watchdog of the test timings.
  timings.zombie_timeout = std::chrono::duration<double>(ZOMBIE_TIMEOUT);
  TikTokSource source(log.callbacks(), make_webcast_client_factory(settings_for(fake)), timings);
  source.start("ana");
  ASSERT_TRUE(log.wait_statuses(3));
  ASSERT_TRUE(fake.wait_for([&] { return fake.sockets_opened() == 1; }));
  const auto before = std::chrono::steady_clock::now();
  source.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
  EXPECT_TRUE(fake.wait_for([&] { return fake.sockets_closed_by_client() == 1; }));
  // Four times the wait that follows an ended live, 200 ms here. A reconnect that stop() had
  // failed to cancel would show by then as a second socket or a later status.
  std::this_thread::sleep_for(timings.ended_wait * 4);
  EXPECT_EQ(log.all_statuses().back(), "parado");
  EXPECT_EQ(fake.sockets_opened(), 1);
}

TEST(TikTokSourceOnTheRealClient, OfflineAccountKeepsWaiting) {
  FakeTikTok fake;
  FakeAccount account = live_account("ana");
  account.presence = FakeAccount::Presence::offline;
  fake.add_account(account);
  SourceLog log;
  TikTokSource source(log.callbacks(), make_webcast_client_factory(settings_for(fake)), source_timings());
  source.start("ana");
  // The first status is "parado"; the three that follow each stand for an attempt that found the
  // account offline. Being offline is reported as waiting and never as an error.
  ASSERT_TRUE(log.wait_statuses(4));
  source.stop();
  const auto statuses = log.all_statuses();
  EXPECT_EQ(std::vector<std::string>(statuses.begin(), statuses.begin() + 4),
            (std::vector<std::string>{"parado", "aguardando ana", "aguardando ana", "aguardando ana"}));
}

TEST(TikTokSourceOnTheRealClient, RateLimitedSignerShowsTheLimitItsLabelAndTheNextTry) {
  FakeTikTok fake;
  fake.add_account(live_account("ana"));
  FakeTikTokOptions options;
  options.sign_rate_limited = true;
  fake.set_options(options);
  SourceLog log;
  TikTokSource source(log.callbacks(), make_webcast_client_factory(settings_for(fake)), source_timings());
  source.start("ana");
  ASSERT_TRUE(log.wait_statuses(3));
  source.stop();
  // Third status, after "parado" and "aguardando ana". The configured waits are far below a
  // second, yet the text says 1 s, so the time shown is rounded up and never reads as zero.
  EXPECT_EQ(
      log.all_statuses().at(2),
      "erro Limite de conexoes do servidor de assinatura do TikTok atingido (HTTP 429, "
      "rate_limit_account_minute); uma chave de API propria do servidor de assinatura aumenta o limite; "
      "proxima tentativa em 1 s");
}

}  // namespace
}  // namespace vocarel
