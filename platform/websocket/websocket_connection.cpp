/*
 * Runs a WebSocket client connection, plain or over TLS, as coroutines on one executor, and throws
 * failures as a WebSocketError that names the stage and the kind. open() resolves the host, picks
 * the plain or the TLS stream and takes it through connect, TLS handshake and upgrade; read(),
 * write() and close() then go to the stream that was picked. A deadline or a cancel ends a socket
 * step by closing the socket under it, and _fail() turns the resulting error into timed out or
 * cancelled.
 */
#include "platform/websocket/websocket_connection.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <optional>

#include "base/net/url.h"
#include "platform/websocket/tls_client_context.h"

namespace vocarel {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

using PlainSocket = websocket::stream<beast::tcp_stream>;
using TlsSocket = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

constexpr const char* stage_name(WebSocketStage stage) {
  switch (stage) {
    case WebSocketStage::resolve:
      return "resolving the host";
    case WebSocketStage::connect:
      return "connecting";
    case WebSocketStage::tls_setup:
      return "preparing TLS";
    case WebSocketStage::tls_handshake:
      return "the TLS handshake";
    case WebSocketStage::upgrade:
      return "the WebSocket upgrade";
    case WebSocketStage::write:
      return "writing";
    case WebSocketStage::read:
      return "reading";
    case WebSocketStage::close:
      return "closing";
  }
  return "?";
}

// The stage names are worded to fit all three sentences: "timed out resolving the host",
// "cancelled while connecting", "the TLS handshake failed: ...". Only a broken step shows the text
// of the error code.
std::string describe(WebSocketStage stage, WebSocketFailure failure, const error_code& code) {
  const std::string where = stage_name(stage);
  switch (failure) {
    case WebSocketFailure::timed_out:
      return "timed out " + where;
    case WebSocketFailure::cancelled:
      return "cancelled while " + where;
    case WebSocketFailure::declined:
      return "the server declined the WebSocket upgrade";
    case WebSocketFailure::closed:
      return "the server closed the WebSocket";
    case WebSocketFailure::broken:
      break;
  }
  return where + " failed: " + code.message();
}

// A CR or LF would end the header field early and let the rest of the text pass as further fields
// of the request.
bool safe_header_text(std::string_view text) {
  return std::none_of(text.begin(), text.end(),
                      [](char c) { return c == '\r' || c == '\n' || c == '\0' || c == 0x7F; });
}

std::string_view to_std(beast::string_view text) { return {text.data(), text.size()}; }

}  // namespace

WebSocketError::WebSocketError(WebSocketStage stage, WebSocketFailure failure, error_code code)
    : std::runtime_error(describe(stage, failure, code)), _stage(stage), _failure(failure), _code(code) {}

// Means a refused TCP connection, not a declined upgrade. When several addresses were tried, the
// code is that of the last attempt.
bool WebSocketError::refused_by_peer() const { return _code == asio::error::connection_refused; }

bool WebSocketError::host_not_found() const {
  return _code == asio::error::host_not_found || _code == asio::error::host_not_found_try_again;
}

// Works without regard to case because _open() stores the names in lower case. A repeated header
// gives its first value, and a missing one looks the same as an empty one.
std::string WebSocketResponse::header(std::string_view name) const {
  const std::string wanted = ascii_lower(name);
  for (const auto& [key, value] : headers) {
    if (key == wanted) return value;
  }
  return {};
}

namespace {

// Beast allows one read and one write to be pending together, but not two of the same kind, so
// callers must wait for one before starting the next.
class Connection final : public WebSocketConnection, public std::enable_shared_from_this<Connection> {
 public:
  Connection(asio::any_io_executor executor, WebSocketOptions options)
      : _executor(std::move(executor)), _options(options) {
    // The pointer is not owned and is first followed in open(), so a context given by the caller
    // must still exist then.
    if (_options.tls_context == nullptr) _options.tls_context = &shared_tls_client_context();
  }

  // The deadline is a point in time shared by all steps: if it is 10 s away and resolving takes 4
  // s, connect, TLS and upgrade have 6 s left between them. The self pointer keeps the object
  // alive while the coroutine is suspended, but only once the coroutine has started to run.
  asio::awaitable<void> open(Url url, WebSocketHeaders headers, SteadyDeadline deadline) override {
    auto self = shared_from_this();
    _throw_if_cancelled(WebSocketStage::resolve);
    const auto endpoints = co_await _resolve(url, deadline);
    if (url.secure()) {
      _tls.emplace(_executor, *_options.tls_context);
      co_await _open(*_tls, url, std::move(headers), endpoints, deadline);
    } else {
      _plain.emplace(_executor);
      co_await _open(*_plain, url, std::move(headers), endpoints, deadline);
    }
  }

