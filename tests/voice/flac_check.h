// Decodes a FLAC file from memory with libFLAC, checking its checksum, so tests can see
// exactly what the encoder produced.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vocarel::testing {

struct DecodedFlac {
  bool ok = false;  // decoded to the end without error and the checksum matched
  unsigned sample_rate_hz = 0;
  unsigned channels = 0;
  unsigned bits_per_sample = 0;
  std::uint64_t total_samples = 0;  // as the stream header states it
  bool checksum_present = false;
  std::vector<std::int16_t> samples;  // first channel
};

DecodedFlac decode_flac(const std::string& bytes);

}  // namespace vocarel::testing
