// CPU used by a connected YouTube source whose chat is quiet, with production timings,
// against the fake site serving the captured live page (its chat suggests 10 s between
// requests, as YouTube does). The fake runs in this process, so the figure is an upper
// bound for the source alone.
//
//   youtube_idle_cpu_bench [seconds=60]
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "core/youtube_source.h"
#include "platform/http/curl_http_client.h"
#include "platform/youtube_chat/youtube_chat.h"
#include "tests/youtube/fake_youtube.h"
#include "tests/youtube/fixture_files.h"

namespace {

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace std::chrono;
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  vocarel::testing::FakeYouTube site;
  site.serve_live("@canal", vocarel::testing::read_youtube_fixture(vocarel::testing::LIVE_WATCH_PAGE));

  std::atomic<bool> connected{false};
  std::atomic<int> polls_answered{0};
  std::atomic<int> counts{0};
  vocarel::SourceCallbacks callbacks;
  callbacks.on_status = [&](vocarel::SourceStatus status, const std::string&) {
    if (status == vocarel::SourceStatus::connected) connected = true;
  };
  callbacks.on_viewer_count = [&](long long) { ++counts; };
  vocarel::YouTubeSourceDeps deps;
  deps.base_url = site.base_url();
  deps.http_factory = [](const vocarel::HttpOptions& options) { return vocarel::make_http_client(options); };
  deps.chat_factory = vocarel::make_youtube_chat_factory(deps.base_url);
  vocarel::YouTubeSource source(callbacks, {}, deps);
  source.start("@canal");
  while (!connected) std::this_thread::sleep_for(milliseconds(10));

  const double cpu_before = cpu_seconds();
  const auto wall_before = steady_clock::now();
  const size_t chat_before = site.count(vocarel::testing::FakeYouTube::CHAT_PATH);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double cpu = cpu_seconds() - cpu_before;
  const double wall = duration<double>(steady_clock::now() - wall_before).count();
  polls_answered = static_cast<int>(site.count(vocarel::testing::FakeYouTube::CHAT_PATH) - chat_before);

  std::cout << "connected and idle for " << wall << " s: " << cpu * 1000
            << " ms of CPU = " << 100.0 * cpu / wall << " % of one core (target < 0.5 %)\n"
            << "chat requests: " << polls_answered << ", viewer-count reads: " << counts
            << " (1.9 MB watch page each)\n";
  source.stop();
  std::cout.flush();
  std::_Exit(0);  // the detached worker may be in a wait
}
