#include "platform/edge_tts/edge_tts_client.h"

#include <openssl/rand.h>
#include <openssl/x509.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <fstream>
#include <optional>
#include <random>
#include <stdexcept>

#include "platform/edge_tts/edge_tts_protocol.h"
#include "platform/common/trusted_roots.h"

namespace vocarel::edge_tts {
namespace {

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;

std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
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

bool is_blank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

// What one connection brought back: the audio, or the service's refusal of the token.
struct Attempt {
  std::string audio;
  bool forbidden = false;
  std::optional<std::int64_t> server_date;
};

struct Request {
  const ServiceUrl* url = nullptr;
  std::string target;  // path with the query of this attempt
  std::string browser_version;
  std::string config_frame;
  std::string ssml_frame;
  EdgeTtsTimings timings;
};

// One connection, driven by callbacks on a single-threaded io_context; every step runs under a
// deadline whose expiry closes the socket, which ends whatever operation is pending.
template <class WebSocket>
class Session {
 public:
  template <class... StreamArgs>
  Session(net::io_context& io, const Request& request, StreamArgs&&... stream_args)
      : _request(request), _resolver(io), _deadline(io), _ws(io, std::forward<StreamArgs>(stream_args)...) {}

  void start() {
    arm(_request.timings.connect_timeout_ms, "connecting to the online voice service");
    _resolver.async_resolve(_request.url->host, _request.url->port,
                            [this](beast::error_code ec, tcp::resolver::results_type results) {
                              if (ec) return fail("cannot resolve " + _request.url->host + ": " + ec.message());
                              beast::get_lowest_layer(_ws).async_connect(
                                  results, [this](beast::error_code ec, const tcp::endpoint&) { on_connect(ec); });
                            });
  }

  // Throws when the attempt failed for any reason other than a refused token.
  Attempt result() {
    if (!_error.empty()) throw std::runtime_error(_error);
    return std::move(_attempt);
  }

 private:
  static constexpr bool TLS = !std::is_same_v<typename WebSocket::next_layer_type, beast::tcp_stream>;

  void on_connect(beast::error_code ec) {
    if (ec) return fail("cannot connect to " + _request.url->host + ": " + ec.message());
    if constexpr (TLS) {
      auto& tls = _ws.next_layer();
      if (!SSL_set_tlsext_host_name(tls.native_handle(), _request.url->host.c_str()))
        return fail("cannot set the TLS server name");
      tls.set_verify_mode(ssl::verify_peer);
      tls.set_verify_callback(ssl::host_name_verification(_request.url->host));
      tls.async_handshake(ssl::stream_base::client, [this](beast::error_code ec) {
        if (ec) return fail("TLS handshake with " + _request.url->host + " failed: " + ec.message());
        upgrade();
      });
    } else {
      upgrade();
    }
  }

  void upgrade() {
    const std::string version = _request.browser_version;
    _ws.set_option(websocket::stream_base::decorator([version](websocket::request_type& req) {
      req.set(http::field::user_agent, user_agent(version));
      req.set(http::field::origin, std::string(ORIGIN));
      req.set(http::field::pragma, "no-cache");
      req.set(http::field::cache_control, "no-cache");
      req.set(http::field::accept_encoding, "gzip, deflate, br, zstd");
      req.set(http::field::accept_language, "en-US,en;q=0.9");
      req.set(http::field::cookie, "muid=" + random_hex(16, true) + ";");
    }));
    const bool default_port = _request.url->port == (TLS ? "443" : "80");
    const std::string host = default_port ? _request.url->host : _request.url->host + ":" + _request.url->port;
    _ws.async_handshake(_response, host, _request.target, [this](beast::error_code ec) { on_upgrade(ec); });
  }

  void on_upgrade(beast::error_code ec) {
    if (ec == websocket::error::upgrade_declined && _response.result() == http::status::forbidden) {
      _attempt.forbidden = true;
      if (auto date = _response.find(http::field::date); date != _response.end())
        _attempt.server_date = parse_http_date(std::string_view(date->value().data(), date->value().size()));
      return finish();
    }
    if (ec == websocket::error::upgrade_declined)
      return fail("the online voice service refused the connection (HTTP " +
                  std::to_string(_response.result_int()) + ")");
    if (ec) return fail("WebSocket upgrade failed: " + ec.message());

    arm(_request.timings.frame_gap_timeout_ms, "sending the request to the online voice service");
    _ws.text(true);
    _ws.async_write(net::buffer(_request.config_frame), [this](beast::error_code ec, std::size_t) {
      if (ec) return fail("cannot send the speech configuration: " + ec.message());
      _ws.async_write(net::buffer(_request.ssml_frame), [this](beast::error_code ec, std::size_t) {
        if (ec) return fail("cannot send the speech request: " + ec.message());
        read();
      });
    });
  }

  void read() {
    arm(_request.timings.frame_gap_timeout_ms, "waiting for the online voice service to answer");
    _ws.async_read(_buffer, [this](beast::error_code ec, std::size_t) { on_read(ec); });
  }

