// live_fakes: the three live sources of the latency and idle benchmark (bench/app/live_bench.py),
// on 127.0.0.1: two TikTok accounts and a YouTube channel, all live and quiet, the first TikTok
// account taking the driver's comments as they are asked for.
//
// The first line printed is {"tiktok": "http://127.0.0.1:P", "youtube": "http://127.0.0.1:Q"}.
// Then each command line on standard input gets one JSON answer line:
//   comment AUTHOR<TAB>TEXT   a chat comment on the first account's socket: {"ok": true}
//   written                   {"at": [S, ...]} when each comment was written to its socket, in
//                             seconds of the system's monotonic clock (Python's time.monotonic)
//   tiktok                    {"opened": N}
// The process ends at the end of its input.
#include <atomic>
#include <chrono>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/tiktok/fake_tiktok.h"
#include "tests/youtube/fake_youtube.h"
#include "tests/youtube/fixture_files.h"

namespace {

using namespace std::chrono_literals;
using vocarel::FakeAccount;
using vocarel::FakeStep;

// A live's viewer counts come every few seconds, and they keep a connection from counting as
// silent; the quiet account gets them from its script, the commented one from a ticker.
constexpr auto VIEWERS_EVERY = 4s;
constexpr long YOUTUBE_POLL_MS = 5000;  // the server's suggested wait between chat reads

void reply(const nlohmann::json& answer) { std::cout << answer.dump() << std::endl; }

FakeAccount on_demand_account() {
  FakeAccount account;
  account.unique_id = "streamer_a";
  account.room_id = "7300000000000000001";
  account.script.push_back(FakeStep::pause(200ms));
  account.script.push_back(FakeStep::push({vocarel::fake_viewers(1500, {std::string("Ana")})}));
  account.script.push_back(FakeStep::on_demand());
  return account;
}

FakeAccount quiet_account() {
  FakeAccount account;
  account.unique_id = "streamer_b";
  account.room_id = "7300000000000000002";
  for (int i = 0; i < 3600; ++i) {  // four hours
    account.script.push_back(FakeStep::push({vocarel::fake_viewers(200 + i % 7, {std::string("Bia")})}));
    account.script.push_back(FakeStep::pause(VIEWERS_EVERY));
  }
  return account;
}

double monotonic_seconds(std::chrono::steady_clock::time_point at) {
  return std::chrono::duration<double>(at.time_since_epoch()).count();
}

}  // namespace

int main() {
  vocarel::FakeTikTok tiktok;
  tiktok.add_account(on_demand_account());
  tiktok.add_account(quiet_account());
  vocarel::testing::FakeYouTube youtube;
  youtube.serve_live("@canal", vocarel::testing::read_youtube_fixture(vocarel::testing::LIVE_WATCH_PAGE));
  youtube.set_chat_timeout_ms(YOUTUBE_POLL_MS);
  reply({{"tiktok", tiktok.base_url()}, {"youtube", youtube.base_url()}});

  // The on-demand batches go out in the order they are pushed; which of them are comments is
  // noted in that same order, under one lock.
  std::mutex push_mutex;
  std::vector<bool> batch_is_comment;
  auto push = [&](vocarel::FakeEvent event, bool comment) {
    std::lock_guard lock(push_mutex);
    tiktok.push_on_demand({std::move(event)});
    batch_is_comment.push_back(comment);
  };
  std::atomic<bool> running{true};
  std::thread viewers([&] {
    for (long count = 1500; running; ++count) {
      for (auto waited = 0ms; running && waited < VIEWERS_EVERY; waited += 50ms)
        std::this_thread::sleep_for(50ms);
      if (running) push(vocarel::fake_viewers(count, {std::string("Ana")}), false);
    }
  });

  std::string line;
  while (std::getline(std::cin, line)) {
    const std::string command = line.substr(0, line.find(' '));
    if (command == "comment") {
      const std::string rest = line.size() > command.size() ? line.substr(command.size() + 1) : "";
      const std::size_t tab = rest.find('\t');
      push(vocarel::fake_chat(rest.substr(0, tab), tab == std::string::npos ? "" : rest.substr(tab + 1)),
           true);
      reply({{"ok", true}});
    } else if (command == "written") {
      nlohmann::json at = nlohmann::json::array();
      std::lock_guard lock(push_mutex);
      const auto written = tiktok.on_demand_written();
      for (std::size_t i = 0; i < written.size() && i < batch_is_comment.size(); ++i)
        if (batch_is_comment[i]) at.push_back(monotonic_seconds(written[i]));
      reply({{"at", at}});
    } else if (command == "tiktok") {
      reply({{"opened", tiktok.sockets_opened()}});
    } else {
      reply({{"error", "unknown command " + command}});
    }
  }
  running = false;
  viewers.join();
  std::cout.flush();
  std::_Exit(0);
}
