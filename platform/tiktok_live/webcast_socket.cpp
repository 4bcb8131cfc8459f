#include "platform/tiktok_live/webcast_socket.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <deque>
#include <string>

#include "core/i18n.h"

namespace vocarel {

namespace asio = boost::asio;

namespace {

// Header values TikTok sends back are shown to the streamer: keep them short and printable.
std::string printable(std::string_view text) {
  std::string out;
  for (char c : text.substr(0, 80)) {
    // Without the cast, where char is signed, a UTF-8 byte such as 0xC3 would be negative, compare
    // below 0x20 and be dropped.
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
  }
  return out;
}

[[noreturn]] void throw_open_error(const WebSocketError& error, const WebSocketResponse& response,
                                   const Canceller& canceller) {
  canceller.throw_if_cancelled();
  switch (error.failure()) {
    case WebSocketFailure::declined: {
      std::string reason = "HTTP " + std::to_string(response.status);
      const std::string status = printable(response.header("handshake-status"));
      const std::string message = printable(response.header("handshake-msg"));
      if (!status.empty()) reason += ", " + status;
      if (!message.empty()) reason += " " + message;
      throw HandshakeRefused(reason);
    }
    case WebSocketFailure::cancelled:
      throw OperationCancelled();
    case WebSocketFailure::timed_out:
      throw WebcastSocketError(t("net_timed_out"));
    case WebSocketFailure::broken:
    case WebSocketFailure::closed:
      break;
  }
  if (error.stage() == WebSocketStage::tls_setup) throw WebcastSocketError(t("net_tls_setup"));
  if (error.refused_by_peer()) throw WebcastSocketError(t("net_refused"));
  if (error.host_not_found()) throw WebcastSocketError(t("net_host_not_found"));
  throw WebcastSocketError(error.code().message());
}

// Must be owned by a shared_ptr, because open(), run() and request_close() call
// shared_from_this().
class Session final : public WebcastSocket, public std::enable_shared_from_this<Session> {
 public:
  Session(const asio::any_io_executor& executor, Options options)
      : _options(options),
        _connection(make_websocket_connection(executor)),
        _wake(executor),
        _heartbeat_timer(executor),
        _hard_close(executor) {}

  asio::awaitable<void> open(Url url, WebSocketHeaders headers, Canceller& canceller) override {
    auto self = shared_from_this();
    canceller.throw_if_cancelled();
    // The watch holds the connection and not the session, and it lasts until open() returns or
    // throws.
    auto scope = canceller.watch([connection = _connection] { connection->cancel(); });
    // One absolute time for the whole handshake, so a slow early stage leaves less for the later
    // ones.
    const auto deadline = std::chrono::steady_clock::now() + _options.handshake_timeout;
    try {
      co_await _connection->open(url, std::move(headers), deadline);
      const std::string enter = build_enter_room_frame(_options.room_id, _options.enter_unique_id);
      co_await _connection->write(enter, /*text=*/false);
    } catch (const WebSocketError& error) {
      throw_open_error(error, _connection->response(), canceller);
    }
  }

  asio::awaitable<void> run(WebcastDecoder& decoder) override {
    auto self = shared_from_this();
    auto executor = co_await asio::this_coro::executor;
    asio::co_spawn(executor, _writer(self), asio::detached);
    asio::co_spawn(executor, _heartbeats(self), asio::detached);

    while (true) {
      WebSocketMessage message;
      try {
        message = co_await _connection->read();
      } catch (const WebSocketError&) {
        break;  // closed by either side, or the stream broke: the connection ended
      }
      // Text messages are ignored; the decoder gets binary frames alone.
      if (message.text) continue;
      const FrameOutcome outcome = decoder.handle_frame(message.data);
      if (outcome.need_ack) _send(build_ack_frame(outcome.log_id, outcome.internal_ext));
      // The loop goes on reading after this: it ends when the close completes or the hard-close
      // timer drops the socket, and either makes read() throw.
      if (outcome.live_ended) request_close();
    }

    // Set before the timers are cancelled, so the writer and the heartbeats find it when they
    // wake, and end. Cancelling _hard_close gives its handler an error, so it does nothing.
    _finished = true;
    _wake.cancel();
    _heartbeat_timer.cancel();
    _hard_close.cancel();
    // A write still waiting on a dead peer would keep the loop alive: drop the socket.
    _connection->drop();
  }

