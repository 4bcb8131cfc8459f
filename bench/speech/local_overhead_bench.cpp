// Local voice: time from speak() to the first sound sample reaching the audio device, against
// espeak-ng rendering the same phrase alone. Our share (reading, amplifying and rewriting the WAV,
// reopening it and starting playback) must stay within 20% of the synthesis time.
//
// The device is SDL's disk driver writing to /dev/null with no pacing delay, so that the time a
// real device spends waiting for its next buffer period (up to one 1024-frame period, about 23 ms,
// the same for any player) is not counted.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "core/tts_engine.h"
#include "platform/audio/mixer_api.h"
#include "platform/audio/sdl_mixer.h"
#include "tests/speech/real_speech_parts.h"

using namespace vocarel;
using Clock = std::chrono::steady_clock;

namespace {

const std::string PHRASE =
    "Maria disse: obrigado pelo presente, pessoal! Hoje a live vai até tarde, fiquem por aqui e chamem os "
    "amigos.";
constexpr int RUNS = 25;

std::atomic<bool> armed{false};
std::atomic<std::int64_t> first_sample_ns{0};
std::atomic<std::int64_t> handed_ns{0};  // when the amplified file went to the player

void on_mixed(void*, Uint8* stream, int len) {
  if (!armed.load()) return;
  for (int i = 0; i < len; ++i)
    if (stream[i] != 0) {
      first_sample_ns = Clock::now().time_since_epoch().count();
      armed = false;
      return;
    }
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double ms_since(Clock::time_point start, std::int64_t end_ns) {
  return std::chrono::duration<double, std::milli>(Clock::time_point(Clock::duration(end_ns)) - start)
      .count();
}

struct Done {
  std::mutex mutex;
  std::condition_variable cv;
  int count = 0;
};

}  // namespace

int main() {
  const char* voice = "roa/pt-BR";
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  ::setenv("SDL_DISKAUDIODELAY", "0", 1);
  const MixerHold output;  // open for the whole run: the post-mix hook belongs to the open output
  mixer_api().SetPostMix(on_mixed, nullptr);

  auto parts = test::real_speech_parts();
  auto done = std::make_shared<Done>();
  parts.play_wav = [real = parts.play_wav, done](const std::filesystem::path& file) {
    handed_ns = Clock::now().time_since_epoch().count();
    real(file);
    std::lock_guard lock(done->mutex);
    ++done->count;
    done->cv.notify_all();
  };
  TTSEngine engine(parts);
  engine.configure("tiktok", voice, 175, 1.0);

  // Synthesis alone and the whole path take turns, the one going first alternating round by
  // round, so both see the same machine conditions.
  const auto file = std::filesystem::temp_directory_path() / "vocarel_bench_synth.wav";
  std::vector<double> synth, latencies, handed;
  for (int i = 0; i < RUNS; ++i) {
    auto synthesis_alone = [&] {
      const auto start = Clock::now();
      make_speech_synthesizer()->render_to_wav(PHRASE, file, 175, voice);
      synth.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    };
    auto whole_path = [&] {
      first_sample_ns = 0;
      armed = true;
      const auto start = Clock::now();
      engine.speak("tiktok", PHRASE);
      std::unique_lock lock(done->mutex);
      done->cv.wait(lock, [&] { return done->count == i + 1; });
      latencies.push_back(ms_since(start, first_sample_ns.load()));
      handed.push_back(ms_since(start, handed_ns.load()));
    };
    if (i % 2 == 0) {
      synthesis_alone();
      whole_path();
    } else {
      whole_path();
      synthesis_alone();
    }
  }
  const double synth_ms = median(synth);
  const double engine_ms = median(latencies);
  // Each run of the whole path against the synthesis run just before it, then the median.
  std::vector<double> ratios;
  for (std::size_t i = 0; i < synth.size(); ++i) ratios.push_back(latencies[i] / synth[i]);
  const double overhead = median(ratios) - 1.0;
  std::printf("espeak-ng rendering alone (median of %d): %.2f ms\n", RUNS, synth_ms);
  std::printf("speak -> amplified file handed to the player (median): %.2f ms\n", median(handed));
  std::printf("speak -> first sample at the device (median): %.2f ms\n", engine_ms);
  std::printf(
      "our overhead: %.2f ms between the medians; median of per-round ratios %.1f%% of synthesis (target <= "
      "20%%)\n",
      engine_ms - synth_ms, 100 * overhead);
  const bool ok = overhead <= 0.20;
  std::printf("%s\n", ok ? "PASS" : "FAIL");
  std::fflush(stdout);
  std::_Exit(ok ? 0 : 1);  // the speech worker is detached and still waiting
}
