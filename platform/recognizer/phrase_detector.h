// Finds one spoken phrase in a microphone stream by its energy: a threshold calibrated on the
// room's noise and kept adapting while nobody speaks. Time is counted in audio read, so a
// prepared recording behaves exactly like a live microphone.
#pragma once

#include <cstdint>
#include <span>

#include "core/recognizer.h"
#include "platform/recognizer/audio_source.h"

namespace vocarel {

struct DetectorSettings {
  // Root-mean-square level above which a buffer counts as speech.
  double energy_threshold = 300.0;
  // Keep adapting the threshold to the noise while waiting for speech.
  bool dynamic_energy_threshold = true;
  // About the share of the old threshold left after one second of adaptation.
  double dynamic_energy_adjustment_damping = 0.15;
  // The threshold moves towards this multiple of the current noise level.
  double dynamic_energy_ratio = 1.5;
  // Quiet audio that ends a phrase.
  int pause_threshold_ms = 800;
  // Shorter bursts (clicks, pops) are not phrases.
  int phrase_threshold_ms = 300;
  // Quiet audio kept before and after the phrase.
  int non_speaking_duration_ms = 500;
  // Samples per analysed buffer; every duration is counted in whole buffers.
  int chunk_samples = 1024;
};

// Root mean square of the samples, rounded down; 0 for no samples.
int buffer_energy(std::span<const std::int16_t> samples);

class PhraseDetector {
 public:
  explicit PhraseDetector(DetectorSettings settings = {});

  // Reads duration_ms of audio from the open source and moves the threshold to its noise.
  void adjust_for_ambient_noise(AudioSource& source, int duration_ms);
  // Reads from the open source until one phrase has been heard. WaitTimeoutError when no
  // speech began within start_timeout_ms of audio; the phrase is cut after phrase_limit_ms.
  // A limit of 0 or less means none.
  AudioClip listen(AudioSource& source, int start_timeout_ms, int phrase_limit_ms);

  double energy_threshold() const { return _threshold; }

 private:
  void _adapt(int energy, double seconds_per_buffer);

  DetectorSettings _settings;
  double _threshold;
};

}  // namespace vocarel
