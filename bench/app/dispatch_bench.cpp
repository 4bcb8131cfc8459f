// Interface-thread cost of chat records: 10,000 message records drained through the real
// dispatcher (activity log, narration policy into a recording speech queue, overlay), and the
// activity log's append cost when it already holds 1,000 and 100,000 lines.
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "../../tests/app/fakes.h"
#include "ui/overlay.h"

namespace {

using Clock = std::chrono::steady_clock;

double rss_mb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      double kb = 0;
      status >> kb;
      return kb / 1024.0;
    }
  }
  return 0;
}

// Microseconds per line for `count` lines appended now.
double append_cost_us(vocarel::VocarelApp& app, int count) {
  const auto start = Clock::now();
  for (int i = 0; i < count; ++i)
    app._append_log("tiktok", vocarel::RecordKind::comment, "Ana", "vc e demais kkkk " + std::to_string(i));
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / count;
}

void fill_to(vocarel::VocarelApp& app, int& lines, int target) {
  for (; lines < target; ++lines)
    app._append_log("youtube", vocarel::RecordKind::comment, "Bia", "linha " + std::to_string(lines));
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qt(argc, argv);
  vocarel::testing::Harness harness;
  auto app = harness.build();
  app->var_overlay_enabled.set(true);
  app->overlay->show();

  // 10,000 records of the three kinds that reach the overlay or only the log.
  constexpr int RECORDS = 10000;
  using vocarel::RecordKind;
  const RecordKind kinds[] = {RecordKind::comment, RecordKind::comment, RecordKind::comment,
                              RecordKind::follow,  RecordKind::gift,    RecordKind::share};
  const char* platforms[] = {"tiktok", "tiktok2", "youtube"};
  for (int i = 0; i < RECORDS; ++i) {
    app->ui_queue.put(vocarel::MessageEvent{platforms[i % 3], kinds[i % 6], "user" + std::to_string(i % 97),
                                            "mensagem numero " + std::to_string(i) + " vc e demais kkkk"});
  }
  const auto start = Clock::now();
  app->_poll_queue();
  const double drain_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  const size_t spoken = harness.speech->spoken.size();

  // A fresh app for the log-size comparison, so the drain's lines don't count.
  vocarel::testing::Harness log_harness;
  auto log_app = log_harness.build();
  int lines = 0;
  fill_to(*log_app, lines, 1000);
  const double at_1k = append_cost_us(*log_app, 1000);
  lines += 1000;
  fill_to(*log_app, lines, 100000);
  const double at_100k = append_cost_us(*log_app, 1000);
  lines += 1000;
  const double rss = rss_mb();

  std::printf("dispatch: %d records in %.1f ms = %.1f us per record (%zu phrases queued)\n", RECORDS, drain_ms,
              drain_ms * 1000.0 / RECORDS, spoken);
  std::printf("log append: %.1f us per line at 1,000 lines, %.1f us at 100,000 lines (ratio %.2f, target <= 2)\n",
              at_1k, at_100k, at_100k / at_1k);
  std::printf("RSS with %d log lines: %.1f MB (target < 150 MB)\n", lines, rss);
  const bool ok = at_100k / at_1k <= 2.0 && rss < 150.0;
  return ok ? 0 : 1;
}
