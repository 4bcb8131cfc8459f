// A look-ahead peak limiter for 16-bit speech. Every sample gets the phrase's gain; where the
// gain would take a sample past the ceiling, the gain is lowered smoothly during the look-ahead
// before that sample and raised again over the release after it. Peaks then stay at or below
// the ceiling without clipping, and the rest of a phrase keeps its full loudness instead of
// the whole phrase being turned down for its loudest syllable. Samples go in as they are made
// and come out delayed by the look-ahead, so the same limiter serves a phrase given whole or
// in pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace vocarel {

struct PeakLimiterShape {
  std::size_t lookahead_samples = 110;  // 5 ms at espeak-ng's 22,050 Hz: the gain's fall
  std::size_t release_samples = 1100;   // 50 ms: the gain's rise back to full after a peak
};

// The shape for a sample rate: 5 ms of look-ahead, 50 ms of release.
PeakLimiterShape peak_limiter_shape(int sample_rate);

class PeakLimiter {
 public:
  // ceiling: the largest magnitude an output sample may have, as a fraction of full scale.
  PeakLimiter(double gain, double ceiling, PeakLimiterShape shape);

  // Appends to out the samples that have left the look-ahead (as many as went in, less the
  // look-ahead, over the phrase).
  void process(std::span<const std::int16_t> in, std::vector<std::int16_t>& out);
  // Appends the samples still held back; the output then has as many samples as went in.
  void finish(std::vector<std::int16_t>& out);

 private:
  void _push(double sample, bool real, std::vector<std::int16_t>& out);

  const double _gain;
  const double _ceiling;  // in sample units
  const std::size_t _lookahead;
  const double _release_step;
  std::size_t _index = 0;    // samples pushed so far, the phrase's and then finish's silence
  std::size_t _real = 0;     // the phrase's own samples pushed
  std::size_t _emitted = 0;  // samples given out
  // The needed gains of the look-ahead window that can still be its minimum, rising, as
  // (index, gain); a ring of _lookahead places from _minimum_first, _minimum_size of them.
  std::vector<std::pair<std::size_t, double>> _minimum;
  std::size_t _minimum_first = 0, _minimum_size = 0;
  // The last _lookahead smoothed gains and input samples, rings indexed by _index % _lookahead.
  std::vector<double> _held;
  std::vector<double> _delayed;
  std::size_t _slot = 0;  // _index % _lookahead
  double _held_sum = 0;
  double _released = 1.0;  // the needed gain after the release's limit on rising
};

}  // namespace vocarel
