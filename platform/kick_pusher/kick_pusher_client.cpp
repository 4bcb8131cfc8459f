/*
 * Runs one attempt at reading a chat room, from opening the socket to a KickChatResult that says
 * why it ended. run() blocks its thread on a private io_context, where _session reads frames and
 * calls the handlers while two helper coroutines write queued frames and watch for silence. The
 * three share a SessionState without a lock because one thread runs them all; only cancel() comes
 * from outside, through the mutex. Events reach the handlers only after the subscription is
 * confirmed.
 */
#include "platform/kick_pusher/kick_pusher_client.h"

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

#include "base/net/url.h"
#include "platform/kick_pusher/kick_frames.h"
#include "platform/websocket/websocket_connection.h"

namespace vocarel {
namespace {

namespace net = boost::asio;
using Clock = std::chrono::steady_clock;

KickChatResult ended(KickChatEnd end, std::string detail = {}) {
  KickChatResult result;
  result.end = end;
  result.detail = std::move(detail);
  return result;
}

// The order of the tests matters: a time-out during the TLS handshake is reported as unreachable
// by the switch, and only other failures at the TLS stages count as untrusted.
KickChatResult open_failure(const WebSocketError& error, const WebSocketResponse& response) {
  switch (error.failure()) {
    case WebSocketFailure::cancelled:
      return ended(KickChatEnd::cancelled);
    case WebSocketFailure::declined:
      return ended(KickChatEnd::declined, "HTTP " + std::to_string(response.status));
    case WebSocketFailure::timed_out:
      return ended(KickChatEnd::unreachable, "timed out");
    default:
      break;
  }
  if (error.refused_by_peer()) return ended(KickChatEnd::refused);
  if (error.stage() == WebSocketStage::tls_setup || error.stage() == WebSocketStage::tls_handshake)
    return ended(KickChatEnd::untrusted, error.code().message());
  return ended(KickChatEnd::unreachable, error.code().message());
}

// Pusher's codes, whether they come in an error frame or as the close frame's code.
KickChatEnd end_for(PusherError::Retry retry) {
  switch (retry) {
    case PusherError::Retry::never:
      return KickChatEnd::pusher_refused;
    case PusherError::Retry::now:
      return KickChatEnd::pusher_now;
    case PusherError::Retry::later:
      break;
  }
  return KickChatEnd::pusher_later;
}

std::optional<PusherError::Retry> retry_of_close_code(int code) {
  // A code outside Pusher's range, such as 1000 or 1006, says nothing about trying again, so the
  // caller reports a plain close. Within it 4001 gives never, 4150 later and 4201 now.
  if (code < 4000 || code >= 4300) return std::nullopt;
  if (code < 4100) return PusherError::Retry::never;
  if (code < 4200) return PusherError::Retry::later;
  return PusherError::Retry::now;
}

class KickPusherConnection : public KickChatConnection {
 public:
  explicit KickPusherConnection(KickPusherOptions options) : _options(std::move(options)) {}

  // Blocks until the session has ended, so the handlers are called on the thread that called
  // run(). A slow handler also holds up reading, writing and the silence watch.
  KickChatResult run(long long chatroom_id, const KickChatHandlers& handlers) override {
    const auto url = parse_websocket_url(_options.url.empty() ? KICK_PUSHER_URL : _options.url);
    if (!url || !transport_allowed(*url))
      return ended(KickChatEnd::unreachable, "not a usable address: " + _options.url);
    net::io_context io;
    KickChatResult result = ended(KickChatEnd::closed);
    // The session keeps a reference to handlers, and the completion lambda refers to locals; both
    // stay valid because io.run() below does not return before the session is over. Stopping io
    // also keeps the watch's timer, perhaps minutes away, from delaying the return.
    net::co_spawn(io, _session(*url, kick_chatroom_channel(chatroom_id), handlers),
                  [&](const std::exception_ptr& error, KickChatResult outcome) {
                    result = error ? ended(KickChatEnd::closed, "unexpected failure") : std::move(outcome);
                    io.stop();  // a resolver answering late must not hold the attempt
                  });
    io.run();
    // From here on a late cancel() finds no connection and only sets the flag.
    std::lock_guard lock(_mutex);
    _connection.reset();
    return result;
  }

  void cancel() override {
    std::lock_guard lock(_mutex);
    // The flag is never cleared, so a cancel() that comes before _session has stored its
    // connection still ends the attempt.
    _cancelled = true;
    if (_connection) _connection->cancel();
  }

