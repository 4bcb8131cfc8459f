// Where a phrase's audio goes while it is being made: the speakers, a browser page, or both.
// The speech queue hands every phrase its own output and feeds it the samples (local voices)
// or the MP3 frames (online voices) as they come, so that the voice starts with its first
// piece instead of after the whole phrase; nothing of a phrase is written to disk.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace vocarel {

enum class PhraseEncoding { pcm16, mp3 };

struct PhraseFormat {
  PhraseEncoding encoding = PhraseEncoding::pcm16;
  int sample_rate = 0;  // pcm16: frames per second
  int channels = 1;     // pcm16: samples of a frame, interleaved
  // mp3 only, 0..1: a local phrase's volume is already in its samples (gain and limiter).
  double volume = 1.0;
};

// One phrase's audio. Made, fed and destroyed on the speech worker's thread; only the stop
// flag it was opened with is set from elsewhere.
class PhraseOutput {
 public:
  // Destroyed without finish(), the phrase was abandoned (skipped, or its source failed): what
  // is still sounding stops at once.
  virtual ~PhraseOutput() = default;
  // The next samples of a pcm16 phrase (whole frames).
  virtual void pcm(std::span<const std::int16_t> samples) = 0;
  // The next bytes of an mp3 phrase, as they arrived (any split, frames or not).
  virtual void mp3(std::span<const std::uint8_t> bytes) = 0;
  // Everything has been given: returns once it has been heard to its end, or soon after the
  // stop flag is set. Throws std::runtime_error when the audio could not be played.
  virtual void finish() = 0;
};

// Opens the output of one phrase. stop is the queue's skip flag: it outlives the output, and
// once it is set the phrase must fall silent within a buffer of audio.
using OpenPhraseOutput =
    std::function<std::unique_ptr<PhraseOutput>(const PhraseFormat& format, const std::atomic<bool>& stop)>;

}  // namespace vocarel
