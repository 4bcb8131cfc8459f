// What the online voice service sends back: text frames (headers, blank line, body), binary
// frames (a 2-byte header length, headers, MP3 audio) and the Date header of its handshake,
// plus the service address a setting or the environment may give. None may be read past
// its end, and the audio handed on is exactly the bytes after the headers.
#include "base/net/url.h"
#include "platform/edge_tts/edge_tts_protocol.h"
#include "tests/fuzz/fuzz_check.h"

namespace edge = vocarel::edge_tts;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view frame = vocarel::fuzz::as_text(data, size);

  if (const auto text = edge::parse_text_frame(frame)) {
    const std::size_t split = frame.find("\r\n\r\n");
    FUZZ_CHECK(split != std::string_view::npos);
    FUZZ_CHECK(text->body == frame.substr(split + 4));
  }

  if (const auto audio = edge::parse_audio_frame(frame)) {
    FUZZ_CHECK(size >= 2);
    const std::size_t header_length = (std::size_t{data[0]} << 8) | data[1];
    FUZZ_CHECK(audio->payload.data() == frame.data() + 2 + header_length);
    FUZZ_CHECK(audio->payload.size() == size - 2 - header_length);
  }

  if (const auto seconds = edge::parse_http_date(frame)) {
    // From 1970 to the end of year 9999, the range four digits can write.
    FUZZ_CHECK(*seconds >= 0 && *seconds < 253402300800 + 86400);
  }

  if (const auto url = vocarel::parse_websocket_url(frame)) {
    FUZZ_CHECK(url->scheme == "ws" || url->scheme == "wss");
    FUZZ_CHECK(!url->host.empty());
    FUZZ_CHECK(!url->port.empty() && url->port.size() <= 5);
    FUZZ_CHECK(url->target.starts_with("/"));
  }
  return 0;
}
