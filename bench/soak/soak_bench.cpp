// One simulated hour of a busy live: 36,000 chat comments, 10 a second, spread over the two
// TikTok accounts and the YouTube channel, fed into the real application (its dispatcher,
// activity log and activity file, overlay, narration policy and speech debug log) over the
// real speech queue with local voices playing to SDL's disk driver. Time is compressed:
// comments arrive `--compression` times faster than they would live (`--real-rate` is
// `--compression 1`: the hour takes an hour), and audio plays as fast as SDL can mix it.
// Prints the memory at the start and the end, every stall of the interface thread with its
// time and the queue lengths then, and the phrases lost (one the speech queue's bounds dropped,
// and counted, is not lost: compressed time can outrun the voice); exits non-zero when a
// phrase was lost or spoken out of order, or a comment is missing from the activity file.
//
//   soak_bench [--comments N] [--per-second R] [--compression K | --real-rate]
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/foundation/chat_corpus.h"
#include "core/chat_text.h"
#include "core/config.h"
#include "core/log_format.h"
#include "core/narration.h"
#include "core/settings.h"
#include "core/tts_engine.h"
#include "tests/speech/real_speech_parts.h"
#include "ui/app.h"
#include "ui/default_components.h"

using namespace vocarel;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int PROBE_MS = 10;  // the stall probe's interval on the interface thread
constexpr int STALL_MS = 50;  // a probe later than this beyond its interval is a stall
constexpr const char* PLATFORMS[] = {"tiktok", "tiktok2", "youtube"};
constexpr const char* AUTHORS[] = {"Ana",  "Bia",  "Caio",   "Duda",   "Eva",  "Fabio",
                                   "Gabi", "Hugo", "Iris",   "Joao",   "Kaua", "Lara",
                                   "Malu", "Nina", "Otavio", "Pietra", "Rafa", "Sofia"};

struct Options {
  long comments = 36000;
  double per_second = 10.0;  // simulated
  double compression = 30.0;
  // Phrases go to the real speech queue and are spoken; with --counted-speech they are only
  // counted as spoken, so a run far faster than speech measures the window alone and its
  // memory without a speech backlog that grows with the run.
  bool counted_speech = false;
};

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--real-rate" || name == "--counted-speech") {
      if (name == "--real-rate") options.compression = 1.0;
      if (name == "--counted-speech") options.counted_speech = true;
      --i;  // takes no value
      continue;
    }
    if (i + 1 >= argc) {
      std::cerr << "ignored: " << name << "\n";
      break;
    }
    const double value = std::atof(argv[i + 1]);
    if (name == "--comments" && value >= 1)
      options.comments = static_cast<long>(value);
    else if (name == "--per-second" && value > 0)
      options.per_second = value;
    else if (name == "--compression" && value > 0)
      options.compression = value;
    else
      std::cerr << "ignored: " << name << " " << argv[i + 1] << "\n";
  }
  return options;
}

long status_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
  return -1;
}
double rss_mib() { return status_kib("VmRSS:") / 1024.0; }
double peak_rss_mib() { return status_kib("VmHWM:") / 1024.0; }

// What the speech path did, counted around the real pieces.
struct SpeechCount {
  std::atomic<long> requested{0};  // speak() calls
  std::atomic<long> played{0};     // phrases played to the end
  std::mutex mutex;
  // The texts handed to the synthesizer, in order, as hashes of their debug-log form: the
  // checker's own record must not grow the memory the soak reports as the program's.
  std::vector<std::size_t> rendered;
};

std::size_t phrase_key(std::string_view logged_form) { return std::hash<std::string_view>{}(logged_form); }

// The real synthesizer, noting each text it renders.
class NotingSynthesizer : public SpeechSynthesizer {
 public:
  NotingSynthesizer(std::unique_ptr<SpeechSynthesizer> inner, std::shared_ptr<SpeechCount> count)
      : _inner(std::move(inner)), _count(std::move(count)) {}
  std::vector<SynthVoice> voices() override { return _inner->voices(); }
  void render(const std::string& text, int rate_wpm, const std::string& voice_id,
              PcmReceiver& receiver) override {
    {
      std::lock_guard lock(_count->mutex);
      _count->rendered.push_back(phrase_key(quoted_phrase(text)));
    }
    _inner->render(text, rate_wpm, voice_id, receiver);
  }

 private:
  std::unique_ptr<SpeechSynthesizer> _inner;
  std::shared_ptr<SpeechCount> _count;
};

