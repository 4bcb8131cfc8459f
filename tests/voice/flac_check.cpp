#include "tests/voice/flac_check.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cstring>

namespace vocarel::testing {
namespace {

struct Reader {
  const std::string& bytes;
  std::size_t position = 0;
  bool failed = false;
  DecodedFlac result;
};

FLAC__StreamDecoderReadStatus read_bytes(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* count,
                                         void* client) {
  auto& reader = *static_cast<Reader*>(client);
  const std::size_t left = reader.bytes.size() - reader.position;
  if (left == 0) {
    *count = 0;
    return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
  }
  *count = std::min(*count, left);
  std::memcpy(buffer, reader.bytes.data() + reader.position, *count);
  reader.position += *count;
  return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderWriteStatus write_frame(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                           const FLAC__int32* const channels[], void* client) {
  auto& reader = *static_cast<Reader*>(client);
  for (unsigned i = 0; i < frame->header.blocksize; ++i) {
    reader.result.samples.push_back(static_cast<std::int16_t>(channels[0][i]));
  }
  return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void read_metadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client) {
  if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO) return;
  auto& result = static_cast<Reader*>(client)->result;
  const auto& info = metadata->data.stream_info;
  result.sample_rate_hz = info.sample_rate;
  result.channels = info.channels;
  result.bits_per_sample = info.bits_per_sample;
  result.total_samples = info.total_samples;
  result.checksum_present =
      std::any_of(std::begin(info.md5sum), std::end(info.md5sum), [](auto b) { return b != 0; });
}

void on_error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* client) {
  static_cast<Reader*>(client)->failed = true;
}

}  // namespace

DecodedFlac decode_flac(const std::string& bytes) {
  Reader reader{bytes, 0, false, {}};
  FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
  if (!decoder) return {};
  FLAC__stream_decoder_set_md5_checking(decoder, true);
  bool ok = FLAC__stream_decoder_init_stream(decoder, &read_bytes, nullptr, nullptr, nullptr, nullptr,
                                             &write_frame, &read_metadata, &on_error,
                                             &reader) == FLAC__STREAM_DECODER_INIT_STATUS_OK;
  ok = ok && FLAC__stream_decoder_process_until_end_of_stream(decoder);
  const bool checksum_matched = FLAC__stream_decoder_finish(decoder);
  FLAC__stream_decoder_delete(decoder);
  reader.result.ok = ok && checksum_matched && !reader.failed;
  return reader.result;
}

}  // namespace vocarel::testing
