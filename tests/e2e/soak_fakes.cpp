// soak_fakes: the services of a long whole-app run (scripts/soak-sources.sh), on 127.0.0.1:
// two live TikTok accounts and a live YouTube channel, each sending one numbered comment at
// a steady pace for the whole run, so that every comment can be looked for once in the
// program's speech debug log afterwards.
//
//   soak_fakes MINUTES
//
// The first account's connection is cut (TCP, no close) once, a little past half of the
// run; the client reconnects and the fake plays that account's script again from its start,
// so its comments after the cut are the ones before it, sent a second time (the program must
// not read them twice). The YouTube chat goes on across the program's own reconnections.
//
// The first line printed is a JSON object with the addresses:
//   {"tiktok": "http://127.0.0.1:P", "youtube": "http://127.0.0.1:Q"}
// Then each command line on standard input gets one JSON line:
//   sent     {"tiktok_a": N, "tiktok_b": N, "youtube": N, "tiktok_sockets": N}
//            the highest comment number sent so far per source, and the webcast sockets opened
// The process ends at the end of its input.
#include <atomic>
#include <chrono>
#include <cstdlib>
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
using Clock = std::chrono::steady_clock;
using vocarel::FakeAccount;
using vocarel::FakeStep;

constexpr auto COMMENT_EVERY = 12s;
constexpr auto VIEWERS_EVERY = 4s;  // keeps the connection from counting as silent

// A script of numbered comments, one every COMMENT_EVERY with viewer updates between them,
// lasting `length`; cut with a drop at its end when `drop_at_end`.
FakeAccount account(const std::string& unique_id, const std::string& room_id, const std::string& word,
                    std::chrono::seconds length, bool drop_at_end) {
  FakeAccount account;
  account.unique_id = unique_id;
  account.room_id = room_id;
  const std::vector<std::optional<std::string>> top = {std::string("Ana")};
  auto& s = account.script;
  s.push_back(FakeStep::pause(1000ms));
  int number = 0;
  for (std::chrono::seconds at{0}; at < length;
       at += std::chrono::duration_cast<std::chrono::seconds>(COMMENT_EVERY)) {
    ++number;
    s.push_back(FakeStep::push({vocarel::fake_chat("Pessoa" + std::to_string(number % 7),
                                                   word + " numero " + std::to_string(number))}));
    for (auto waited = 0s; waited < COMMENT_EVERY; waited += VIEWERS_EVERY) {
      s.push_back(FakeStep::pause(VIEWERS_EVERY));
      s.push_back(FakeStep::push({vocarel::fake_viewers(100 + number % 5, top)}));
    }
  }
  if (drop_at_end) s.push_back(FakeStep::drop());
  return account;
}

int comments_sent_since(Clock::time_point start, std::chrono::seconds length) {
  const auto elapsed = Clock::now() - start - 1s;
  if (elapsed < 0s) return 0;
  const auto played = std::min<Clock::duration>(elapsed, length);
  return static_cast<int>(played / COMMENT_EVERY) + 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::atoi(argv[1]) <= 0) {
    std::cerr << "usage: soak_fakes MINUTES\n";
    return 2;
  }
  const std::chrono::seconds run{std::atoi(argv[1]) * 60L};
  // The cut a little past half-way; the replayed script would cut again only after the run.
  const std::chrono::seconds first_length = run * 55 / 100;
  try {
    vocarel::FakeTikTok tiktok;
    tiktok.add_account(account("soak_a", "7300000000000000011", "contaa", first_length, true));
    tiktok.add_account(account("soak_b", "7300000000000000012", "contab", run + 600s, false));

    vocarel::testing::FakeYouTube youtube;
    youtube.serve_live("@canal", vocarel::testing::read_youtube_fixture(vocarel::testing::LIVE_WATCH_PAGE));
    youtube.set_chat_timeout_ms(2000);
    std::atomic<int> youtube_sent{0};
    std::atomic<bool> running{true};
    std::thread ticker([&] {
      while (running) {
        for (auto waited = 0ms; running && waited < COMMENT_EVERY; waited += 50ms)
          std::this_thread::sleep_for(50ms);
        if (!running) break;
        const int number = youtube_sent + 1;
        youtube.push_comment("Pessoa" + std::to_string(number % 7),
                             "youtube numero " + std::to_string(number));
        youtube_sent = number;
      }
    });

    std::cout << nlohmann::json{{"tiktok", tiktok.base_url()}, {"youtube", youtube.base_url()}}.dump()
              << std::endl;
    // Each account's script starts when the program enters its room: the first entry of
    // each is noted, and the numbers sent are counted from it.
    std::mutex entered_mutex;
    std::vector<Clock::time_point> entered(2, Clock::time_point{});
    std::thread watcher([&] {
      while (running) {
        const auto frames = tiktok.client_frames();
        {
          std::lock_guard lock(entered_mutex);
          for (const auto room : frames.entered_rooms) {
            const size_t index = room == 7300000000000000011ULL ? 0 : 1;
            if (entered[index] == Clock::time_point{}) entered[index] = Clock::now();
          }
        }
        std::this_thread::sleep_for(100ms);
      }
    });
    std::string line;
    while (std::getline(std::cin, line)) {
      nlohmann::json answer;
      if (line == "sent") {
        auto sent = [&](size_t index, std::chrono::seconds length) {
          std::lock_guard lock(entered_mutex);
          return entered[index] == Clock::time_point{} ? 0 : comments_sent_since(entered[index], length);
        };
        answer = {{"tiktok_a", sent(0, first_length)},
                  {"tiktok_b", sent(1, run + 600s)},
                  {"youtube", youtube_sent.load()},
                  {"tiktok_sockets", tiktok.sockets_opened()},
                  {"youtube_rejected", youtube.rejected_continuations()},
                  {"youtube_pages", youtube.count("/@canal/live")}};
      } else {
        answer = {{"error", "unknown command " + line}};
      }
      std::cout << answer.dump() << std::endl;
    }
    running = false;
    ticker.join();
    watcher.join();
    std::cout.flush();
    std::_Exit(0);
  } catch (const std::exception& error) {
    std::cerr << "soak_fakes: " << error.what() << "\n";
    return 1;
  }
}
