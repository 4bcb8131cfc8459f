#include "platform/recognizer/phrase_detector.h"

#include <cmath>
#include <deque>
#include <vector>

namespace vocarel {
namespace {

// Whole buffers needed to cover duration_ms at the given rate, rounded up.
long buffers_for(int duration_ms, int rate_hz, int chunk) {
  const long long numerator = static_cast<long long>(duration_ms) * rate_hz;
  const long long denominator = 1000LL * chunk;
  return static_cast<long>((numerator + denominator - 1) / denominator);
}

// True once `elapsed` samples are more than limit_ms of audio.
bool beyond(long long elapsed_samples, int limit_ms, int rate_hz) {
  return elapsed_samples * 1000 > static_cast<long long>(limit_ms) * rate_hz;
}

}  // namespace

int buffer_energy(std::span<const std::int16_t> samples) {
  if (samples.empty()) return 0;
  double sum = 0.0;
  for (const std::int16_t s : samples) sum += static_cast<double>(s) * s;
  return static_cast<int>(std::sqrt(sum / static_cast<double>(samples.size())));
}

PhraseDetector::PhraseDetector(DetectorSettings settings)
    : _settings(settings), _threshold(settings.energy_threshold) {
  if (_settings.chunk_samples < 1) _settings.chunk_samples = DetectorSettings{}.chunk_samples;
}

void PhraseDetector::_adapt(int energy, double seconds_per_buffer) {
  const double damping = std::pow(_settings.dynamic_energy_adjustment_damping, seconds_per_buffer);
  const double target = energy * _settings.dynamic_energy_ratio;
  _threshold = _threshold * damping + target * (1.0 - damping);
}

void PhraseDetector::adjust_for_ambient_noise(AudioSource& source, int duration_ms) {
  const int rate = source.sample_rate_hz();
  const int chunk = _settings.chunk_samples;
  const double seconds_per_buffer = static_cast<double>(chunk) / rate;
  long long elapsed = 0;
  while (true) {
    elapsed += chunk;
    if (beyond(elapsed, duration_ms, rate)) break;
    const std::vector<std::int16_t> buffer = source.read(static_cast<std::size_t>(chunk));
    if (buffer.empty()) break;
    _adapt(buffer_energy(buffer), seconds_per_buffer);
  }
}

AudioClip PhraseDetector::listen(AudioSource& source, int start_timeout_ms, int phrase_limit_ms) {
  const int rate = source.sample_rate_hz();
  const int chunk = _settings.chunk_samples;
  const double seconds_per_buffer = static_cast<double>(chunk) / rate;
  const long pause_buffers = buffers_for(_settings.pause_threshold_ms, rate, chunk);
  const long phrase_buffers = buffers_for(_settings.phrase_threshold_ms, rate, chunk);
  const long non_speaking_buffers = buffers_for(_settings.non_speaking_duration_ms, rate, chunk);

  std::deque<std::vector<std::int16_t>> frames;
  long long elapsed = 0;  // the start timeout counts from the call, across discarded bursts
  long pause_count = 0;
  while (true) {
    frames.clear();
    // Waiting for speech; the last few quiet buffers are kept so the phrase's onset survives.
    while (true) {
      elapsed += chunk;
      if (start_timeout_ms > 0 && beyond(elapsed, start_timeout_ms, rate)) {
        throw WaitTimeoutError("No speech began in time");
      }
      std::vector<std::int16_t> buffer = source.read(static_cast<std::size_t>(chunk));
      if (buffer.empty()) throw WaitTimeoutError("The audio ended before any speech");
      const int energy = buffer_energy(buffer);
      frames.push_back(std::move(buffer));
      if (static_cast<long>(frames.size()) > non_speaking_buffers) frames.pop_front();
      if (energy > _threshold) break;
      if (_settings.dynamic_energy_threshold) _adapt(energy, seconds_per_buffer);
    }

    // The phrase, until a long enough pause or the time limit. The threshold stays put here:
    // adapting to the speech itself would soon rank the speaker's own voice as silence.
    pause_count = 0;
    long phrase_count = 0;
    bool stream_ended = false;
    const long long phrase_start = elapsed;
    while (true) {
      elapsed += chunk;
      if (phrase_limit_ms > 0 && beyond(elapsed - phrase_start, phrase_limit_ms, rate)) break;
      std::vector<std::int16_t> buffer = source.read(static_cast<std::size_t>(chunk));
      if (buffer.empty()) {
        stream_ended = true;
        break;
      }
      const int energy = buffer_energy(buffer);
      frames.push_back(std::move(buffer));
      ++phrase_count;
      pause_count = energy > _threshold ? 0 : pause_count + 1;
      if (pause_count > pause_buffers) break;
    }
    if (phrase_count - pause_count >= phrase_buffers || stream_ended) break;
  }

  for (long i = 0; i < pause_count - non_speaking_buffers && !frames.empty(); ++i) frames.pop_back();
  AudioClip clip;
  clip.sample_rate_hz = rate;
  for (const auto& buffer : frames) clip.samples.insert(clip.samples.end(), buffer.begin(), buffer.end());
  return clip;
}

}  // namespace vocarel
