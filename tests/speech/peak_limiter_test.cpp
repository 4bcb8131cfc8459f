// The local voices' look-ahead limiter: peaks at or below the ceiling, and only the
// neighbourhood of a peak turned down, whatever pieces the samples come in.
#include "core/peak_limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "core/tts_engine.h"

namespace vocarel {
namespace {

constexpr int RATE = 22050;

// A voice-like tone: amplitude `quiet`, with a burst of amplitude `loud` over [from, to).
std::vector<std::int16_t> tone(std::size_t length, double quiet, double loud = 0, std::size_t from = 0,
                               std::size_t to = 0) {
  std::vector<std::int16_t> out(length);
  for (std::size_t i = 0; i < length; ++i) {
    const double amplitude = i >= from && i < to ? loud : quiet;
    out[i] =
        static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * 220.0 * i / RATE)));
  }
  return out;
}

std::vector<std::int16_t> limited(const std::vector<std::int16_t>& in, double gain, std::size_t piece = 0) {
  PeakLimiter limiter(gain, PEAK_CEILING, peak_limiter_shape(RATE));
  std::vector<std::int16_t> out;
  if (piece == 0) piece = in.size();
  for (std::size_t at = 0; at < in.size(); at += piece)
    limiter.process(std::span(in).subspan(at, std::min(piece, in.size() - at)), out);
  limiter.finish(out);
  return out;
}

int peak(const std::vector<std::int16_t>& samples) {
  int most = 0;
  for (const std::int16_t s : samples) most = std::max(most, std::abs(static_cast<int>(s)));
  return most;
}

const int CEILING = static_cast<int>(PEAK_CEILING * 32768.0);

TEST(PeakLimiter, QuietSpeechGetsTheFullGainExactly) {
  const auto in = tone(4000, 5000);  // 15000 at gain 3: well under the ceiling
  const auto out = limited(in, 3.0);
  ASSERT_EQ(out.size(), in.size());
  for (std::size_t i = 0; i < in.size(); ++i) ASSERT_EQ(out[i], in[i] * 3) << i;
}

TEST(PeakLimiter, APeakIsLimitedAroundItselfAndTheRestOfThePhraseKeepsItsLoudness) {
  const std::size_t burst_from = 11025, burst_to = 11025 + 441;  // 20 ms at the half second
  const auto in = tone(22050, 4000, 20000, burst_from, burst_to);
  const auto out = limited(in, 3.0);
  ASSERT_EQ(out.size(), in.size());
  EXPECT_LE(peak(out), CEILING);
  EXPECT_GE(peak(out), CEILING * 95 / 100) << "the peak is lowered to the ceiling, not far below it";
  // Beyond the look-ahead before the burst and the release after it, the full gain of 3.
  const auto shape = peak_limiter_shape(RATE);
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (i + shape.lookahead_samples >= burst_from &&
        i < burst_to + shape.release_samples + shape.lookahead_samples)
      continue;
    ASSERT_EQ(out[i], in[i] * 3) << "sample " << i << " was turned down far from the peak";
  }
}

TEST(PeakLimiter, WhatComesOutDoesNotDependOnThePiecesAndKeepsTheLength) {
  const auto in = tone(3000, 9000, 32000, 1000, 1300);
  const auto whole = limited(in, 3.0);
  for (const std::size_t piece : {1, 7, 110, 333}) EXPECT_EQ(limited(in, 3.0, piece), whole) << piece;
  EXPECT_LE(peak(whole), CEILING);

  // Shorter than the look-ahead: everything comes out at the end, limited.
  const std::vector<std::int16_t> short_phrase = {12000, -32768, 500};
  const auto out = limited(short_phrase, 3.0);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[1], -CEILING);
  EXPECT_GT(out[2], 0);

  // Volume 0: silence for the whole length.
  EXPECT_EQ(limited(in, 0.0), std::vector<std::int16_t>(in.size(), 0));
  EXPECT_TRUE(limited({}, 3.0).empty());
}

}  // namespace
}  // namespace vocarel