 private:
  // What the read loop and the silence watch share, on the session's one thread.
  struct SessionState : std::enable_shared_from_this<SessionState> {
    explicit SessionState(std::shared_ptr<WebSocketConnection> c) : connection(std::move(c)) {}
    std::shared_ptr<WebSocketConnection> connection;
    net::any_io_executor executor;
    Clock::time_point last_heard = Clock::now();
    std::chrono::milliseconds activity{120000};
    // Set while a ping of ours is unanswered; anything heard clears it.
    std::optional<Clock::time_point> ping_sent;
    bool watching = false;  // the silence watch runs once the connection is established
    bool silent = false;
    bool finished = false;
    std::deque<std::string> outgoing;  // one write at a time, in order
    bool writing = false;

    // Any message counts, not just a pong, because each one shows that the server is still there.
    void heard() {
      last_heard = Clock::now();
      ping_sent.reset();
    }

    // Queues the frame and starts a drain only if none is running. A pong requested while the
    // subscription is still being written therefore waits its turn instead of starting a second,
    // overlapping write. The executor has to be set before the first call.
    void send(std::string frame) {
      outgoing.push_back(std::move(frame));
      if (writing) return;
      // Set here rather than in drain, so that a second send() before the coroutine has started
      // does not spawn another.
      writing = true;
      net::co_spawn(executor, drain(shared_from_this()), net::detached);
    }
    // Static and given a shared pointer, so the state outlives a write that is still waiting when
    // _session returns.
    static net::awaitable<void> drain(std::shared_ptr<SessionState> self) {
      while (!self->outgoing.empty() && !self->finished) {
        // Moved out of the queue into the coroutine's own frame, which keeps the bytes alive
        // during the write even if send() adds to the queue.
        const std::string frame = std::move(self->outgoing.front());
        self->outgoing.pop_front();
        try {
          co_await self->connection->write(frame, /*text=*/true, Clock::now() + std::chrono::seconds(10));
        } catch (const WebSocketError&) {
          break;  // the read fails too and tells why
        }
      }
      self->writing = false;
    }
  };

  // Pusher asks a client to ping after activity_timeout of silence and to give up when no
  // pong follows; Kick's server pings on its own too, which counts as heard.
  static net::awaitable<void> _watch_silence(std::shared_ptr<SessionState> state, KickPusherTimings timings) {
    net::steady_timer timer(co_await net::this_coro::executor);
    while (!state->finished) {
      // While a ping is unanswered the wait runs from that ping, otherwise from the last message.
      // With the default timings and nothing heard after second 0, the ping goes out at 120 s and
      // the connection is dropped at 150 s.
      const auto due =
          state->ping_sent ? *state->ping_sent + timings.pong_wait : state->last_heard + state->activity;
      timer.expires_at(due);
      boost::system::error_code ignored;
      co_await timer.async_wait(net::redirect_error(net::use_awaitable, ignored));
      if (state->finished || Clock::now() < due) continue;
      // Still set means that nothing at all arrived since the ping, since heard() would have
      // cleared it.
      if (state->ping_sent) {
        // Set before the drop, so that when the pending read fails _session can tell silence from
        // other failures.
        state->silent = true;
        state->connection->drop();
        co_return;
      }
      state->ping_sent = Clock::now();
      state->send(pusher_ping_frame());
    }
  }