  // Repeated calls, and calls after the end, do nothing. The close itself is left to the writer,
  // which is woken here; both it and the hard-close timer use the same deadline.
  void request_close() override {
    if (_close_requested || _finished) return;
    _close_requested = true;
    _close_deadline = std::chrono::steady_clock::now() + _options.close_timeout;
    _wake.cancel();
    // The writer may be stuck on a write to a dead peer and never reach the close.
    _hard_close.expires_at(_close_deadline);
    // A weak pointer, so the pending timer does not keep a finished session alive for the rest of
    // the timeout.
    std::weak_ptr<Session> weak = shared_from_this();
    _hard_close.async_wait([weak](const boost::system::error_code& error) {
      if (auto self = weak.lock(); self && !error) self->_connection->drop();
    });
  }

 private:
  // Queues a frame and wakes the writer. Once a close is asked for or the connection has ended,
  // frames are discarded.
  void _send(std::string frame) {
    if (_finished || _close_requested) return;
    _outbox.push_back(std::move(frame));
    _wake.cancel();
  }

  // The only writer after open(): one write at a time, and heartbeats, acks and the
  // closing frame would otherwise overlap. keep_alive lives in the coroutine frame and keeps
  // the session alive while the coroutine runs.
  asio::awaitable<void> _writer([[maybe_unused]] std::shared_ptr<Session> keep_alive) {
    boost::system::error_code error;
    while (!_finished) {
      // Checked before the queue: frames still waiting when a close is requested are not written,
      // which lets the close start as soon as the current write ends.
      if (_close_requested) {
        co_await _connection->close(_close_deadline);
        break;
      }
      if (!_outbox.empty()) {
        std::string frame = std::move(_outbox.front());
        _outbox.pop_front();
        try {
          co_await _connection->write(frame, /*text=*/false);
        } catch (const WebSocketError&) {
          break;
        }
        continue;
      }
      // The timer serves as a signal: it does not expire by itself, and cancel() ends the wait. A
      // cancel that finds nobody waiting loses nothing, as the flags and the queue are checked
      // again with no suspension before the next wait.
      _wake.expires_at(asio::steady_timer::time_point::max());
      co_await _wake.async_wait(asio::redirect_error(asio::use_awaitable, error));
    }
  }

  asio::awaitable<void> _heartbeats([[maybe_unused]] std::shared_ptr<Session> keep_alive) {
    boost::system::error_code error;
    std::uint64_t sequence = 0;
    while (!_finished && !_close_requested) {
      // The wait comes first, so with the default interval heartbeat 1 is queued about 10 s after
      // run() starts and heartbeat 2 about 10 s later.
      _heartbeat_timer.expires_after(_options.heartbeat_interval);
      co_await _heartbeat_timer.async_wait(asio::redirect_error(asio::use_awaitable, error));
      if (error || _finished) break;
      _send(build_heartbeat_frame(_options.room_id, ++sequence));
    }
  }

  Options _options;
  std::shared_ptr<WebSocketConnection> _connection;
  asio::steady_timer _wake;
  asio::steady_timer _heartbeat_timer;
  asio::steady_timer _hard_close;
  std::deque<std::string> _outbox;
  SteadyDeadline _close_deadline = NO_DEADLINE;
  bool _close_requested = false;
  bool _finished = false;
};

}  // namespace

std::shared_ptr<WebcastSocket> make_webcast_socket(const asio::any_io_executor& executor,
                                                   WebcastSocket::Options options) {
  return std::make_shared<Session>(executor, options);
}

}  // namespace vocarel
