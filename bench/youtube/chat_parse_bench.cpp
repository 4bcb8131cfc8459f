// Reading a get_live_chat answer of 200 chat items (real 2026 text messages, standard
// emoji and Super Chats, varied per item) next to nlohmann's bare parse of the same
// bytes, the floor any reader built on it pays. Prints the ratio at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <nlohmann/json.hpp>

#include "bench/paired_rounds.h"
#include "platform/youtube_chat/chat_answer.h"
#include "tests/youtube/fixture_files.h"

namespace vocarel::bench {
namespace {

using nlohmann::json;
using testing::read_youtube_fixture;

json first_action(const std::string& answer_fixture) {
  return json::parse(
      read_youtube_fixture(answer_fixture))["continuationContents"]["liveChatContinuation"]["actions"][0];
}

const std::string& answer_of_200_items() {
  static const std::string body = [] {
    json answer = json::parse(read_youtube_fixture("get_live_chat-standard-emoji-2022-05.json"));
    const json text = json::parse(read_youtube_fixture("add-chat-item-text-2026-04-11.json"));
    const json emoji = first_action("get_live_chat-standard-emoji-2022-05.json");
    const json paid = first_action("get_live_chat-super-chat-2021-11.json");
    json actions = json::array();
    for (int i = 0; i < 200; ++i) {
      json action = i % 10 == 9 ? paid : i % 4 == 3 ? emoji : text;
      json& renderer = action["addChatItemAction"]["item"].begin().value();
      renderer["authorName"]["simpleText"] = "@viewer_" + std::to_string(i);
      renderer["id"] = "ChwKGkNPckNpTExONkpNREZXWEJ3Z1FkN01RcHVR" + std::to_string(i);
      if (i % 4 != 3)
        renderer["message"]["runs"][0]["text"] = "mensagem número " + std::to_string(i) + " do chat";
      actions.push_back(std::move(action));
    }
    answer["continuationContents"]["liveChatContinuation"]["actions"] = std::move(actions);
    return answer.dump();
  }();
  return body;
}

void BM_NlohmannParse(benchmark::State& state) {
  const std::string& body = answer_of_200_items();
  for (auto _ : state) benchmark::DoNotOptimize(json::parse(body));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_NlohmannParse);

void BM_ParseChatAnswer(benchmark::State& state) {
  const std::string& body = answer_of_200_items();
  size_t items = 0;
  for (auto _ : state) {
    auto answer = parse_chat_answer(body);
    items = answer ? answer->actions.size() : 0;
    benchmark::DoNotOptimize(answer);
  }
  if (items != 200) state.SkipWithError("the answer did not give 200 items");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_ParseChatAnswer);

// The ratio from the two taken in alternating rounds, the median of per-round ratios: on a
// shared machine the noise of back-to-back benchmark blocks is larger than the difference
// being measured.
double paired_ratio(int rounds) {
  const std::string& body = answer_of_200_items();
  using Clock = std::chrono::steady_clock;
  auto timed = [](auto&& work) {
    const auto started = Clock::now();
    for (int i = 0; i < 10; ++i) work();
    return std::chrono::duration<double>(Clock::now() - started).count();
  };
  const auto result = paired_rounds(
      rounds, [&] { return timed([&] { benchmark::DoNotOptimize(parse_chat_answer(body)); }); },
      [&] { return timed([&] { benchmark::DoNotOptimize(json::parse(body)); }); });
  std::cout << "median of " << rounds << " alternating rounds of 10: bare parse "
            << result.median_baseline_s() * 1e5 << " us, parse_chat_answer " << result.median_ours_s() * 1e5
            << " us each\n";
  result.print_ratio("parse_chat_answer / bare parse");
  return result.median_ratio();
}

}  // namespace
}  // namespace vocarel::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::cout << "answer size: " << vocarel::bench::answer_of_200_items().size() << " bytes\n";
  const double ratio = vocarel::bench::paired_ratio(200);
  std::cout << "parse_chat_answer / bare nlohmann parse: " << ratio << " (target <= 1.5)\n";
  benchmark::Shutdown();
  return 0;
}
