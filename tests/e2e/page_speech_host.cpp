// The speech queue with the browser-source page as its only output, for the page's test in a
// real browser: the real queue, page speech and overlay server, and a synthesizer that renders
// each phrase as a tone of the length its text names ("ms=700"), so the browser's playback can
// be held against it. Commands on standard input: "speak <text>", "skip", "clear", "pause",
// "resume", "quit". Reports on standard output, one a line: "port <n>", "render <text> <ms>"
// when a phrase's turn comes, "played <where> <id> <end> <ms>" when it is over (ms on the
// steady clock since start).
#include <chrono>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "core/page_speech.h"
#include "core/tts_engine.h"
#include "platform/web_overlay/overlay_server.h"

namespace vocarel {
namespace {

const auto START = std::chrono::steady_clock::now();
std::mutex out_mutex;

long long since_start_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - START)
      .count();
}

void report(const std::string& line) {
  std::lock_guard lock(out_mutex);
  std::cout << line << " " << since_start_ms() << std::endl;
}

class ToneSynthesizer : public SpeechSynthesizer {
 public:
  std::vector<SynthVoice> voices() override { return {{"tone", "Tone", {"en"}}}; }
  void render(const std::string& text, int, const std::string&, PcmReceiver& out) override {
    report("render " + text);
    constexpr int RATE = 22050;
    const int ms = text.starts_with("ms=") ? std::stoi(text.substr(3)) : 500;
    const auto frames = static_cast<std::size_t>(static_cast<long long>(ms) * RATE / 1000);
    std::vector<std::int16_t> samples(frames);
    for (std::size_t i = 0; i < frames; ++i)
      samples[i] =
          static_cast<std::int16_t>(1000 * std::sin(2 * 3.14159265 * 440 * static_cast<double>(i) / RATE));
    out.start(RATE, 1);
    out.samples(samples);
  }
};

// The page is the only output here: the speakers' part of a phrase does nothing.
class NoSpeakers : public PhraseOutput {
 public:
  void pcm(std::span<const std::int16_t>) override {}
  void mp3(std::span<const std::uint8_t>) override {}
  void finish() override {}
};

int run(const std::string& token) {
  auto page = std::make_shared<PageSpeech>();
  page->set_outputs({true, false});
  page->set_on_played([](const PageSpeech::Played& played) {
    report("played " + played.where + " " + (played.id.empty() ? "-" : played.id) + " " + played.end);
  });
  OverlayServerOptions options;
  options.speech = page;
  OverlayServer server(options);
  const WebOverlayStart started = server.start(0, token);
  if (started.error != WebOverlayStartError::none) {
    std::cerr << "cannot start: " << started.detail << std::endl;
    return 1;
  }

  TTSEngine::Parts parts;
  parts.make_synthesizer = [] { return std::make_unique<ToneSynthesizer>(); };
  parts.open_output = page_aware_output(
      page, [](const PhraseFormat&, const std::atomic<bool>&) { return std::make_unique<NoSpeakers>(); });
  parts.online_fallback = false;
  PageAwareSpeechQueue queue(std::make_unique<TTSEngine>(std::move(parts)), page);
  report("port " + std::to_string(started.port));

  for (std::string line; std::getline(std::cin, line);) {
    if (line.starts_with("speak ")) queue.speak("host", line.substr(6));
    if (line == "skip") queue.skip_current();
    if (line == "clear") queue.clear_waiting();
    if (line == "pause") queue.set_paused(true);
    if (line == "resume") queue.set_paused(false);
    if (line == "quit") break;
  }
  server.stop();
  return 0;
}

}  // namespace
}  // namespace vocarel

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: page_speech_host <token>" << std::endl;
    return 2;
  }
  return vocarel::run(argv[1]);
}
