// Windows has no system libmpg123 and the program ships none: its online phrases are played
// by the mixer once they have arrived whole.
#include <stdexcept>

#include "platform/audio/mp3_stream_decoder.h"

namespace vocarel {

Mp3StreamDecoder::Mp3StreamDecoder() { throw std::runtime_error("no MP3 stream decoder on this system"); }

Mp3StreamDecoder::~Mp3StreamDecoder() = default;

void Mp3StreamDecoder::feed(std::span<const std::uint8_t>, const OnSamples&) {
  throw std::runtime_error("no MP3 stream decoder on this system");
}

bool mp3_stream_decoding_available() { return false; }

}  // namespace vocarel
