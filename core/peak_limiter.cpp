#include "core/peak_limiter.h"

#include <algorithm>
#include <cmath>

namespace vocarel {

// Why the output never passes the ceiling: the sample leaving at step t entered at s = t-L+1.
// Each of the last L smoothed gains came from a minimum over a window of L inputs ending at
// or after s and starting at or before it, so each is at most the gain s needs; their mean,
// which the sample gets, is too. The release only lowers them further.

PeakLimiterShape peak_limiter_shape(int sample_rate) {
  const auto per_ms = static_cast<std::size_t>(std::max(sample_rate, 1000) / 1000);
  return PeakLimiterShape{5 * per_ms, 50 * per_ms};
}

PeakLimiter::PeakLimiter(double gain, double ceiling, PeakLimiterShape shape)
    : _gain(std::max(gain, 0.0)),
      _ceiling(std::clamp(ceiling, 0.0, 1.0) * 32768.0),
      _lookahead(std::max<std::size_t>(shape.lookahead_samples, 1)),
      _release_step(1.0 / static_cast<double>(std::max<std::size_t>(shape.release_samples, 1))),
      _minimum(_lookahead),
      _held(_lookahead, 1.0),
      _delayed(_lookahead, 0.0),
      _held_sum(static_cast<double>(_lookahead)) {}

void PeakLimiter::process(std::span<const std::int16_t> in, std::vector<std::int16_t>& out) {
  out.reserve(out.size() + in.size());
  for (const std::int16_t sample : in) _push(sample, true, out);
}

void PeakLimiter::finish(std::vector<std::int16_t>& out) {
  // Silence needs no lowering: it carries the held samples out and is itself dropped.
  while (_emitted < _real) _push(0, false, out);
}

void PeakLimiter::_push(double sample, bool real, std::vector<std::int16_t>& out) {
  const double loudness = std::abs(sample) * _gain;
  const double needed = loudness > _ceiling ? _ceiling / loudness : 1.0;
  const std::size_t n = _lookahead;
  const auto wrap = [n](std::size_t at) { return at >= n ? at - n : at; };  // at < 2n
  // The sliding minimum of the needed gain over the window of the last n samples: the one
  // that left the window goes first, so the ring never holds more than n.
  if (_minimum_size > 0 && _minimum[_minimum_first].first + n <= _index) {
    _minimum_first = wrap(_minimum_first + 1);
    --_minimum_size;
  }
  while (_minimum_size > 0 && _minimum[wrap(_minimum_first + _minimum_size - 1)].second >= needed)
    --_minimum_size;
  _minimum[wrap(_minimum_first + _minimum_size)] = {_index, needed};
  ++_minimum_size;
  _released = std::min(_minimum[_minimum_first].second, _released + _release_step);

  // The slot of this sample is that of the one n places back, which has just left.
  const std::size_t slot = _slot;
  _slot = wrap(_slot + 1);
  _held_sum += _released - _held[slot];
  _held[slot] = _released;
  const double entered = _delayed[_slot];  // n - 1 pushes ago: the next slot round the ring
  _delayed[slot] = sample;
  ++_index;
  if (real) ++_real;
  if (_index < n) return;           // the first sample leaves once the look-ahead is full
  if (_index - n >= _real) return;  // finish's own silence
  const double gain = _gain * std::min(1.0, _held_sum / static_cast<double>(n));
  const double value = n == 1 ? sample : entered;
  const double limited = std::clamp(value * gain, -_ceiling, _ceiling);
  out.push_back(static_cast<std::int16_t>(std::lround(std::clamp(limited, -32768.0, 32767.0))));
  ++_emitted;
}

}  // namespace vocarel
