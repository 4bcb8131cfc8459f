// Amplification of one minute of 16-bit 22.05 kHz mono speech: at least 100 times faster than
// real time, in memory and with the file read and rewritten around it; and the look-ahead
// limiter local voices go through, which must keep as far ahead of real time.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "base/wav/wav_file.h"
#include "core/peak_limiter.h"
#include "core/tts_engine.h"

using namespace vocarel;
using Clock = std::chrono::steady_clock;

// Builds one synthetic minute of speech-like sound, then times three ways of making it three times
// louder over 20 runs: the look-ahead limiter, scaling in memory, and a read, scale and write of a
// temporary file. Each keeps its fastest run, which is the one least disturbed by other load. The
// exit code is 0 only when the file and limiter figures both reach the target.
int main() {
  constexpr int RATE = 22050;
  constexpr int SECONDS = 60;
  std::vector<std::uint8_t> frames;
  frames.reserve(RATE * SECONDS * 2);
  for (int i = 0; i < RATE * SECONDS; ++i) {
    // A tone under a slow swell, peaking near 12000; tripled, that is about 36000, past the 16-bit
    // limit of 32767, so loud stretches overflow unless held back.
    const auto v = static_cast<std::int16_t>(12000 * std::sin(i * 0.07) * std::sin(i * 0.0003));
    frames.push_back(static_cast<std::uint8_t>(v & 0xFF));
    frames.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  }
  const WavAudio minute = make_pcm_wav(1, 2, RATE, frames);
  const auto file = std::filesystem::temp_directory_path() / "vocarel_bench_amplify.wav";
  write_wav_file(file, minute);

  std::vector<std::int16_t> samples(frames.size() / 2);
  // Rejoins low byte first: 0xFE, 0xFF gives 65534, which the cast turns into -2.
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<std::int16_t>(frames[2 * i] | (frames[2 * i + 1] << 8));
  double best_memory = 1e9, best_file = 1e9, best_limiter = 1e9;
  for (int run = 0; run < 20; ++run) {
    std::vector<std::int16_t> out;
    // Reserved before the clock starts, to keep this allocation out of the limiter's time.
    out.reserve(samples.size());
    const auto limiter_start = Clock::now();
    PeakLimiter limiter(3.0, PEAK_CEILING, peak_limiter_shape(RATE));
    limiter.process(samples, out);
    limiter.finish(out);
    best_limiter =
        std::min(best_limiter, std::chrono::duration<double>(Clock::now() - limiter_start).count());

    // Scaling works in place, so each run needs a fresh copy, made off the clock.
    WavAudio copy = minute;
    auto start = Clock::now();
    scale_samples(copy, 3.0);
    best_memory = std::min(best_memory, std::chrono::duration<double>(Clock::now() - start).count());

    start = Clock::now();
    WavAudio audio = read_wav_file(file);
    scale_samples(audio, 3.0);
    write_wav_file(file, audio);
    best_file = std::min(best_file, std::chrono::duration<double>(Clock::now() - start).count());
    // Puts the original back, untimed; otherwise the next run would amplify already amplified
    // sound.
    write_wav_file(file, minute);
  }
  std::printf("scale one minute in memory: %.2f ms = %.0fx real time\n", best_memory * 1000,
              SECONDS / best_memory);
  std::printf("read + scale + write one minute: %.2f ms = %.0fx real time\n", best_file * 1000,
              SECONDS / best_file);
  std::printf("look-ahead limiter over one minute in memory: %.2f ms = %.0fx real time\n",
              best_limiter * 1000, SECONDS / best_limiter);
  // 100x means a best time of at most 0.6 s for the 60 s.
  const bool ok = SECONDS / best_file >= 100 && SECONDS / best_limiter >= 100;
  std::printf("%s (target >= 100x)\n", ok ? "PASS" : "FAIL");
  std::filesystem::remove(file);
  return ok ? 0 : 1;
}
