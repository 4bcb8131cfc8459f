/*
 * Recognises gzip data by its first three bytes and inflates it in memory, into a buffer that
 * grows only as far as the caller's limit.
 */
#include "platform/tiktok_live/gzip.h"

#include <zlib.h>

namespace vocarel {

bool looks_gzipped(std::string_view data) {
  return data.size() >= 3 && static_cast<unsigned char>(data[0]) == 0x1F &&
         static_cast<unsigned char>(data[1]) == 0x8B && static_cast<unsigned char>(data[2]) == 0x08;
}

std::optional<std::string> gunzip(std::string_view data, std::size_t max_bytes) {
  z_stream stream{};
  // Adding 16 to the window bits makes zlib expect a gzip header and trailer, so bare zlib data is
  // refused.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());

  std::string out;
  out.resize(data.size() * 4 + 256 < max_bytes ? data.size() * 4 + 256 : max_bytes);
  int status = Z_OK;
  while (true) {
    // Full buffer: at the limit this gives up, otherwise it doubles. 1000 input bytes start with
    // 4256, then 8512. total_out marks where writing resumes.
    if (stream.total_out == out.size()) {
      if (out.size() >= max_bytes) break;
      out.resize(out.size() * 2 < max_bytes ? out.size() * 2 : max_bytes);
    }
    stream.next_out = reinterpret_cast<Bytef*>(out.data() + stream.total_out);
    stream.avail_out = static_cast<uInt>(out.size() - stream.total_out);
    status = inflate(&stream, Z_NO_FLUSH);
    if (status == Z_STREAM_END || (status != Z_OK && status != Z_BUF_ERROR)) break;
    if (status == Z_BUF_ERROR && stream.avail_in == 0) break;  // truncated input
  }
  const std::size_t produced = stream.total_out;
  inflateEnd(&stream);
  if (status != Z_STREAM_END) return std::nullopt;
  out.resize(produced);
  return out;
}

}  // namespace vocarel
