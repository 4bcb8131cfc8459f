// The sign server's answer to the first fetch of a room's chat, with the status and the
// cookie header it came with: the first byte picks the status, the second whether the
// cookies are there, the rest is the body. A failure is a readable sentence; a result is
// a batch the decoder dispatches and a WebSocket address built from TikTok's own values.
#include "base/net/url.h"
#include "platform/tiktok_live/sign_fetch.h"
#include "platform/tiktok_live/webcast_codec.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

constexpr unsigned STATUSES[] = {200, 200, 200, 200, 429, 401, 403, 402, 500, 503, 404, 302};

bool printable(const std::string& text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

// Every outside value went through percent-encoding: only unreserved characters, escapes
// and the query's own separators are left.
bool encoded_query(const std::string& query) {
  for (const char c : query) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    if (!unreserved && c != '%' && c != '=' && c != '&') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  vocarel::HttpResponse response;
  response.completed = true;
  response.status = STATUSES[data[0] % std::size(STATUSES)];
  if (data[1] & 1) response.headers.push_back({"x-set-tt-cookie", "ttwid=1%7Cabc; tt_csrf_token=xyz"});
  response.body.assign(reinterpret_cast<const char*>(data) + 2, size - 2);

  const vocarel::SignedFetch fetch = vocarel::interpret_sign_response(response);
  if (!fetch.result) {
    FUZZ_CHECK(!fetch.failure.empty());
    FUZZ_CHECK(printable(fetch.failure));
    return 0;
  }
  FUZZ_CHECK(response.status == 200);
  FUZZ_CHECK(!fetch.tt_cookies.empty() && !fetch.result->push_server().empty());

  // The client reads the batch's events (skipping the history) before the socket opens.
  vocarel::LiveClientHandlers handlers;
  int calls = 0;
  handlers.on_comment = [&calls](const vocarel::LiveComment&) { ++calls; };
  handlers.on_gift = [&calls](const vocarel::LiveGift&) { ++calls; };
  vocarel::WebcastDecoder decoder(handlers);
  vocarel::FrameOutcome outcome;
  decoder.dispatch(*fetch.result, outcome, /*skip_history=*/true);
  FUZZ_CHECK(outcome.events == calls);

  // The socket address: TikTok's route parameters and cursor, encoded, after its server.
  vocarel::QueryBuilder query;
  for (const auto& [key, value] : fetch.result->route_params())
    if (!key.empty() && !value.empty()) query.add(key, value);
  query.add("cursor", fetch.result->cursor()).add("internal_ext", fetch.result->internal_ext());
  FUZZ_CHECK(encoded_query(query.str()));
  const std::string address = vocarel::append_query(fetch.result->push_server(), query.str());
  if (const auto url = vocarel::parse_url(address)) {
    FUZZ_CHECK(!url->host.empty() && !url->port.empty());
    FUZZ_CHECK(url->target.starts_with("/"));
    (void)vocarel::transport_allowed(*url);
  }
  return 0;
}