// The real speech queue, with its requests counted on the way in.
class CountingQueue : public SpeechQueue {
 public:
  CountingQueue(std::unique_ptr<TTSEngine> engine, std::shared_ptr<SpeechCount> count)
      : _engine(std::move(engine)), _count(std::move(count)) {}
  void configure(const std::string& narrator_key, std::optional<std::string> voice_id, int rate,
                 double volume) override {
    if (_engine) _engine->configure(narrator_key, std::move(voice_id), rate, volume);
  }
  void speak(const std::string& narrator_key, const std::string& text) override {
    ++_count->requested;
    if (_engine) {
      _engine->speak(narrator_key, text);
    } else {
      ++_count->played;
    }
  }
  // Voice samples are the streamer's, not chat: not counted.
  void preview(const std::string& narrator_key, const std::string& text) override {
    if (_engine) _engine->preview(narrator_key, text);
  }
  // Without an engine (--counted-speech) nothing waits, so the controls have nothing to do.
  void skip_current() override {
    if (_engine) _engine->skip_current();
  }
  void clear_waiting() override {
    if (_engine) _engine->clear_waiting();
  }
  void set_paused(bool paused) override {
    if (_engine) _engine->set_paused(paused);
  }
  void set_limits(SpeechLimits limits) override {
    if (_engine) _engine->set_limits(limits);
  }
  SpeechQueueCounts counts() const override { return _engine ? _engine->counts() : SpeechQueueCounts{}; }

 private:
  std::unique_ptr<TTSEngine> _engine;
  std::shared_ptr<SpeechCount> _count;
};

std::unique_ptr<SpeechQueue> counted_engine(const std::shared_ptr<SpeechCount>& count) {
  TTSEngine::Parts parts = test::real_speech_parts();
  parts.make_synthesizer = [count, make = parts.make_synthesizer] {
    return std::make_unique<NotingSynthesizer>(make(), count);
  };
  parts.open_output =
      test::noting_output(parts.open_output, [count](const PhraseFormat&) { ++count->played; });
  return std::make_unique<CountingQueue>(std::make_unique<TTSEngine>(std::move(parts)), count);
}

// What the speech debug log says: the phrase of each line, still quoted as the log writes it,
// and the phrases the speech queue's bounds dropped, from its newest counts
// ("[ts] queue=<event> waiting=N too_old=N overflow=N"). One pass: a long run's log is large.
struct DebugLog {
  std::vector<std::string> phrases;
  long dropped = 0;
};

DebugLog read_debug_log(const fs::path& log) {
  DebugLog read;
  long too_old = 0, overflow = 0;
  std::ifstream in(log, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (const std::size_t at = line.find(" phrase="); at != std::string::npos) {
      read.phrases.push_back(line.substr(at + 8));
    } else if (line.find(" queue=") != std::string::npos) {
      const auto number_after = [&line](const char* key) {
        const std::size_t at = line.find(key);
        return at == std::string::npos ? 0L : std::atol(line.c_str() + at + std::strlen(key));
      };
      too_old = std::max(too_old, number_after(" too_old="));
      overflow = std::max(overflow, number_after(" overflow="));
    }
  }
  read.dropped = too_old + overflow;
  return read;
}

// A gap of the interface thread, with what was waiting when it ended.
struct Stall {
  double at_s;  // since the probe started
  double gap_ms;
  long reports_waiting;  // in ui_queue
  long phrases_waiting;  // in the speech queue
};

// Gaps between consecutive firings of a short timer on the interface thread.
struct StallProbe {
  QTimer timer;
  QElapsedTimer since_start, since_last;
  std::vector<double> gaps_ms;
  std::vector<Stall> stalls;
  double worst_ms = 0;
  std::function<std::pair<long, long>()> queue_lengths;  // (reports, phrases)

  void start() {
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(PROBE_MS);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      const double gap = static_cast<double>(since_last.nsecsElapsed()) / 1e6;
      since_last.restart();
      gaps_ms.push_back(gap);
      worst_ms = std::max(worst_ms, gap);
      if (gap - PROBE_MS > STALL_MS) {
        const auto [reports, phrases] = queue_lengths ? queue_lengths() : std::pair<long, long>{-1, -1};
        stalls.push_back({static_cast<double>(since_start.elapsed()) / 1000.0, gap, reports, phrases});
      }
    });
    since_start.start();
    since_last.start();
    timer.start();
  }
  double percentile(double p) const {
    if (gaps_ms.empty()) return 0;
    std::vector<double> sorted = gaps_ms;
    std::sort(sorted.begin(), sorted.end());
    return sorted[static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1))];
  }
};