  const WebSocketResponse& response() const override { return _response; }

  asio::awaitable<WebSocketMessage> read(SteadyDeadline deadline) override {
    auto self = shared_from_this();
    if (_tls) co_return co_await _read(*_tls, deadline);
    if (_plain) co_return co_await _read(*_plain, deadline);
    throw WebSocketError(WebSocketStage::read, WebSocketFailure::broken, asio::error::not_connected);
  }

  asio::awaitable<void> write(std::string_view data, bool text, SteadyDeadline deadline) override {
    auto self = shared_from_this();
    if (_tls) {
      co_await _write(*_tls, data, text, deadline);
    } else if (_plain) {
      co_await _write(*_plain, data, text, deadline);
    } else {
      throw WebSocketError(WebSocketStage::write, WebSocketFailure::broken, asio::error::not_connected);
    }
  }

  asio::awaitable<void> close(SteadyDeadline deadline) override {
    auto self = shared_from_this();
    if (_tls) {
      co_await _close(*_tls, deadline);
    } else if (_plain) {
      co_await _close(*_plain, deadline);
    }
  }

  const WebSocketCloseReason& close_reason() const override { return _close_reason; }

  // The flag is atomic and the socket work is posted, so this may be called from a thread other
  // than the executor's. The posted handler holds a weak pointer and does nothing if the
  // connection is gone by then. Nothing resets the flag, so later steps fail as cancelled too.
  void cancel() override {
    _cancel_requested = true;
    asio::post(_executor, [weak = weak_from_this()] {
      if (auto self = weak.lock()) {
        // Resolving has no socket to close yet, so its wait is woken through the timer.
        if (self->_resolve_wait) self->_resolve_wait->cancel();
        self->drop();
      }
    });
  }

  // Closes the TCP socket at once, with no close frame and no TLS shutdown; a pending operation
  // then completes with an error. Unlike cancel(), it acts directly on the socket, so it belongs
  // on the executor.
  void drop() override {
    error_code ignored;
    if (_tls) beast::get_lowest_layer(*_tls).socket().close(ignored);
    if (_plain) beast::get_lowest_layer(*_plain).socket().close(ignored);
  }

 private:
  // Drops the socket when a step's deadline passes; the step then fails as timed out.
  class StepDeadline {
   public:
    StepDeadline(Connection& owner, SteadyDeadline deadline) : _timer(owner._executor) {
      // Without a deadline no timer is armed, and expired() stays false.
      if (deadline == NO_DEADLINE) return;
      _timer.expires_at(deadline);
      _timer.async_wait([weak = owner.weak_from_this(), state = _state](const error_code& error) {
        // A timer that has already fired can have its handler queued when the step ends; cancel()
        // no longer stops it and error is empty. The finished flag then keeps it from closing the
        // socket under the next step.
        if (error || state->finished) return;
        state->expired = true;
        if (auto self = weak.lock()) self->drop();
      });
    }
    StepDeadline(const StepDeadline&) = delete;
    StepDeadline& operator=(const StepDeadline&) = delete;
    ~StepDeadline() {
      _state->finished = true;
      // cancel() reports a failure of the system's timer service by throwing; a destructor
      // has nowhere to send it, and a timer left armed only drops an already finished step.
      try {
        _timer.cancel();
      } catch (...) {
      }
    }
    bool expired() const { return _state->expired; }

   private:
    struct State {
      bool expired = false;
      bool finished = false;
    };
    // Shared with the timer's handler, which can run after this object is gone.
    std::shared_ptr<State> _state = std::make_shared<State>();
    asio::steady_timer _timer;
  };

  // Shared by the waiting coroutine and the resolver's handler, so an answer that comes after the
  // wait was given up still has somewhere to go. The timer serves as the wake-up signal: it
  // expires at the deadline and is cancelled by an answer or by cancel().
  struct PendingResolve {
    explicit PendingResolve(const asio::any_io_executor& executor) : wake(executor) {}
    asio::steady_timer wake;
    error_code error;
    tcp::resolver::results_type results;
    bool done = false;
  };

