#include "platform/tiktok_live/webcast_socket.h"

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/tiktok_live/tls.h"

namespace vocarel {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t MAX_FRAME_BYTES = 16u * 1024 * 1024;

using PlainStream = beast::tcp_stream;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

// Header values TikTok sends back are shown to the streamer: keep them short and printable.
std::string printable(std::string_view text) {
  std::string out;
  for (char c : text.substr(0, 80)) {
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
  }
  return out;
}

std::string_view to_std(beast::string_view text) { return std::string_view(text.data(), text.size()); }

template <class NextLayer>
class Session final : public WebcastSocket, public std::enable_shared_from_this<Session<NextLayer>> {
 public:
  template <class... Args>
  Session(const asio::any_io_executor& executor, Options options, Args&&... args)
      : _options(options),
        _ws(std::forward<Args>(args)...),
        _wake(executor),
        _heartbeat_timer(executor),
        _hard_close(executor) {}

  asio::awaitable<void> open(Url url, WebHeaders headers, Canceller& canceller) override {
    auto self = this->shared_from_this();
    const auto deadline = std::chrono::steady_clock::now() + _options.handshake_timeout;
    auto endpoints = co_await resolve_host(url, deadline, canceller);
    auto scope = canceller.watch([self] { self->_drop(); });
    canceller.throw_if_cancelled();
    boost::system::error_code error;
    auto& tcp = beast::get_lowest_layer(_ws);
    tcp.expires_at(deadline);
    co_await tcp.async_connect(endpoints, asio::redirect_error(asio::use_awaitable, error));
    if (error) throw_transport_error(error, canceller);
    if constexpr (std::is_same_v<NextLayer, TlsStream>) {
      try {
        prepare_tls_stream(_ws.next_layer(), url.host);
      } catch (const std::exception&) {
        throw WebError("falha ao preparar a conexao segura");
      }
      co_await _ws.next_layer().async_handshake(asio::ssl::stream_base::client,
                                                asio::redirect_error(asio::use_awaitable, error));
      if (error) throw_transport_error(error, canceller);
    }
    tcp.expires_never();

    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = _options.handshake_timeout;
    // TikTok answers no WebSocket pings and may stay quiet for long; silence is judged above us.
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    _ws.set_option(timeouts);
    _ws.set_option(websocket::stream_base::decorator([headers](websocket::request_type& request) {
      for (const auto& [name, value] : headers) {
        if (safe_header_value(name) && safe_header_value(value)) request.set(name, value);
      }
    }));
    _ws.binary(true);
    _ws.read_message_max(MAX_FRAME_BYTES);

    websocket::response_type response;
    co_await _ws.async_handshake(response, url.authority(), url.target,
                                 asio::redirect_error(asio::use_awaitable, error));
    if (error == websocket::error::upgrade_declined) {
      canceller.throw_if_cancelled();
      std::string reason = "HTTP " + std::to_string(response.result_int());
      const std::string status = printable(to_std(response["handshake-status"]));
      const std::string message = printable(to_std(response["handshake-msg"]));
      if (!status.empty()) reason += ", " + status;
      if (!message.empty()) reason += " " + message;
      throw HandshakeRefused(reason);
    }
    if (error) throw_transport_error(error, canceller);

    const std::string enter = build_enter_room_frame(_options.room_id);
    co_await _ws.async_write(asio::buffer(enter), asio::redirect_error(asio::use_awaitable, error));
    if (error) throw_transport_error(error, canceller);
  }

  asio::awaitable<void> run(WebcastDecoder& decoder) override {
    auto self = this->shared_from_this();
    auto executor = co_await asio::this_coro::executor;
    asio::co_spawn(executor, _writer(self), asio::detached);
    asio::co_spawn(executor, _heartbeats(self), asio::detached);

    beast::flat_buffer buffer;
    boost::system::error_code error;
    while (true) {
      buffer.clear();
      co_await _ws.async_read(buffer, asio::redirect_error(asio::use_awaitable, error));
      if (error) break;  // closed by either side, or the stream broke: the connection ended
      if (!_ws.got_binary()) continue;
      const auto data = buffer.cdata();
      const FrameOutcome outcome =
          decoder.handle_frame(std::string_view(static_cast<const char*>(data.data()), data.size()));
      if (outcome.need_ack) _send(build_ack_frame(outcome.log_id, outcome.internal_ext));
      if (outcome.live_ended) request_close();
    }

    _finished = true;
    _wake.cancel();
    _heartbeat_timer.cancel();
    _hard_close.cancel();
    // A write still waiting on a dead peer would keep the loop alive: drop the socket.
    _drop();
  }

