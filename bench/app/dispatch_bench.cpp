// Interface-thread cost of chat records: 10,000 message records drained through the real
// dispatcher (activity log, narration policy into a recording speech queue, overlay), and the
// activity log's append cost when it already holds 1,000 and 100,000 lines.
#include <QAbstractButton>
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

// Runs the event loop until the app has dispatched everything reported so far.
void dispatch_all(const vocarel::VocarelApp& app) {
  while (app.has_pending_reports()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Microseconds per line for `count` lines appended now. Reading aloud is off in this app,
// so a comment record costs its log line and little else.
double append_cost_us(const vocarel::testing::Harness& harness, const vocarel::VocarelApp& app, int count) {
  const auto& report = harness.source("tiktok").callbacks.on_message;
  const auto start = Clock::now();
  for (int i = 0; i < count; ++i)
    report(vocarel::RecordKind::comment, "Ana", "vc e demais kkkk " + std::to_string(i));
  dispatch_all(app);
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / count;
}

void fill_to(const vocarel::testing::Harness& harness, const vocarel::VocarelApp& app, int& lines,
             int target) {
  const auto& report = harness.source("youtube").callbacks.on_message;
  for (; lines < target; ++lines)
    report(vocarel::RecordKind::comment, "Bia", "linha " + std::to_string(lines));
  dispatch_all(app);
  // The log box lays out what the fill added when the loop next runs; that belongs to the
  // fill, not to the lines timed after it.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  QCoreApplication::sendPostedEvents();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qt(argc, argv);
  vocarel::testing::Harness harness;
  harness.timings.poll_ms = 0;  // a poll at every turn of the loop: no waiting is timed
  auto app = harness.build();
  dispatch_all(*app);
  vocarel::testing::find<QAbstractButton>(*app, "overlay_switch")->click();

  // 10,000 records of the three kinds that reach the overlay or only the log, reported
  // through the sources' callbacks as their workers do.
  constexpr int RECORDS = 10000;
  using vocarel::RecordKind;
  const RecordKind kinds[] = {RecordKind::comment, RecordKind::comment, RecordKind::comment,
                              RecordKind::follow,  RecordKind::gift,    RecordKind::share};
  const char* platforms[] = {"tiktok", "tiktok2", "youtube"};
  for (int i = 0; i < RECORDS; ++i) {
    harness.source(platforms[i % 3])
        .callbacks.on_message(kinds[i % 6], "user" + std::to_string(i % 97),
                              "mensagem numero " + std::to_string(i) + " vc e demais kkkk");
  }
  const auto start = Clock::now();
  dispatch_all(*app);
  const double drain_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  const size_t spoken = harness.speech->spoken.size();

  // A fresh app for the log-size comparison, so the drain's lines don't count.
  vocarel::testing::Harness log_harness;
  log_harness.timings.poll_ms = 0;
  auto log_app = log_harness.build();
  dispatch_all(*log_app);
  for (const char* box : {"chk_comments", "chk_follows", "chk_gifts"}) {
    vocarel::testing::find<QAbstractButton>(*log_app, box)->click();
  }
  int lines = 0;
  fill_to(log_harness, *log_app, lines, 1000);
  const double at_1k = append_cost_us(log_harness, *log_app, 1000);
  lines += 1000;
  fill_to(log_harness, *log_app, lines, 100000);
  const double at_100k = append_cost_us(log_harness, *log_app, 1000);
  lines += 1000;
  const double rss = rss_mb();

  std::printf("dispatch: %d records in %.1f ms = %.1f us per record (%zu phrases queued)\n", RECORDS,
              drain_ms, drain_ms * 1000.0 / RECORDS, spoken);
  std::printf(
      "log append: %.1f us per line at 1,000 lines, %.1f us at 100,000 lines (ratio %.2f, target <= 2)\n",
      at_1k, at_100k, at_100k / at_1k);
  std::printf("RSS with %d log lines: %.1f MB (target < 150 MB)\n", lines, rss);
  const bool ok = at_100k / at_1k <= 2.0 && rss < 150.0;
  return ok ? 0 : 1;
}
