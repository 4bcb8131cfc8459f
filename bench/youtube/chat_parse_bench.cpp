// Reading a get_live_chat answer of 200 chat items (real 2026 text messages, standard
// emoji and Super Chats, varied per item) next to a bare parse of the same bytes (nlohmann's
// DOM, and simdjson's, the floor of our reader), and, when VOCAREL_NODE_PEER names the folder
// where the youtube-chat package is installed, next to that Node reader on the same answer
// in alternating rounds of one run. Prints the figures at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <simdjson.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>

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

void BM_SimdjsonParse(benchmark::State& state) {
  const std::string& body = answer_of_200_items();
  simdjson::dom::parser parser;
  for (auto _ : state) benchmark::DoNotOptimize(parser.parse(body.data(), body.size()).error());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_SimdjsonParse);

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

// The Node reader in a child process that times itself: each request names a number of
// parses, each answer is the seconds they took, so pipe and start-up costs stay out.
class NodePeer {
 public:
  static std::optional<NodePeer> start(const std::string& peer_folder, const std::filesystem::path& answer) {
    int to_child[2];
    int from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) return std::nullopt;
    const pid_t pid = fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
      dup2(to_child[0], STDIN_FILENO);
      dup2(from_child[1], STDOUT_FILENO);
      for (const int fd : {to_child[0], to_child[1], from_child[0], from_child[1]}) close(fd);
      const std::string script = NODE_PEER_SCRIPT;
      const std::string file = answer.string();
      execlp("node", "node", script.c_str(), peer_folder.c_str(), file.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    NodePeer peer;
    peer._pid = pid;
    peer._requests = fdopen(to_child[1], "w");
    peer._answers = fdopen(from_child[0], "r");
    return peer;
  }

  // Seconds for count parses, or absent once the child has gone.
  std::optional<double> time(int count) {
    std::fprintf(_requests, "%d\n", count);
    std::fflush(_requests);
    double seconds = 0;
    int sink = 0;
    if (std::fscanf(_answers, "%lf %d", &seconds, &sink) != 2) return std::nullopt;
    return seconds;
  }

  void stop() {
    std::fclose(_requests);
    std::fclose(_answers);
    waitpid(_pid, nullptr, 0);
  }

 private:
  pid_t _pid = -1;
  FILE* _requests = nullptr;
  FILE* _answers = nullptr;
};

// Per item, ours against the Node reader, both reading the same bytes.
void compare_with_node_peer(int rounds) {
  const char* folder = std::getenv("VOCAREL_NODE_PEER");
  if (!folder || !*folder) {
    std::cout
        << "node peer: not measured (set VOCAREL_NODE_PEER to a folder where npm installed youtube-chat)\n";
    return;
  }
  const std::string& body = answer_of_200_items();
  const auto file =
      std::filesystem::temp_directory_path() / ("vocarel-chat-answer-" + std::to_string(getpid()));
  std::ofstream(file, std::ios::binary) << body;
  auto peer = NodePeer::start(folder, file);
  if (!peer || !peer->time(1)) {
    std::cout << "node peer: could not be started\n";
    std::filesystem::remove(file);
    return;
  }
  constexpr int PER_ROUND = 20;
  bool peer_failed = false;
  const auto result = paired_rounds(
      rounds,
      [&] {
        const auto started = std::chrono::steady_clock::now();
        for (int i = 0; i < PER_ROUND; ++i) benchmark::DoNotOptimize(parse_chat_answer(body));
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      },
      [&] {
        const auto seconds = peer->time(PER_ROUND);
        peer_failed = peer_failed || !seconds;
        return seconds.value_or(0);
      });
  peer->stop();
  std::filesystem::remove(file);
  if (peer_failed) {
    std::cout << "node peer: the child stopped answering\n";
    return;
  }
  constexpr double ITEMS = 200.0 * PER_ROUND;
  std::printf(
      "per item, median of %d alternating rounds: parse_chat_answer %.3f us, node peer (youtube-chat) %.3f "
      "us\n",
      rounds, result.median_ours_s() / ITEMS * 1e6, result.median_baseline_s() / ITEMS * 1e6);
  result.print_ratio("parse_chat_answer / node peer");
  std::cout << "parse_chat_answer / node peer: " << result.median_ratio() << " (target <= 1.0)\n";
}

}  // namespace
}  // namespace vocarel::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::cout << "answer size: " << vocarel::bench::answer_of_200_items().size() << " bytes\n";
  const double ratio = vocarel::bench::paired_ratio(200);
  std::cout << "parse_chat_answer / bare nlohmann parse: " << ratio << " (target <= 1.5)\n";
  vocarel::bench::compare_with_node_peer(101);
  benchmark::Shutdown();
  return 0;
}
