// 1,000 phrases queued at once against a player that takes no time: every one spoken, in order,
// and the memory of the process back where it was once the queue has drained.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "core/tts_engine.h"

using namespace vocarel;
using Clock = std::chrono::steady_clock;

namespace {

long rss_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

struct Spoken {
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<std::string> texts;  // in the order they were rendered
  std::size_t played = 0;
};

// Renders a few milliseconds of sound, so the real gain and limiter run for each phrase.
class QuickSynthesizer : public SpeechSynthesizer {
 public:
  explicit QuickSynthesizer(std::shared_ptr<Spoken> spoken) : _spoken(std::move(spoken)) {}
  std::vector<SynthVoice> voices() override { return {}; }
  void render(const std::string& text, int, const std::string&, PcmReceiver& receiver) override {
    receiver.start(22050, 1);
    receiver.samples(std::vector<std::int16_t>(100, 771));
    std::lock_guard lock(_spoken->mutex);
    _spoken->texts.push_back(text);
  }

 private:
  std::shared_ptr<Spoken> _spoken;
};

}  // namespace

int main() {
  constexpr int PHRASES = 1000;
  auto spoken = std::make_shared<Spoken>();
  TTSEngine::Parts parts;
  parts.make_synthesizer = [spoken] { return std::make_unique<QuickSynthesizer>(spoken); };
  // Heard at once: the burst times the queue, not the speakers.
  class CountingOutput : public PhraseOutput {
   public:
    explicit CountingOutput(std::shared_ptr<Spoken> spoken) : _spoken(std::move(spoken)) {}
    void pcm(std::span<const std::int16_t>) override {}
    void mp3(std::span<const std::uint8_t>) override {}
    void finish() override {
      std::lock_guard lock(_spoken->mutex);
      ++_spoken->played;
      _spoken->cv.notify_all();
    }

   private:
    std::shared_ptr<Spoken> _spoken;
  };
  parts.open_output = [spoken](const PhraseFormat&,
                               const std::atomic<bool>&) -> std::unique_ptr<PhraseOutput> {
    return std::make_unique<CountingOutput>(spoken);
  };
  parts.synth_online = [](const std::string&, const std::string&, int,
                          const std::function<void(std::span<const std::uint8_t>)>&) {};
  TTSEngine engine(parts);
  // The burst times the queue's own pace and memory with every phrase kept: room for all of
  // them, and no age limit (the bounds that drop phrases have tests of their own).
  engine.set_limits({0, PHRASES});

  bool ok = true;
  long rss_first = 0;
  for (int round = 1; round <= 3; ++round) {
    const long before = rss_kib();
    const auto start = Clock::now();
    for (int i = 0; i < PHRASES; ++i)
      engine.speak("n" + std::to_string(i % 2), "phrase " + std::to_string(i));
    const double queued_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::vector<std::string> texts;
    {
      std::unique_lock lock(spoken->mutex);
      spoken->cv.wait(lock, [&] { return spoken->played == static_cast<std::size_t>(PHRASES); });
      texts.swap(spoken->texts);
      spoken->played = 0;
    }
    const double drained_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    bool in_order = true;
    for (int i = 0; i < PHRASES; ++i)
      in_order &= i < static_cast<int>(texts.size()) && texts[i] == "phrase " + std::to_string(i);
    const long after = rss_kib();
    if (round == 1) rss_first = after;
    std::printf(
        "round %d: queued %d in %.2f ms, all spoken after %.1f ms, %zu spoken, order %s, RSS %ld -> %ld "
        "KiB\n",
        round, PHRASES, queued_ms, drained_ms, texts.size(), in_order ? "kept" : "BROKEN", before, after);
    ok &= in_order && texts.size() == static_cast<std::size_t>(PHRASES);
  }
  const long growth = rss_kib() - rss_first;
  std::printf("RSS growth from round 1 to round 3: %ld KiB (target: flat, < 512 KiB)\n", growth);
  ok &= growth < 512;
  std::printf("%s\n", ok ? "PASS" : "FAIL");
  std::fflush(stdout);
  std::_Exit(ok ? 0 : 1);
}
