// A WAV file as the local synthesizer (or whatever replaced it on disk) left it: reading
// must stay inside the file, and what it reads must scale and write back to the same audio.
#include <algorithm>

#include "base/wav/wav_file.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// Silence, unchanged, the local voices' boost, far past full scale both ways.
constexpr double GAINS[] = {0.0, 1.0, 3.0, 1e300, -1e300, -0.5};

bool all_bytes(const std::vector<std::uint8_t>& bytes, std::uint8_t value) {
  return std::all_of(bytes.begin(), bytes.end(), [value](std::uint8_t b) { return b == value; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const auto audio = vocarel::parse_wav({data, size}, &error);
  if (!audio) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  FUZZ_CHECK(audio->channels >= 1);
  FUZZ_CHECK(audio->sample_width_bytes >= 1 && audio->sample_width_bytes <= 4);
  FUZZ_CHECK(audio->frame_rate > 0);
  const std::size_t frame_bytes = static_cast<std::size_t>(audio->channels) * audio->sample_width_bytes;
  FUZZ_CHECK(audio->frames.size() % frame_bytes == 0);
  FUZZ_CHECK(audio->frames.size() <= size);

  for (const double gain : GAINS) {
    vocarel::WavAudio scaled = *audio;
    vocarel::scale_samples(scaled, gain);
    FUZZ_CHECK(scaled.frames.size() == audio->frames.size());
    if (gain == 1.0) FUZZ_CHECK(scaled.frames == audio->frames);
    // Zero gain is silence: the midpoint for unsigned bytes, zero for signed samples.
    if (gain == 0.0) FUZZ_CHECK(all_bytes(scaled.frames, audio->sample_width_bytes == 1 ? 128 : 0));
  }

  const auto again = vocarel::parse_wav(vocarel::serialize_wav(*audio));
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(again->channels == audio->channels);
  FUZZ_CHECK(again->sample_width_bytes == audio->sample_width_bytes);
  FUZZ_CHECK(again->frame_rate == audio->frame_rate);
  FUZZ_CHECK(again->format_chunk == audio->format_chunk);
  FUZZ_CHECK(again->frames == audio->frames);
  return 0;
}
