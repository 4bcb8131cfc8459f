#include "platform/edge_tts/edge_tts_client.h"

#include <openssl/rand.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/this_coro.hpp>
#include <chrono>
#include <exception>
#include <optional>
#include <random>
#include <span>
#include <stdexcept>

#include "base/files/private_file.h"
#include "base/net/url.h"
#include "platform/edge_tts/edge_tts_protocol.h"
#include "platform/websocket/websocket_connection.h"

namespace vocarel::edge_tts {
namespace {

namespace net = boost::asio;
using ms = std::chrono::milliseconds;

std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string random_hex(std::size_t bytes, bool upper) {
  std::string raw(bytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1) {
    std::random_device device;
    for (auto& c : raw) c = static_cast<char>(device());
  }
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  for (const char c : raw) {
    out.push_back(digits[static_cast<unsigned char>(c) >> 4]);
    out.push_back(digits[static_cast<unsigned char>(c) & 0xF]);
  }
  return out;
}

bool is_blank(const std::string& text) { return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos; }

// What one connection brought back: the audio, or the service's refusal of the token.
struct Attempt {
  std::string audio;   // when no one takes it frame by frame
  bool heard = false;  // some audio came
  bool forbidden = false;
  std::optional<std::int64_t> server_date;
};

struct Request {
  Url url;  // with the query of this attempt
  std::string subprotocol;
  std::string browser_version;
  std::string config_frame;
  std::string ssml_frame;
  EdgeTtsTimings timings;
  const AudioCallback* on_audio = nullptr;  // takes each frame's audio instead of Attempt::audio
};

using Clock = std::chrono::steady_clock;

// A service clock this close to ours cannot be why the token was refused: the service takes
// tokens of more than five minutes either side.
constexpr std::int64_t MATCHING_CLOCK_S = 60;

EdgeTtsFailure open_failure_kind(const WebSocketError& error) {
  if (error.failure() == WebSocketFailure::timed_out) return EdgeTtsFailure::unreachable;
  switch (error.stage()) {
    case WebSocketStage::resolve:
    case WebSocketStage::connect:
    case WebSocketStage::tls_handshake:
      return EdgeTtsFailure::unreachable;
    default:
      return EdgeTtsFailure::other;
  }
}

std::string open_failure(const WebSocketError& error, const std::string& host) {
  if (error.failure() == WebSocketFailure::timed_out)
    return "timed out connecting to the online voice service";
  const std::string reason = error.code().message();
  switch (error.stage()) {
    case WebSocketStage::resolve:
      return "cannot resolve " + host + ": " + reason;
    case WebSocketStage::connect:
      return "cannot connect to " + host + ": " + reason;
    case WebSocketStage::tls_setup:
      return "cannot set the TLS server name";
    case WebSocketStage::tls_handshake:
      return "TLS handshake with " + host + " failed: " + reason;
    default:
      return "WebSocket upgrade failed: " + reason;
  }
}

std::string read_failure(const WebSocketError& error, const WebSocketCloseReason& close) {
  if (error.failure() == WebSocketFailure::timed_out)
    return "timed out waiting for the online voice service to answer";
  if (error.failure() == WebSocketFailure::closed) {
    std::string detail = " (code " + std::to_string(close.code);
    if (!close.reason.empty()) detail += ": " + close.reason;
    return "the online voice service closed the connection before the speech was complete" + detail + ")";
  }
  return "reading from the online voice service failed: " + error.code().message();
}

std::string write_failure(const WebSocketError& error, const char* what) {
  if (error.failure() == WebSocketFailure::timed_out)
    return "timed out sending the request to the online voice service";
  return std::string("cannot send the ") + what + ": " + error.code().message();
}

// One connection: the upgrade under the connect deadline, then the two requests and every
// frame of the answer each under the frame-gap deadline. Throws std::runtime_error when the
// attempt failed for any reason other than a refused token.
net::awaitable<Attempt> converse(const Request& request) {
  auto connection = make_websocket_connection(co_await net::this_coro::executor);
  const std::string& host = request.url.host;
  Attempt attempt;
  WebSocketHeaders headers = {
      {"User-Agent", user_agent(request.browser_version)},
      {"Origin", std::string(ORIGIN)},
      {"Pragma", "no-cache"},
      {"Cache-Control", "no-cache"},
      {"Accept-Encoding", "gzip, deflate, br, zstd"},
      {"Accept-Language", "en-US,en;q=0.9"},
      {"Cookie", "muid=" + random_hex(16, true) + ";"},
  };
  if (!request.subprotocol.empty()) headers.emplace_back("Sec-WebSocket-Protocol", request.subprotocol);
  try {
    co_await connection->open(request.url, headers, Clock::now() + ms(request.timings.connect_timeout_ms));
  } catch (const WebSocketError& error) {
    if (error.failure() != WebSocketFailure::declined)
      throw EdgeTtsError(open_failure_kind(error), open_failure(error, host));
    const WebSocketResponse& response = connection->response();
    if (response.status != 403)
      throw std::runtime_error("the online voice service refused the connection (HTTP " +
                               std::to_string(response.status) + ")");
    attempt.forbidden = true;
    if (const std::string date = response.header("date"); !date.empty())
      attempt.server_date = parse_http_date(date);
    co_return attempt;
  }

  const auto send_deadline = Clock::now() + ms(request.timings.frame_gap_timeout_ms);
  try {
    co_await connection->write(request.config_frame, /*text=*/true, send_deadline);
  } catch (const WebSocketError& error) {
    throw std::runtime_error(write_failure(error, "speech configuration"));
  }
  try {
    co_await connection->write(request.ssml_frame, /*text=*/true, send_deadline);
  } catch (const WebSocketError& error) {
    throw std::runtime_error(write_failure(error, "speech request"));
  }

  while (true) {
    WebSocketMessage message;
    try {
      message = co_await connection->read(Clock::now() + ms(request.timings.frame_gap_timeout_ms));
    } catch (const WebSocketError& error) {
      throw std::runtime_error(read_failure(error, connection->close_reason()));
    }
    if (message.text) {
      const auto text = parse_text_frame(message.data);
      if (!text) throw std::runtime_error("the online voice service sent an unreadable message");
      const auto path = text->headers.find("Path");
      if (path != text->headers.end() && path->second == "turn.end") break;
      continue;  // turn.start, response, audio.metadata: nothing we need
    }
    const auto audio = parse_audio_frame(message.data);
    if (!audio) throw std::runtime_error("the online voice service sent a malformed audio frame");
    const auto path = audio->headers.find("Path");
    if (path == audio->headers.end() || path->second != "audio")
      throw std::runtime_error("the online voice service sent a binary frame that is not audio");
    if (!audio->payload.empty()) {
      const auto type = audio->headers.find("Content-Type");
      if (type == audio->headers.end() || type->second != "audio/mpeg")
        throw std::runtime_error("the online voice service sent audio that is not MP3");
      attempt.heard = true;
      if (request.on_audio != nullptr) {
        (*request.on_audio)(std::span<const std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>(audio->payload.data()), audio->payload.size()));
      } else {
        attempt.audio.append(audio->payload);
      }
    }
  }
  if (!attempt.heard)
    throw EdgeTtsError(EdgeTtsFailure::no_audio,
                       "no audio was received from the online voice service (is the voice name right?)");
  // The speech is complete; a polite close is attempted but its outcome does not matter.
  co_await connection->close(Clock::now() + ms(request.timings.connect_timeout_ms));
  co_return attempt;
}

Attempt run_attempt(const Request& request) {
  net::io_context io;
  std::optional<Attempt> result;
  std::exception_ptr failure;
  net::co_spawn(io, converse(request), [&](std::exception_ptr error, Attempt attempt) {
    failure = std::move(error);
    result = std::move(attempt);
    io.stop();  // a system resolver answering after the deadline must not hold the phrase
  });
  io.run();
  if (failure) std::rethrow_exception(failure);
  return std::move(*result);
}

}  // namespace