  void on_read(beast::error_code ec) {
    if (ec == websocket::error::closed) {
      const auto& reason = _ws.reason();
      std::string detail = " (code " + std::to_string(reason.code);
      if (!reason.reason.empty()) detail += ": " + std::string(reason.reason.c_str());
      return fail("the online voice service closed the connection before the speech was complete" + detail + ")");
    }
    if (ec) return fail("reading from the online voice service failed: " + ec.message());
    const std::string frame = beast::buffers_to_string(_buffer.data());
    _buffer.consume(_buffer.size());

    if (_ws.got_text()) {
      const auto text = parse_text_frame(frame);
      if (!text) return fail("the online voice service sent an unreadable message");
      const auto path = text->headers.find("Path");
      if (path != text->headers.end() && path->second == "turn.end") return on_turn_end();
      return read();  // turn.start, response, audio.metadata: nothing we need
    }
    const auto audio = parse_audio_frame(frame);
    if (!audio) return fail("the online voice service sent a malformed audio frame");
    const auto path = audio->headers.find("Path");
    if (path == audio->headers.end() || path->second != "audio")
      return fail("the online voice service sent a binary frame that is not audio");
    if (!audio->payload.empty()) {
      const auto type = audio->headers.find("Content-Type");
      if (type == audio->headers.end() || type->second != "audio/mpeg")
        return fail("the online voice service sent audio that is not MP3");
      _attempt.audio.append(audio->payload);
    }
    read();
  }

  void on_turn_end() {
    if (_attempt.audio.empty())
      return fail("no audio was received from the online voice service (is the voice name right?)");
    // The speech is complete; a polite close is attempted but its outcome does not matter.
    arm(_request.timings.connect_timeout_ms, "closing");
    _closing = true;
    _ws.async_close(websocket::close_code::normal, [this](beast::error_code) { finish(); });
  }

  void arm(int timeout_ms, std::string what) {
    _waiting_for = std::move(what);
    _deadline.expires_after(std::chrono::milliseconds(timeout_ms));
    _deadline.async_wait([this](beast::error_code ec) {
      if (ec || _done) return;
      if (_closing) return finish();
      fail("timed out " + _waiting_for);
    });
  }

  void fail(std::string message) {
    if (_done) return;
    _error = std::move(message);
    finish();
  }

  void finish() {
    if (_done) return;
    _done = true;
    _deadline.cancel();
    _resolver.cancel();
    beast::error_code ignored;
    beast::get_lowest_layer(_ws).socket().close(ignored);  // ends any pending operation
  }

  const Request& _request;
  tcp::resolver _resolver;
  net::steady_timer _deadline;
  WebSocket _ws;
  beast::flat_buffer _buffer;
  websocket::response_type _response;
  Attempt _attempt;
  std::string _error;
  std::string _waiting_for;
  bool _closing = false;
  bool _done = false;
};

Attempt run_attempt(const Request& request) {
  net::io_context io;
  if (request.url->tls) {
    ssl::context context(ssl::context::tls_client);
    context.set_verify_mode(ssl::verify_peer);
    load_trusted_roots(context.native_handle());
    Session<websocket::stream<beast::ssl_stream<beast::tcp_stream>>> session(io, request, context);
    session.start();
    io.run();
    return session.result();
  }
  Session<websocket::stream<beast::tcp_stream>> session(io, request);
  session.start();
  io.run();
  return session.result();
}

}  // namespace

std::shared_ptr<ClockSkew> ClockSkew::process_wide() {
  static const auto skew = std::make_shared<ClockSkew>();
  return skew;
}

EdgeTtsClient::EdgeTtsClient(EdgeTtsOptions options) : _options(std::move(options)) {
  if (!_options.skew) _options.skew = ClockSkew::process_wide();
}

std::string EdgeTtsClient::synthesize(const std::string& text, const std::string& voice, const std::string& rate) {
  // The service answers an empty request with no audio; say so plainly instead of asking it.
  if (is_blank(text)) throw std::runtime_error("nothing to say: the phrase is empty");
  const auto url = parse_service_url(_options.service_url);
  if (!url) throw std::runtime_error("invalid online voice service address: " + _options.service_url);

  Request request;
  request.url = &*url;
  request.browser_version = _options.browser_version;
  request.timings = _options.timings;
  const std::string timestamp = js_timestamp(static_cast<std::time_t>(unix_now()));
  request.config_frame = speech_config_frame(timestamp);
  request.ssml_frame = ssml_frame(random_hex(16, false), timestamp, build_ssml(voice, rate, text));

  for (int attempt = 0;; ++attempt) {
    const std::string separator = url->target.find('?') == std::string::npos ? "?" : "&";
    request.target = url->target + separator + "TrustedClientToken=" + std::string(TRUSTED_CLIENT_TOKEN) +
                     "&ConnectionId=" + random_hex(16, false) +
                     "&Sec-MS-GEC=" + sec_ms_gec(unix_now() + _options.skew->seconds()) +
                     "&Sec-MS-GEC-Version=" + sec_ms_gec_version(_options.browser_version);
    Attempt result = run_attempt(request);
    if (!result.forbidden) return std::move(result.audio);
    if (attempt > 0)
      throw std::runtime_error(
          "the online voice service refused the request again after correcting the clock (HTTP 403); "
          "the browser version may be outdated");
    if (!result.server_date)
      throw std::runtime_error(
          "the online voice service refused the request (HTTP 403) without a usable Date for the clock correction");
    // Our token is computed from our clock; the service judges it by its own.
    _options.skew->adjust(*result.server_date - (unix_now() + _options.skew->seconds()));
  }
}

void EdgeTtsClient::save_mp3(const std::string& text, const std::string& voice, const std::string& rate,
                             const std::filesystem::path& mp3_path) {
  const std::string audio = synthesize(text, voice, rate);
  std::ofstream out(mp3_path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + mp3_path.string());
  out.write(audio.data(), static_cast<std::streamsize>(audio.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + mp3_path.string());
}

}  // namespace vocarel::edge_tts