void set_default_env(const char* name, const char* value) { ::setenv(name, value, 0); }

// The offscreen platform cannot raise windows and says so each time the overlay asks.
void quiet_messages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.contains("does not support raise()")) return;
  std::cerr << qPrintable(qFormatLogMessage(type, context, message)) << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  // Before Qt and SDL start: no screen, no sound card, and no pacing of the audio output.
  set_default_env("QT_QPA_PLATFORM", "offscreen");
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  set_default_env("SDL_DISKAUDIOFILE", "/dev/null");
  set_default_env("SDL_DISKAUDIODELAY", "0");
  // The online services stay out of reach: their addresses point at a closed loopback port.
  ::setenv("VOCAREL_EDGE_TTS_URL", "ws://127.0.0.1:9/", 1);
  ::setenv("VOCAREL_SPEECH_URL", "http://127.0.0.1:9/", 1);

  const fs::path folder = fs::temp_directory_path() / ("vocarel_soak_" + std::to_string(::getpid()));
  const fs::path data_dir = folder / "data", tmp_dir = folder / "tmp";
  fs::create_directories(data_dir);
  fs::create_directories(tmp_dir);
  // Every source enabled and the overlay on, so each comment takes the whole road; no handles,
  // so no source goes to the network. Both narrators on a local voice (an id this machine lacks
  // falls back to the first local voice): a fresh install would pick an online one.
  std::ofstream(data_dir / "config.json")
      << R"({"tiktok2": {"enabled": true}, "overlay_enabled": true, "voice_tiktok": "roa/pt-BR", )"
      << R"("voice_youtube": "roa/pt-BR"})"
      << "\n";

  qInstallMessageHandler(quiet_messages);
  int qt_argc = 1;
  char* qt_argv[] = {argv[0], nullptr};
  QApplication application(qt_argc, qt_argv);
  application.setQuitOnLastWindowClosed(false);

  auto count = std::make_shared<SpeechCount>();
  AppComponents components = default_components(Settings(data_dir).runtime_settings());
  if (options.counted_speech) {
    components.make_tts = [count](SpeechFailureCallback) {
      return std::make_unique<CountingQueue>(nullptr, count);
    };
  } else {
    components.make_tts = [count](SpeechFailureCallback) { return counted_engine(count); };
  }
  components.temp_dir = tmp_dir;
  // The callbacks the app hands each source, kept so the feeder reports through them as
  // the sources' workers do. Written during construction, read by the feeder afterwards.
  auto reports = std::make_shared<std::map<std::string, SourceCallbacks>>();
  components.make_tiktok = [make = components.make_tiktok, reports](SourceCallbacks callbacks) {
    (*reports)[reports->count("tiktok") ? "tiktok2" : "tiktok"] = callbacks;
    return make(std::move(callbacks));
  };
  components.make_youtube = [make = components.make_youtube, reports](SourceCallbacks callbacks) {
    (*reports)["youtube"] = callbacks;
    return make(std::move(callbacks));
  };
  auto app = std::make_unique<VocarelApp>(fs::path(VOCAREL_SOURCE_DIR), data_dir, components);
  app->main_window()->show();
  QApplication::processEvents();

  StallProbe probe;
  probe.queue_lengths = [&app, count] {
    return std::pair<long, long>{static_cast<long>(app->pending_report_count()),
                                 count->requested - count->played};
  };
  probe.start();
  // The baseline: the same probe while the window sits idle for a few seconds.
  {
    QEventLoop idle;
    QTimer::singleShot(3000, &idle, &QEventLoop::quit);
    idle.exec();
  }
  const double idle_worst_ms = probe.worst_ms, idle_p99_ms = probe.percentile(0.99);
  probe.gaps_ms.clear();
  probe.stalls.clear();
  probe.worst_ms = 0;
  const double rss_start = rss_mib();
  const auto corpus = vocarel::bench::chat_corpus();
  const auto interval = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(1.0 / (options.per_second * options.compression)));

  // The sources' workers post from their own threads; so does the feeder, at the compressed pace.
  std::atomic<bool> fed{false};
  std::atomic<double> rss_at_100k{0};
  double feed_seconds = 0;
  const auto started = Clock::now();
  std::thread feeder([&] {
    for (const char* platform : PLATFORMS)
      reports->at(platform).on_status(SourceStatus::connected, "simulado");
    const long per_ten_seconds = static_cast<long>(options.per_second * 10);
    for (long i = 0; i < options.comments; ++i) {
      std::this_thread::sleep_until(started + interval * i);
      const std::string platform = PLATFORMS[i % 3];
      reports->at(platform).on_message(RecordKind::comment, AUTHORS[(i / 3) % std::size(AUTHORS)],
                                       corpus[static_cast<std::size_t>(i) % corpus.size()]);
      if (i + 1 == 100000) rss_at_100k = rss_mib();  // the 100,000th comment is posted
      if (per_ten_seconds > 0 && i % per_ten_seconds == 0) {
        for (const char* p : PLATFORMS) reports->at(p).on_viewer_count(1000 + i / per_ten_seconds);
        reports->at("tiktok").on_top_viewers({"Ana", "Bia", "Caio"});
        reports->at("tiktok2").on_top_viewers({"Duda", "Eva"});
      }
    }
    feed_seconds = std::chrono::duration<double>(Clock::now() - started).count();
    fed = true;
  });

  long depth_max = 0, depth_at_fed = -1;
  int log_lines = 0;
  double rss_at_fed = 0, drained_seconds = 0;
  QTimer watch;
  watch.setInterval(250);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const long depth = count->requested - count->played;
    depth_max = std::max(depth_max, depth);
    if (fed && depth_at_fed < 0) {
      depth_at_fed = depth;
      rss_at_fed = rss_mib();
    }
    static auto last_report = Clock::now();
    if (Clock::now() - last_report > std::chrono::seconds(60)) {
      last_report = Clock::now();
      std::cerr << "  ... " << count->played << " of " << options.comments << " phrases played, queue depth "
                << depth << ", RSS " << rss_mib() << " MiB\n";
    }
    // A phrase that fails is dropped with the engine's "[TTS erro]" line and never counted as
    // played: a minute without progress means the rest will not come.
    static long last_played = -1;
    static auto progressed_at = Clock::now();
    if (count->played != last_played) {
      last_played = count->played;
      progressed_at = Clock::now();
    }
    const bool stuck = depth > 0 && Clock::now() - progressed_at > std::chrono::seconds(60);
    // Done once every record is dispatched and every phrase it queued is spoken; the reading
    // rules leave some comments unspoken (commands), so fewer phrases than comments is normal.
    if (stuck || (fed && !app->has_pending_reports() && depth == 0)) {
      drained_seconds = std::chrono::duration<double>(Clock::now() - started).count();
      log_lines = app->main_window()->findChild<QPlainTextEdit*>("log_box")->document()->blockCount();
      QCoreApplication::exit(0);  // not quit(): that would close the window
    }
  });
  watch.start();
  QApplication::exec();
  feeder.join();
  probe.timer.stop();
  QApplication::processEvents();
  const double rss_end = rss_mib();
  // The program's peak, taken before the checks below read the logs back into this process.
  const double peak_end = peak_rss_mib();

  // Every comment queued a phrase (the debug log says which); every one was rendered and played,
  // in the order queued.
  const DebugLog debug_log = read_debug_log(tmp_dir / "vocarel_tts_debug.log");
  const std::vector<std::string>& logged = debug_log.phrases;
  std::vector<std::size_t> rendered;
  {
    std::lock_guard lock(count->mutex);
    rendered = std::move(count->rendered);
  }
  // The queue's own bounds may drop phrases (too old at their turn, or beyond the most that
  // may wait) and count them: those are not lost, and the rest must still come in order.
  const long dropped = debug_log.dropped;
  long out_of_order = 0;
  std::size_t next = 0;
  std::vector<std::size_t> logged_keys;
  logged_keys.reserve(logged.size());
  for (const std::string& phrase : logged) logged_keys.push_back(phrase_key(phrase));
  for (const std::size_t key : rendered) {
    std::size_t at = next;
    while (at < logged_keys.size() && logged_keys[at] != key) ++at;
    if (at == logged.size()) {
      ++out_of_order;
    } else {
      next = at + 1;
    }
  }
  const long lost = static_cast<long>(logged.size()) - count->played - dropped;

  const double simulated_s = static_cast<double>(options.comments) / options.per_second;
  std::printf(
      "soak: %ld comments over tiktok, tiktok2, youtube = %.0f simulated s at %.0f/s, fed %.0fx faster "
      "(%.1f s wall)\n",
      options.comments, simulated_s, options.per_second, options.compression, feed_seconds);
  if (options.counted_speech) {
    std::printf("speech: counted as spoken at once, not synthesized (--counted-speech)\n");
  } else {
    std::printf(
        "speech: default local voice (espeak-ng), SDL disk driver to /dev/null, SDL_DISKAUDIODELAY=%s\n",
        std::getenv("SDL_DISKAUDIODELAY"));
  }
  std::printf("wall time: %.1f s in all; speech finished %.1f s after the last comment; %.1f phrases/s\n",
              drained_seconds, drained_seconds - feed_seconds,
              count->played / std::max(drained_seconds, 1e-9));
  std::printf(
      "phrases: comments %ld, queued %zu (debug log), spoken requests %ld, rendered %zu, played %ld, "
      "dropped by the queue's bounds %ld, lost %ld, out of order %ld\n",
      options.comments, logged.size(), count->requested.load(), rendered.size(), count->played.load(),
      dropped, lost, out_of_order);
  std::printf("speech queue depth: max %ld, when the last comment arrived %ld\n", depth_max, depth_at_fed);
  std::printf(
      "interface thread (probe every %d ms): %ld stalls over %d ms, worst gap %.1f ms, "
      "99th percentile %.1f ms, 99.9th %.1f ms (idle baseline: worst %.1f ms, 99th %.1f ms)\n",
      PROBE_MS, static_cast<long>(probe.stalls.size()), STALL_MS, probe.worst_ms, probe.percentile(0.99),
      probe.percentile(0.999), idle_worst_ms, idle_p99_ms);
  for (const Stall& stall : probe.stalls)
    std::printf("  stall at %.1f s: %.1f ms, %ld reports waiting, %ld phrases waiting\n", stall.at_s,
                stall.gap_ms, stall.reports_waiting, stall.phrases_waiting);
  // A shorter run never reaches the 100,000th comment; it has no figure there.
  char at_100k[32] = "not reached";
  if (rss_at_100k.load() > 0) std::snprintf(at_100k, sizeof at_100k, "%.1f MiB", rss_at_100k.load());
  std::printf(
      "RSS: start %.1f MiB, at comment 100,000 %s, last comment %.1f MiB, end %.1f MiB, peak %.1f MiB; "
      "activity log %d lines\n",
      rss_start, at_100k, rss_at_fed, rss_end, peak_end, log_lines);

  // Each comment once in the activity files (a run across midnight spans two of them).
  std::vector<fs::path> activity_files;
  for (const auto& entry : fs::directory_iterator(data_dir))
    if (entry.path().filename().string().starts_with("activity-")) activity_files.push_back(entry.path());
  std::sort(activity_files.begin(), activity_files.end());
  long activity_lines = 0, activity_mismatched = 0;
  for (const fs::path& file : activity_files) {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      const long i = activity_lines++;
      // The file shows each name and message in isolates of its own, as the log box does.
      const std::string tail = std::string(") ") +
                               isolated_for_display(AUTHORS[(i / 3) % std::size(AUTHORS)]) + ": " +
                               isolated_for_display(corpus[static_cast<std::size_t>(i) % corpus.size()]);
      const std::string head = std::string("(") + PLATFORMS[i % 3] + "/";
      activity_mismatched += !line.ends_with(tail) || line.find(head) == std::string::npos;
    }
  }
  std::printf("activity files: %ld lines for %ld comments, %ld not the comment fed in that place\n",
              activity_lines, options.comments, activity_mismatched);

  // Every comment the default reading rules speak (they keep "!" commands quiet) was spoken.
  long speakable = 0;
  for (long i = 0; i < options.comments; ++i) {
    const MessageEvent record{PLATFORMS[i % 3], RecordKind::comment, AUTHORS[(i / 3) % std::size(AUTHORS)],
                              corpus[static_cast<std::size_t>(i) % corpus.size()]};
    speakable += speech_for(record, ReadingToggles{}, "pt", "", SpeakingRules{}).has_value();
  }
  std::printf("speakable comments under the default reading rules: %ld\n", speakable);
  const bool ok = lost == 0 && out_of_order == 0 && static_cast<long>(logged.size()) == speakable &&
                  count->played + dropped == speakable && activity_lines == options.comments &&
                  activity_mismatched == 0;
  std::error_code ec;
  fs::remove_all(folder, ec);
  std::fflush(stdout);
  // The speech worker is detached and never stops; end here rather than tear the app down under it.
  std::_Exit(ok ? 0 : 1);
}
