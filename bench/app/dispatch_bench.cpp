// Interface-thread cost of chat records: 10,000 message records drained through the real
// dispatcher (activity log, narration policy into a recording speech queue, overlay), and the
// activity log's append cost when it already holds 1,000 and 100,000 lines, and what one
// hostile comment (100 KB and 1 MB without a space) costs the interface thread of a shown
// window, log box and overlay laid out.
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

// Milliseconds the interface thread spends on one comment of `bytes` letters without a
// space, from its record waiting in the queue to the window laid out with it. The cut at the
// intake runs in the callback, on the source's worker in the program, so it is not timed.
double hostile_comment_ms(std::size_t bytes) {
  vocarel::testing::Harness harness;
  harness.timings.poll_ms = 0;
  auto app = harness.build();
  dispatch_all(*app);
  vocarel::testing::find<QAbstractButton>(*app, "overlay_switch")->click();
  app->main_window()->show();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  harness.source("tiktok").callbacks.on_message(vocarel::RecordKind::comment, "Ana", std::string(bytes, 'k'));
  const auto start = Clock::now();
  dispatch_all(*app);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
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
  const double hostile_100k_ms = hostile_comment_ms(100 * 1024);
  const double hostile_1m_ms = hostile_comment_ms(1024 * 1024);

  std::printf("dispatch: %d records in %.1f ms = %.1f us per record (%zu phrases queued)\n", RECORDS,
              drain_ms, drain_ms * 1000.0 / RECORDS, spoken);
  std::printf(
      "log append: %.1f us per line at 1,000 lines, %.1f us at 100,000 lines (ratio %.2f, target <= 2)\n",
      at_1k, at_100k, at_100k / at_1k);
  std::printf("RSS with %d log lines: %.1f MB (target < 150 MB)\n", lines, rss);
  std::printf("one comment without spaces: %.1f ms for 100 KB, %.1f ms for 1 MB (target < 50 ms)\n",
              hostile_100k_ms, hostile_1m_ms);
  const bool ok = at_100k / at_1k <= 2.0 && rss < 150.0 && hostile_1m_ms < 50.0;
  return ok ? 0 : 1;
}