  void request_close() override {
    if (_close_requested || _finished) return;
    _close_requested = true;
    _wake.cancel();
    _hard_close.expires_after(_options.close_timeout);
    std::weak_ptr<Session> weak = this->shared_from_this();
    _hard_close.async_wait([weak](const boost::system::error_code& error) {
      if (auto self = weak.lock(); self && !error) self->_drop();
    });
  }

 private:
  void _send(std::string frame) {
    if (_finished || _close_requested) return;
    _outbox.push_back(std::move(frame));
    _wake.cancel();
  }

  void _drop() {
    boost::system::error_code ignored;
    beast::get_lowest_layer(_ws).socket().close(ignored);
  }

  // The only writer after open(): Beast allows one write at a time, and heartbeats, acks
  // and the closing frame would otherwise overlap. keep_alive lives in the coroutine frame and
  // holds the session until the loop ends.
  asio::awaitable<void> _writer([[maybe_unused]] std::shared_ptr<Session> keep_alive) {
    boost::system::error_code error;
    while (!_finished) {
      if (_close_requested) {
        co_await _ws.async_close(websocket::close_code::normal,
                                 asio::redirect_error(asio::use_awaitable, error));
        break;
      }
      if (!_outbox.empty()) {
        std::string frame = std::move(_outbox.front());
        _outbox.pop_front();
        co_await _ws.async_write(asio::buffer(frame), asio::redirect_error(asio::use_awaitable, error));
        if (error) break;
        continue;
      }
      _wake.expires_at(asio::steady_timer::time_point::max());
      co_await _wake.async_wait(asio::redirect_error(asio::use_awaitable, error));
    }
  }

  asio::awaitable<void> _heartbeats([[maybe_unused]] std::shared_ptr<Session> keep_alive) {
    boost::system::error_code error;
    std::uint64_t sequence = 0;
    while (!_finished && !_close_requested) {
      _heartbeat_timer.expires_after(_options.heartbeat_interval);
      co_await _heartbeat_timer.async_wait(asio::redirect_error(asio::use_awaitable, error));
      if (error || _finished) break;
      _send(build_heartbeat_frame(_options.room_id, ++sequence));
    }
  }

  Options _options;
  websocket::stream<NextLayer> _ws;
  asio::steady_timer _wake;
  asio::steady_timer _heartbeat_timer;
  asio::steady_timer _hard_close;
  std::deque<std::string> _outbox;
  bool _close_requested = false;
  bool _finished = false;
};

}  // namespace

std::shared_ptr<WebcastSocket> make_webcast_socket(const asio::any_io_executor& executor, bool secure,
                                                   WebcastSocket::Options options) {
  if (secure) {
    return std::make_shared<Session<TlsStream>>(executor, options, executor, tls_client_context());
  }
  return std::make_shared<Session<PlainStream>>(executor, options, executor);
}

void throw_transport_error(const boost::system::error_code& error, const Canceller& canceller) {
  canceller.throw_if_cancelled();
  if (error == beast::error::timeout || error == asio::error::timed_out) throw WebError("tempo esgotado");
  if (error == http::error::body_limit) throw WebError("resposta grande demais");
  if (error == asio::error::connection_refused) throw WebError("conexao recusada");
  if (error == asio::error::host_not_found || error == asio::error::host_not_found_try_again) {
    throw WebError("endereco nao encontrado; confira a internet");
  }
  throw WebError(error.message());
}

asio::awaitable<tcp::resolver::results_type> resolve_host(const Url& url, Clock::time_point deadline,
                                                          Canceller& canceller) {
  canceller.throw_if_cancelled();
  auto executor = co_await asio::this_coro::executor;
  auto resolver = std::make_shared<tcp::resolver>(executor);
  auto guard = std::make_shared<asio::steady_timer>(executor, deadline);
  guard->async_wait([resolver](const boost::system::error_code& error) {
    if (!error) resolver->cancel();
  });
  auto scope = canceller.watch([resolver] { resolver->cancel(); });
  boost::system::error_code error;
  auto results =
      co_await resolver->async_resolve(url.host, url.port, asio::redirect_error(asio::use_awaitable, error));
  guard->cancel();
  if (error == asio::error::operation_aborted && !canceller.cancelled()) throw WebError("tempo esgotado");
  if (error) throw_transport_error(error, canceller);
  co_return results;
}

bool safe_header_value(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u == '\r' || u == '\n' || u == 0 || u == 0x7F;
  });
}

}  // namespace vocarel
