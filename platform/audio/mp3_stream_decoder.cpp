#include "platform/audio/mp3_stream_decoder.h"

#include <stdexcept>
#include <string>

#include "platform/audio/mpg123_api.h"

namespace vocarel {
namespace {

// Room for several frames of the largest kind (1152 stereo samples): one call decodes what
// a network read brings.
constexpr std::size_t OUT_BYTES = std::size_t{32} * 1024;

std::string reason(mpg123_handle* handle, int error) {
  const Mpg123Api& mpg = mpg123_api();
  return handle != nullptr ? mpg.mpg123_strerror(handle) : "error " + std::to_string(error);
}

}  // namespace

Mp3StreamDecoder::Mp3StreamDecoder() : _out(OUT_BYTES) {
  const Mpg123Api& mpg = mpg123_api();
  int error = MPG123_OK;
  _handle = mpg.mpg123_new(nullptr, &error);
  if (_handle == nullptr) throw std::runtime_error("cannot start the MP3 decoder: " + reason(nullptr, error));
  // The library would print its notes on damaged frames to standard error.
  mpg.mpg123_param2(_handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  // Every rate, mono or stereo, always as 16-bit samples: what the output takes.
  mpg.mpg123_format_none(_handle);
  const long* rates = nullptr;
  std::size_t count = 0;
  mpg.mpg123_rates(&rates, &count);
  for (std::size_t i = 0; i < count; ++i)
    mpg.mpg123_format(_handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  if (mpg.mpg123_open_feed(_handle) != MPG123_OK) {
    const std::string why = reason(_handle, 0);
    mpg.mpg123_delete(_handle);
    throw std::runtime_error("cannot start the MP3 decoder: " + why);
  }
}

Mp3StreamDecoder::~Mp3StreamDecoder() { mpg123_api().mpg123_delete(_handle); }

void Mp3StreamDecoder::feed(std::span<const std::uint8_t> bytes, const OnSamples& on_samples) {
  const Mpg123Api& mpg = mpg123_api();
  const unsigned char* in = bytes.data();
  std::size_t in_size = bytes.size();
  for (;;) {
    std::size_t done = 0;
    const int result = mpg.mpg123_decode(_handle, in, in_size, _out.data(), _out.size(), &done);
    in = nullptr;  // fed once; the rest of the loop drains what it completed
    in_size = 0;
    if (result == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0, encoding = 0;
      mpg.mpg123_getformat(_handle, &rate, &channels, &encoding);
      if (encoding != MPG123_ENC_SIGNED_16 || rate <= 0 || channels <= 0)
        throw std::runtime_error("the MP3 decoder chose an output format the speakers cannot take");
      _rate = static_cast<int>(rate);
      _channels = channels;
    }
    if (done > 0 && _rate > 0) {
      const std::span<const std::int16_t> samples(reinterpret_cast<const std::int16_t*>(_out.data()),
                                                  done / sizeof(std::int16_t));
      on_samples(_rate, _channels, samples);
    }
    if (result == MPG123_NEED_MORE || result == MPG123_DONE) return;
    if (result == MPG123_ERR)
      throw std::runtime_error("the online voice's MP3 cannot be decoded: " + reason(_handle, 0));
  }
}

bool mp3_stream_decoding_available() {
  try {
    mpg123_api();
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

}  // namespace vocarel