std::shared_ptr<ClockSkew> ClockSkew::process_wide() {
  static const auto skew = std::make_shared<ClockSkew>();
  return skew;
}

std::shared_ptr<TokenSchemeMemory> TokenSchemeMemory::process_wide() {
  static const auto memory = std::make_shared<TokenSchemeMemory>();
  return memory;
}

EdgeTtsClient::EdgeTtsClient(EdgeTtsOptions options) : _options(std::move(options)) {
  if (!_options.skew) _options.skew = ClockSkew::process_wide();
  if (!_options.schemes) _options.schemes = TokenSchemeMemory::process_wide();
}

std::vector<TokenScheme> EdgeTtsClient::_scheme_order() const {
  std::vector<TokenScheme> order;
  const auto add = [&order](const TokenScheme& scheme) {
    for (const auto& known : order)
      if (known.number == scheme.number) return;
    order.push_back(scheme);
  };
  if (_options.first_scheme) {
    // A number the table does not know yet: the service's newest token on its usual endpoint.
    TokenScheme named = token_scheme(*_options.first_scheme).value_or(TOKEN_SCHEMES.front());
    named.number = *_options.first_scheme;
    add(named);
  }
  if (const auto remembered = token_scheme(_options.schemes->number())) add(*remembered);
  for (const auto& scheme : TOKEN_SCHEMES) add(scheme);
  return order;
}

