// Interface-thread cost of chat records through the real dispatcher (activity log and its
// file, narration policy into a recording speech queue, overlay on), with the main window
// shown so layout and paint are part of what is timed. Two figures:
// - the cost per record once 1,000, 10,000, 100,000 and 1,000,000 records have passed,
//   with the memory then: both should stay flat, since the log box and the overlay are bounded;
// - a burst of 10,000 records queued at once: the time to drain it and the worst gap of a
//   probe timer on the event loop meanwhile (the window must keep answering).
// QT_QPA_PLATFORM=xcb with a DISPLAY shows the window on that X server; offscreen otherwise.
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../tests/app/fakes.h"
#include "ui/overlay.h"

namespace {

using Clock = std::chrono::steady_clock;
using vocarel::RecordKind;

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

// The offscreen platform cannot raise windows and says so each time the overlay asks.
void quiet_messages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.contains("does not support raise()")) return;
  std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

void dispatch_all(const vocarel::VocarelApp& app) {
  while (app.has_pending_reports()) QCoreApplication::processEvents(QEventLoop::AllEvents);
  QCoreApplication::processEvents(QEventLoop::AllEvents);  // the paint the last poll asked for
}

constexpr RecordKind KINDS[] = {RecordKind::comment, RecordKind::comment, RecordKind::comment,
                                RecordKind::follow,  RecordKind::gift,    RecordKind::share};
constexpr const char* PLATFORMS[] = {"tiktok", "tiktok2", "youtube"};

void report_records(const vocarel::testing::Harness& harness, long from, long count) {
  for (long i = from; i < from + count; ++i) {
    harness.source(PLATFORMS[i % 3])
        .callbacks.on_message(KINDS[i % 6], "user" + std::to_string(i % 97),
                              "mensagem numero " + std::to_string(i) + " vc e demais kkkk");
  }
}

// Gaps between firings of a 10 ms timer on the interface thread.
struct GapProbe {
  QTimer timer;
  QElapsedTimer since_last;
  double worst_ms = 0;
  double worst_at_ms = 0;
  QElapsedTimer since_start;
  GapProbe() {
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      const double gap = static_cast<double>(since_last.nsecsElapsed()) / 1e6;
      if (gap > worst_ms) {
        worst_ms = gap;
        worst_at_ms = static_cast<double>(since_start.elapsed());
      }
      since_last.restart();
    });
  }
  void start() {
    worst_ms = 0;
    since_start.start();
    since_last.start();
    timer.start();
  }
};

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
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(quiet_messages);
  QApplication qt(argc, argv);
  vocarel::testing::Harness harness;
  harness.timings.poll_ms = 0;  // a poll at every turn of the loop: no waiting is timed
  harness.timings.poll_budget_ms = vocarel::AppTimings{}.poll_budget_ms;
  auto app = harness.build();
  app->main_window()->show();
  dispatch_all(*app);
  vocarel::testing::find<QAbstractButton>(*app, "overlay_switch")->click();
  dispatch_all(*app);  // the overlay's first paint is not part of the burst
  auto* log_box = vocarel::testing::find<QPlainTextEdit>(*app, "log_box");

  // The burst first, on a fresh window.
  constexpr long BURST = 10000;
  GapProbe probe;
  report_records(harness, 0, BURST);  // on this thread: the probe starts once all are queued
  probe.start();
  const auto burst_start = Clock::now();
  dispatch_all(*app);
  const double burst_ms = std::chrono::duration<double, std::milli>(Clock::now() - burst_start).count();
  probe.timer.stop();
  std::printf(
      "burst: %ld records queued at once, drained in %.0f ms; worst event-loop gap %.1f ms, ending %.0f ms "
      "in "
      "(target <= 50)\n",
      BURST, burst_ms, probe.worst_ms, probe.worst_at_ms);
  const bool burst_ok = probe.worst_ms <= 50;

  // Levels: the cost of the next 1,000 records once that many have passed, at a fast poll.
  harness.speech->spoken.clear();
  long passed = BURST;
  constexpr long TIMED = 1000, CHUNK = 20000;
  double first_us = 0, worst_ratio = 0, rss_100k = 0, rss_1m = 0;
  const long top = argc > 1 ? std::atol(argv[1]) : 1000000L;  // a longer run shows a slow rise
  std::vector<long> levels = {1000L, 10000L, 100000L, 1000000L};
  if (top > 1000000L) levels.push_back(top);
  for (const long level : levels) {
    while (passed < level) {
      const long n = std::min(CHUNK, level - passed);
      report_records(harness, passed, n);
      dispatch_all(*app);
      passed += n;
      harness.speech->spoken.clear();  // the recording fake's memory is not the app's
    }
    const auto start = Clock::now();
    report_records(harness, passed, TIMED);
    dispatch_all(*app);
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / TIMED;
    passed += TIMED;
    harness.speech->spoken.clear();
    if (first_us == 0) first_us = us;
    worst_ratio = std::max(worst_ratio, us / first_us);
    const double rss = rss_mb();
    if (level == 100000) rss_100k = rss;
    if (level == 1000000) rss_1m = rss;
    std::printf("after %7ld records: %.1f us per record (window shown), log box %d lines, RSS %.1f MB\n",
                level, us, log_box->document()->blockCount() - 1, rss);
  }
  std::printf("cost at 1M / at 1k: %.2fx (target <= 2); RSS 1M / 100k: %.3f (target within 10 %%)\n",
              worst_ratio, rss_1m / rss_100k);
  const double hostile_100k_ms = hostile_comment_ms(100 * 1024);
  const double hostile_1m_ms = hostile_comment_ms(1024 * 1024);
  std::printf("one comment without spaces: %.1f ms for 100 KB, %.1f ms for 1 MB (target < 50 ms)\n",
              hostile_100k_ms, hostile_1m_ms);
  const bool ok = burst_ok && worst_ratio <= 2.0 && rss_1m <= rss_100k * 1.10 && hostile_1m_ms < 50.0;
  std::fflush(stdout);
  // The log and debug files of a million records are hundreds of MB: _Exit skips the harness's
  // own removal, so the folder goes here, after every figure has been printed.
  std::error_code ignored;
  std::filesystem::remove_all(harness.folder, ignored);
  std::_Exit(ok ? 0 : 1);  // no teardown to time
}
