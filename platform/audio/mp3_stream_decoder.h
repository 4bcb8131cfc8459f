// MP3 decoded piece by piece as its bytes arrive (libmpg123's feed mode), so that a phrase can
// start sounding at its first complete frame.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

struct mpg123_handle_struct;

namespace vocarel {

class Mp3StreamDecoder {
 public:
  // Each decoded piece: 16-bit samples, interleaved, at the stream's rate and channel count.
  using OnSamples = std::function<void(int sample_rate, int channels, std::span<const std::int16_t> samples)>;

  // Throws std::runtime_error when libmpg123 cannot be opened or set up.
  Mp3StreamDecoder();
  ~Mp3StreamDecoder();
  Mp3StreamDecoder(const Mp3StreamDecoder&) = delete;
  Mp3StreamDecoder& operator=(const Mp3StreamDecoder&) = delete;

  // Takes the next bytes (any split) and hands over every sample they complete. Throws
  // std::runtime_error on data that cannot be decoded.
  void feed(std::span<const std::uint8_t> bytes, const OnSamples& on_samples);

 private:
  mpg123_handle_struct* _handle = nullptr;
  int _rate = 0;
  int _channels = 0;
  std::vector<unsigned char> _out;
};

// Whether libmpg123 can be opened here (it is tried once more at every call until it can).
bool mp3_stream_decoding_available();

}  // namespace vocarel