std::string EdgeTtsClient::synthesize(const std::string& text, const std::string& voice,
                                      const std::string& rate) {
  return _converse(text, voice, rate, nullptr);
}

void EdgeTtsClient::stream(const std::string& text, const std::string& voice, const std::string& rate,
                           const AudioCallback& on_audio) {
  _converse(text, voice, rate, &on_audio);
}

std::string EdgeTtsClient::_converse(const std::string& text, const std::string& voice,
                                     const std::string& rate, const AudioCallback* on_audio) {
  // The service answers an empty request with no audio; say so plainly instead of asking it.
  if (is_blank(text)) throw std::runtime_error("nothing to say: the phrase is empty");
  std::optional<Url> service;
  if (!_options.service_url.empty()) {
    service = parse_websocket_url(_options.service_url);
    if (!service) throw std::runtime_error("invalid online voice service address: " + _options.service_url);
  }

  Request request;
  request.browser_version = _options.browser_version;
  request.timings = _options.timings;
  request.on_audio = on_audio;
  const std::string timestamp = js_timestamp(static_cast<std::time_t>(unix_now()));
  request.config_frame = speech_config_frame(timestamp);
  request.ssml_frame = ssml_frame(random_hex(16, false), timestamp, build_ssml(voice, rate, text));

  const std::vector<TokenScheme> order = _scheme_order();
  std::string refusals;  // "1, 2": the schemes the service turned away
  bool clock_corrected = false;
  for (const TokenScheme& scheme : order) {
    auto url = parse_websocket_url(scheme.url);
    if (!url) continue;  // a row of the table that is not an address cannot be tried
    if (service) {
      const std::string path = url->target;
      url = service;
      url->target = path;
    }
    request.subprotocol = std::string(scheme.subprotocol);
    for (int attempt = 0;; ++attempt) {
      const std::string separator = url->target.find('?') == std::string::npos ? "?" : "&";
      request.url = *url;
      request.url.target =
          url->target + separator + std::string(scheme.token_parameter) + "=" +
          std::string(TRUSTED_CLIENT_TOKEN) + "&ConnectionId=" + random_hex(16, false) +
          "&Sec-MS-GEC=" + sec_ms_gec(unix_now() + _options.skew->seconds()) +
          "&Sec-MS-GEC-Version=" + sec_ms_gec_version(scheme.number, _options.browser_version);
      Attempt result = run_attempt(request);
      if (!result.forbidden) {
        if (_options.schemes->number() != scheme.number) {
          _options.schemes->remember(scheme.number);
          if (_options.on_scheme_accepted) _options.on_scheme_accepted(scheme.number);
        }
        return std::move(result.audio);
      }
      // Our token is computed from our clock and the service judges it by its own: a refusal
      // from a service whose clock is minutes away from ours is worth one more try on its time.
      // A clock that agrees leaves the scheme itself as the reason, so the next one is tried.
      if (attempt > 0 || clock_corrected || !result.server_date) break;
      const std::int64_t delta = *result.server_date - (unix_now() + _options.skew->seconds());
      clock_corrected = true;
      if (delta > -MATCHING_CLOCK_S && delta < MATCHING_CLOCK_S) break;
      _options.skew->adjust(delta);
    }
    if (!refusals.empty()) refusals += ", ";
    refusals += std::to_string(scheme.number);
  }
  throw EdgeTtsError(EdgeTtsFailure::refused, "the online voice service refused every token scheme (" +
                                                  refusals +
                                                  "; HTTP 403); the browser version may be outdated");
}

void EdgeTtsClient::save_mp3(const std::string& text, const std::string& voice, const std::string& rate,
                             const std::filesystem::path& mp3_path) {
  const std::string audio = synthesize(text, voice, rate);
  write_private_file(mp3_path, {audio});
}

}  // namespace vocarel::edge_tts