  // Cancel and deadline both show up as an ordinary socket error, so the flags are asked before
  // the error is taken at face value. Cancel is asked first and wins when both happened.
  [[noreturn]] void _fail(WebSocketStage stage, const error_code& error, const StepDeadline* deadline) const {
    if (_cancel_requested) throw WebSocketError(stage, WebSocketFailure::cancelled, error);
    if (deadline != nullptr && deadline->expired())
      throw WebSocketError(stage, WebSocketFailure::timed_out, error);
    throw WebSocketError(stage, WebSocketFailure::broken, error);
  }

  void _throw_if_cancelled(WebSocketStage stage) const {
    if (_cancel_requested)
      throw WebSocketError(stage, WebSocketFailure::cancelled, asio::error::operation_aborted);
  }

  // The system resolver has no time-out of its own and cannot be interrupted: the wait for
  // it ends at the deadline or on cancel, and a late answer is thrown away.
  asio::awaitable<tcp::resolver::results_type> _resolve(const Url& url, SteadyDeadline deadline) {
    auto pending = std::make_shared<PendingResolve>(_executor);
    auto resolver = std::make_shared<tcp::resolver>(_executor);
    pending->wake.expires_at(deadline);
    // The handler holds the resolver as well, which keeps it alive until the lookup has completed.
    resolver->async_resolve(
        url.host, url.port,
        [pending, resolver](const error_code& error, tcp::resolver::results_type results) {
          pending->error = error;
          pending->results = std::move(results);
          pending->done = true;
          pending->wake.cancel();
        });
    _resolve_wait = &pending->wake;
    error_code ignored;
    co_await pending->wake.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
    // Cleared before pending can be freed, so a later cancel() does not reach a dead timer.
    _resolve_wait = nullptr;
    // The timer's own error cannot tell an answer from a cancel, since both cancel it; done can.
    // An answer that arrives just as the deadline passes is still used.
    if (!pending->done) {
      resolver->cancel();
      _throw_if_cancelled(WebSocketStage::resolve);
      throw WebSocketError(WebSocketStage::resolve, WebSocketFailure::timed_out, asio::error::timed_out);
    }
    _throw_if_cancelled(WebSocketStage::resolve);
    if (pending->error)
      throw WebSocketError(WebSocketStage::resolve, WebSocketFailure::broken, pending->error);
    co_return std::move(pending->results);
  }

  template <class Socket>
  asio::awaitable<void> _open(Socket& ws, const Url& url, WebSocketHeaders headers,
                              const tcp::resolver::results_type& endpoints, SteadyDeadline deadline) {
    // One guard spans connect, TLS handshake and upgrade, and its destructor disarms it on success
    // and on a throw alike.
    StepDeadline step(*this, deadline);
    error_code error;
    auto& tcp_layer = beast::get_lowest_layer(ws);
    _throw_if_cancelled(WebSocketStage::connect);
    // clang-tidy 14 reads the coroutine's resumption as a loop back over the later move of
    // headers; nothing here touches them.
    // NOLINTNEXTLINE(bugprone-use-after-move)
    co_await tcp_layer.async_connect(endpoints, asio::redirect_error(asio::use_awaitable, error));
    if (error) _fail(WebSocketStage::connect, error, &step);

    if constexpr (std::is_same_v<Socket, TlsSocket>) {
      auto& tls = ws.next_layer();
      // Sends the host name in the handshake (SNI), so a server with several hosts on one address
      // can choose the matching certificate. It has to be set before the handshake starts.
      if (!SSL_set_tlsext_host_name(tls.native_handle(), url.host.c_str())) {
        throw WebSocketError(
            WebSocketStage::tls_setup, WebSocketFailure::broken,
            error_code(static_cast<int>(::ERR_get_error()), asio::error::get_ssl_category()));
      }
      tls.set_verify_mode(asio::ssl::verify_peer);
      // Checking the chain alone would accept a valid certificate issued for another host; this
      // also ties it to url.host. It is set per stream because the context is shared between
      // hosts.
      tls.set_verify_callback(asio::ssl::host_name_verification(url.host));
      _throw_if_cancelled(WebSocketStage::tls_handshake);
      co_await tls.async_handshake(asio::ssl::stream_base::client,
                                   asio::redirect_error(asio::use_awaitable, error));
      if (error) _fail(WebSocketStage::tls_handshake, error, &step);
    }

    // Every deadline is ours; Beast's own timers would only judge silence, which the
    // services define differently (TikTok answers no pings).
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = websocket::stream_base::none();
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws.set_option(timeouts);
    // Runs while async_handshake builds the request. A header with unsuitable text is left out
    // without an error, and set() replaces a field of the same name, so the last of two wins.
    ws.set_option(
        websocket::stream_base::decorator([headers = std::move(headers)](websocket::request_type& request) {
          for (const auto& [name, value] : headers) {
            if (safe_header_text(name) && safe_header_text(value)) request.set(name, value);
          }
        }));
    // A message above the limit makes the read fail as broken.
    ws.read_message_max(_options.max_message_bytes);

    websocket::response_type answer;
    _throw_if_cancelled(WebSocketStage::upgrade);
    co_await ws.async_handshake(answer, url.authority(), url.target,
                                asio::redirect_error(asio::use_awaitable, error));
    // Copied before the error is judged, so the server's status and headers can still be read
    // after a declined upgrade.
    _response.status = answer.result_int();
    _response.headers.clear();
    for (const auto& field : answer) {
      _response.headers.emplace_back(ascii_lower(to_std(field.name_string())),
                                     std::string(to_std(field.value())));
    }
    // An upgrade that was cancelled or ran out of time goes to _fail() instead, so it is not
    // reported as declined.
    if (error == websocket::error::upgrade_declined && !_cancel_requested && !step.expired()) {
      throw WebSocketError(WebSocketStage::upgrade, WebSocketFailure::declined, error);
    }
    if (error) _fail(WebSocketStage::upgrade, error, &step);
  }