  net::awaitable<KickChatResult> _session(Url url, std::string channel, const KickChatHandlers& handlers) {
    WebSocketOptions ws_options;
    ws_options.tls_context = _options.tls_context;
    ws_options.max_message_bytes = std::size_t{1} << 20;  // a chat event is a few KB at most
    auto connection = make_websocket_connection(co_await net::this_coro::executor, ws_options);
    {
      // Testing the flag and storing the connection under one lock leaves no gap: either this sees
      // _cancelled, or cancel() finds a connection to cancel.
      std::lock_guard lock(_mutex);
      if (_cancelled) co_return ended(KickChatEnd::cancelled);
      _connection = connection;
    }
    const KickPusherTimings& timings = _options.timings;
    try {
      co_await connection->open(url, {}, Clock::now() + timings.connect_timeout);
    } catch (const WebSocketError& error) {
      co_return open_failure(error, connection->response());
    }

    auto state = std::make_shared<SessionState>(connection);
    state->executor = co_await net::this_coro::executor;
    state->activity = timings.default_activity;
    KickChatResult result = ended(KickChatEnd::closed);
    // Fixed once before the loop, so other messages that arrive before the confirmation do not
    // extend the wait.
    const auto subscribe_deadline = Clock::now() + timings.subscribe_wait;
    bool done = false;
    while (!done) {
      WebSocketMessage message;
      try {
        // The connector drops the socket at a read's deadline, so only the subscription has
        // one; the silence after it is watched beside the read.
        message = co_await connection->read(result.subscribed ? NO_DEADLINE : subscribe_deadline);
      } catch (const WebSocketError& error) {
        // Tells the watch and the drain to stop, whichever way the read failed.
        state->finished = true;
        const auto& reason = connection->close_reason();
        const auto close_retry = error.failure() == WebSocketFailure::closed
                                     ? retry_of_close_code(reason.code)
                                     : std::optional<PusherError::Retry>();
        // The causes are tested from the most specific down. Cancelling and our own drop for
        // silence also surface as a failed read, so they come before anything read from the error
        // itself. A time-out can then only mean a missing confirmation, as later reads have no
        // deadline.
        if (error.failure() == WebSocketFailure::cancelled) {
          result.end = KickChatEnd::cancelled;
        } else if (state->silent) {
          result.end = KickChatEnd::silent;
        } else if (error.failure() == WebSocketFailure::timed_out) {
          result.end = KickChatEnd::not_subscribed;
        } else if (close_retry) {
          result.end = end_for(*close_retry);
          // The code leads the detail, for example "4201" alone or "4201 some reason" when the
          // server gave one.
          result.detail = std::to_string(reason.code) + (reason.reason.empty() ? "" : " " + reason.reason);
        } else {
          result.end = KickChatEnd::closed;
          result.detail =
              error.failure() == WebSocketFailure::closed ? reason.reason : error.code().message();
        }
        co_return result;
      }
      // Comes before parsing, so an unreadable message or one for another channel still counts as
      // a sign of life.
      state->heard();
      const auto frame = parse_pusher_frame(message.data);
      if (!frame) continue;
      // Only the room's own channel speaks for it; Pusher may carry others on one socket.
      if (!frame->channel.empty() && frame->channel != channel) continue;
      const KickLine line = interpret_kick_frame(*frame);
      if (const auto* event = std::get_if<KickChatEvent>(&line)) {
        if (result.subscribed && handlers.on_event) handlers.on_event(*event);
      } else if (const auto* deleted = std::get_if<KickMessageDeleted>(&line)) {
        if (result.subscribed && handlers.on_deleted) handlers.on_deleted(*deleted);
      } else if (const auto* connected = std::get_if<PusherConnected>(&line)) {
        // A server that names no time-out leaves the default in place; one that names 3600 s is
        // held to 600 s.
        if (connected->activity_timeout_s > 0)
          state->activity =
              std::chrono::seconds(std::clamp<long long>(connected->activity_timeout_s, 1, 600));
        // The subscription waits for this greeting and is not sent straight after the upgrade.
        state->send(pusher_subscribe_frame(channel));
        // A second greeting subscribes again but must not start a second watch on the same state.
        if (!state->watching) {
          state->watching = true;
          net::co_spawn(state->executor, _watch_silence(state, timings), net::detached);
        }
      } else if (std::holds_alternative<PusherSubscribed>(line)) {
        // Called once per attempt and before the first event, since the flag that lets events
        // through is set only afterwards. A repeated confirmation does nothing.
        if (!result.subscribed && handlers.on_subscribed) handlers.on_subscribed();
        result.subscribed = true;
      } else if (std::holds_alternative<PusherPing>(line)) {
        state->send(pusher_pong_frame());
      } else if (const auto* error = std::get_if<PusherError>(&line)) {
        // An error without a code (a bad frame of ours, say) leaves the connection open.
        if (error->code == 0) continue;
        // result.subscribed keeps its value, so the caller can tell an error after a working
        // subscription from one that prevented it.
        result.end = end_for(error->retry);
        result.detail = std::to_string(error->code) + (error->message.empty() ? "" : " " + error->message);
        done = true;
      }
    }
    // Set before closing, so the drain takes no further frames from the queue while the close is
    // under way.
    state->finished = true;
    co_await connection->close(Clock::now() + std::chrono::seconds(2));
    co_return result;
  }

  KickPusherOptions _options;
  std::mutex _mutex;  // guards _cancelled and _connection against cancel() from another thread
  bool _cancelled = false;
  std::shared_ptr<WebSocketConnection> _connection;
};

}  // namespace

KickChatFactory make_kick_pusher_factory(KickPusherOptions options) {
  // The factory keeps its own copy of the options and copies them into each connection. The TLS
  // context is copied only as a pointer, so it has to outlive the connections.
  return [options = std::move(options)]() -> std::shared_ptr<KickChatConnection> {
    return std::make_shared<KickPusherConnection>(options);
  };
}

}  // namespace vocarel
