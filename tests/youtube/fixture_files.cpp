#include "tests/youtube/fixture_files.h"

#include <zlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef VOCAREL_YOUTUBE_FIXTURES_DIR
#error "VOCAREL_YOUTUBE_FIXTURES_DIR names the folder of the captured YouTube pages"
#endif

namespace vocarel::testing {
namespace {

std::string gunzip(const std::string& compressed) {
  z_stream stream{};
  // Adding 16 makes zlib expect a gzip header and trailer instead of its own format.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) throw std::runtime_error("inflateInit2 failed");
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  std::string out;
  char buffer[1 << 16];
  int rc = Z_OK;
  // Truncated input ends in Z_BUF_ERROR, not in an endless loop, and throws as corrupt.
  while (rc != Z_STREAM_END) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    rc = inflate(&stream, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      inflateEnd(&stream);
      throw std::runtime_error("corrupt gzip data");
    }
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  inflateEnd(&stream);
  return out;
}

}  // namespace

std::string youtube_fixture_dir() { return VOCAREL_YOUTUBE_FIXTURES_DIR; }

std::string read_youtube_fixture(const std::string& name) {
  const std::string path = youtube_fixture_dir() + "/" + name;
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read fixture " + path);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  // The size check keeps the subtraction from wrapping on short names.
  const bool gzipped = name.size() > 3 && name.compare(name.size() - 3, 3, ".gz") == 0;
  return gzipped ? gunzip(bytes.str()) : bytes.str();
}

}  // namespace vocarel::testing
