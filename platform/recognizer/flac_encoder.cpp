#include "platform/recognizer/flac_encoder.h"

#include <FLAC/stream_encoder.h>

#include <cstring>
#include <memory>
#include <vector>

namespace vocarel {
namespace {

// A growable byte buffer that libFLAC can seek in, so that it rewrites the stream header with
// the final sample count and checksum once encoding ends.
struct MemoryFile {
  std::string bytes;
  std::size_t position = 0;
};

FLAC__StreamEncoderWriteStatus write_bytes(const FLAC__StreamEncoder*, const FLAC__byte buffer[],
                                           size_t count, uint32_t, uint32_t, void* client) {
  auto& file = *static_cast<MemoryFile*>(client);
  if (file.position + count > file.bytes.size()) file.bytes.resize(file.position + count);
  std::memcpy(file.bytes.data() + file.position, buffer, count);
  file.position += count;
  return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

FLAC__StreamEncoderSeekStatus seek_to(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* client) {
  auto& file = *static_cast<MemoryFile*>(client);
  if (offset > file.bytes.size()) return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
  file.position = static_cast<std::size_t>(offset);
  return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
}

FLAC__StreamEncoderTellStatus tell_position(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* client) {
  *offset = static_cast<const MemoryFile*>(client)->position;
  return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

struct EncoderDeleter {
  void operator()(FLAC__StreamEncoder* encoder) const { FLAC__stream_encoder_delete(encoder); }
};

}  // namespace

std::string encode_flac(const AudioClip& audio) {
  if (audio.sample_rate_hz <= 0) throw RecognizerError("Cannot encode audio without a sample rate");
  std::unique_ptr<FLAC__StreamEncoder, EncoderDeleter> encoder(FLAC__stream_encoder_new());
  if (!encoder) throw RecognizerError("Could not start the FLAC encoder");
  FLAC__StreamEncoder* e = encoder.get();
  bool ok = FLAC__stream_encoder_set_channels(e, 1) && FLAC__stream_encoder_set_bits_per_sample(e, 16) &&
            FLAC__stream_encoder_set_sample_rate(e, static_cast<uint32_t>(audio.sample_rate_hz)) &&
            FLAC__stream_encoder_set_compression_level(e, 5) &&
            FLAC__stream_encoder_set_total_samples_estimate(e, audio.samples.size());
  MemoryFile file;
  ok = ok && FLAC__stream_encoder_init_stream(e, &write_bytes, &seek_to, &tell_position, nullptr, &file) ==
                 FLAC__STREAM_ENCODER_INIT_STATUS_OK;
  if (!ok) throw RecognizerError("Could not start the FLAC encoder");

  const std::vector<FLAC__int32> samples(audio.samples.begin(), audio.samples.end());
  const bool encoded = samples.empty() || FLAC__stream_encoder_process_interleaved(
                                              e, samples.data(), static_cast<uint32_t>(samples.size()));
  const bool finished = FLAC__stream_encoder_finish(e);
  if (!encoded || !finished) throw RecognizerError("Could not encode the audio as FLAC");
  return std::move(file.bytes);
}

}  // namespace vocarel