  template <class Socket>
  asio::awaitable<WebSocketMessage> _read(Socket& ws, SteadyDeadline deadline) {
    _throw_if_cancelled(WebSocketStage::read);
    StepDeadline step(*this, deadline);
    // async_read appends to the buffer, so the previous message has to go first. Views into it end
    // here.
    _buffer.clear();
    error_code error;
    co_await ws.async_read(_buffer, asio::redirect_error(asio::use_awaitable, error));
    // The server's close is judged before _fail(), so it is reported as closed even if a cancel
    // came meanwhile. This is also where close_reason() gets its value.
    if (error == websocket::error::closed) {
      _close_reason.code = static_cast<std::uint16_t>(ws.reason().code);
      _close_reason.reason = std::string(ws.reason().reason.c_str());
      throw WebSocketError(WebSocketStage::read, WebSocketFailure::closed, error);
    }
    if (error) _fail(WebSocketStage::read, error, &step);
    const auto data = _buffer.cdata();
    co_return WebSocketMessage{ws.got_text(),
                               std::string_view(static_cast<const char*>(data.data()), data.size())};
  }

  template <class Socket>
  asio::awaitable<void> _write(Socket& ws, std::string_view data, bool text, SteadyDeadline deadline) {
    _throw_if_cancelled(WebSocketStage::write);
    StepDeadline step(*this, deadline);
    // Sets the type of the message about to be sent, text or binary; the setting lasts, so it is
    // renewed on each write.
    ws.text(text);
    error_code error;
    // The buffer only refers to the caller's bytes, which must stay valid until the write has
    // completed.
    co_await ws.async_write(asio::buffer(data.data(), data.size()),
                            asio::redirect_error(asio::use_awaitable, error));
    if (error) _fail(WebSocketStage::write, error, &step);
  }

  // Closing is best effort: it does nothing after a cancel or on a closed socket, and errors, a
  // passed deadline included, are not reported.
  template <class Socket>
  asio::awaitable<void> _close(Socket& ws, SteadyDeadline deadline) {
    if (_cancel_requested || !beast::get_lowest_layer(ws).socket().is_open()) co_return;
    StepDeadline step(*this, deadline);
    error_code ignored;
    co_await ws.async_close(websocket::close_code::normal,
                            asio::redirect_error(asio::use_awaitable, ignored));
  }

  asio::any_io_executor _executor;
  WebSocketOptions _options;
  // open() fills one of these two streams, and the other methods choose their path by which one
  // holds a value.
  std::optional<PlainSocket> _plain;
  std::optional<TlsSocket> _tls;
  beast::flat_buffer _buffer;
  WebSocketResponse _response;
  WebSocketCloseReason _close_reason;
  // Not owned; set only while _resolve() waits.
  asio::steady_timer* _resolve_wait = nullptr;
  std::atomic<bool> _cancel_requested{false};
};

}  // namespace

// The object must be owned by a shared_ptr, since its coroutines call shared_from_this(). No
// network work happens before open().
std::shared_ptr<WebSocketConnection> make_websocket_connection(const asio::any_io_executor& executor,
                                                               WebSocketOptions options) {
  return std::make_shared<Connection>(executor, options);
}

}  // namespace vocarel
