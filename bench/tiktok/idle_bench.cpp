// CPU that an idle connected live costs: the live source on the real client, connected to
// the fake TikTok on 127.0.0.1 with production timings (heartbeat every 10 s, watchdog
// every 15 s), nothing pushed. Measures the worker thread (its own CPU clock) and the whole
// process (getrusage, which also counts the fake server's thread) over the run.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "core/tiktok_source.h"
#include "platform/tiktok_live/webcast_client.h"
#include "tests/tiktok/fake_tiktok.h"

using namespace vocarel;

namespace {

double process_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// CPU time of one thread of this process, in nanoseconds' resolution: the kernel's
// per-thread CPU clock, addressed by thread id the way pthread_getcpuclockid builds it.
double thread_cpu_seconds(long tid) {
  const clockid_t clock =
      static_cast<clockid_t>((~static_cast<unsigned>(tid) << 3) | 6);  // SCHED | PERTHREAD
  timespec ts{};
  if (clock_gettime(clock, &ts) != 0) return 0;
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  FakeTikTok fake;
  FakeAccount account;
  account.unique_id = "idle";
  fake.add_account(account);

  TikTokLiveSettings settings;  // production heartbeat and time-outs
  settings.web_base_url = settings.api_base_url = settings.sign_server_url = fake.base_url();

  std::atomic<long> worker_tid{0};
  SourceCallbacks callbacks;
  callbacks.on_status = [&](SourceStatus status, const std::string&) {
    if (status == SourceStatus::connected) worker_tid = static_cast<long>(syscall(SYS_gettid));
  };
  TikTokSource source(callbacks, make_webcast_client_factory(settings));  // production timings
  source.start("idle");
  for (int i = 0; i < 1000 && worker_tid == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (worker_tid == 0) {
    std::fprintf(stderr, "the source did not connect to the fake\n");
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let the enter-room exchange settle

  const double worker_start = thread_cpu_seconds(worker_tid);
  const double process_start = process_cpu_seconds();
  const auto wall_start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  const double worker = thread_cpu_seconds(worker_tid) - worker_start;
  const double process = process_cpu_seconds() - process_start;
  const auto frames = fake.client_frames();
  source.stop();

  std::printf(
      "idle connected live over %.1f s (heartbeat every %lld ms, %d heartbeats received by the fake)\n", wall,
      static_cast<long long>(settings.heartbeat_interval.count()), frames.heartbeats);
  std::printf("  worker thread : %.6f s CPU = %.5f%% of one core\n", worker, worker / wall * 100);
  std::printf("  whole process : %.4f s CPU = %.4f%% of one core (includes the fake server)\n", process,
              process / wall * 100);
  const bool ok = process / wall * 100 < 0.2;
  std::printf("  target < 0.2%% of one core: %s\n", ok ? "OK" : "OVER");
  return ok ? 0 : 1;
}
