/*
 * Runs one attempt at reading a Twitch channel's chat as a blocking call: run() drives a private
 * io_context until the session coroutine ends, then returns why it ended. The session opens the
 * WebSocket, sends the greeting, then reads messages, splits them into lines and hands what each
 * one means to the handlers. A second coroutine watches for silence beside it. The two share a
 * SessionState without a lock because both run on the thread inside run(), while the mutex covers
 * what cancel() touches.
 */
#include "platform/twitch_irc/twitch_irc_client.h"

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
#include <random>
#include <type_traits>
#include <utility>

#include "base/net/url.h"
#include "platform/twitch_irc/twitch_lines.h"
#include "platform/websocket/websocket_connection.h"

namespace vocarel {
namespace {

namespace net = boost::asio;
using Clock = std::chrono::steady_clock;

TwitchChatResult ended(TwitchChatEnd end, std::string detail = {}) {
  TwitchChatResult result;
  result.end = end;
  result.detail = std::move(detail);
  return result;
}

// The kind of failure is tested before the stage it happened in, so a timeout during the TLS
// handshake is reported as unreachable with "timed out", not as untrusted.
TwitchChatResult open_failure(const WebSocketError& error, const WebSocketResponse& response) {
  switch (error.failure()) {
    case WebSocketFailure::cancelled:
      return ended(TwitchChatEnd::cancelled);
    case WebSocketFailure::declined:
      return ended(TwitchChatEnd::declined, "HTTP " + std::to_string(response.status));
    case WebSocketFailure::timed_out:
      return ended(TwitchChatEnd::unreachable, "timed out");
    default:
      break;
  }
  if (error.refused_by_peer()) return ended(TwitchChatEnd::refused);
  if (error.stage() == WebSocketStage::tls_setup || error.stage() == WebSocketStage::tls_handshake)
    return ended(TwitchChatEnd::untrusted, error.code().message());
  return ended(TwitchChatEnd::unreachable, error.code().message());
}

class TwitchIrcConnection : public TwitchChatConnection,
                            public std::enable_shared_from_this<TwitchIrcConnection> {
 public:
  explicit TwitchIrcConnection(TwitchIrcOptions options) : _options(std::move(options)) {}

  // The handlers are called from inside io.run(), so on the thread that called run().
  TwitchChatResult run(const std::string& channel, const TwitchChatHandlers& handlers) override {
    const auto url = parse_websocket_url(_options.url.empty() ? TWITCH_IRC_URL : _options.url);
    if (!url || !transport_allowed(*url))
      return ended(TwitchChatEnd::unreachable, "not a usable address: " + _options.url);
    net::io_context io;
    TwitchChatResult result = ended(TwitchChatEnd::closed);
    net::co_spawn(io, _session(*url, channel, handlers),
                  [&](const std::exception_ptr& error, TwitchChatResult outcome) {
                    // An exception that leaves the session, such as one thrown by a handler,
                    // arrives here. The outcome is then a plain closed one, and whether the
                    // channel had been joined is not carried over.
                    result = error ? ended(TwitchChatEnd::closed, "unexpected failure") : std::move(outcome);
                    // The silence watch may also be asleep on its timer at this point, as finish()
                    // sets a flag but does not wake it; without the stop, io.run() would wait for
                    // that timer.
                    io.stop();  // a resolver answering late must not hold the attempt
                  });
    io.run();
    std::lock_guard lock(_mutex);
    _connection.reset();
    return result;
  }

  void cancel() override {
    std::lock_guard lock(_mutex);
    // The flag is not cleared again, so a cancel() that comes before the session has made its
    // connection still ends the attempt.
    _cancelled = true;
    if (_connection) _connection->cancel();
  }

 private:
  // The address and the channel are copied into the coroutine's frame. The handlers stay a
  // reference, which holds because run() does not return while the loop is running.
  net::awaitable<TwitchChatResult> _session(Url url, std::string channel,
                                            const TwitchChatHandlers& handlers) {
    WebSocketOptions ws_options;
    ws_options.tls_context = _options.tls_context;
    ws_options.max_message_bytes = std::size_t{1} << 20;  // Twitch lines are at most a few KB each
    auto connection = make_websocket_connection(co_await net::this_coro::executor, ws_options);
    {
      // Testing the flag and storing the pointer under one lock leaves no gap: an earlier cancel()
      // is seen in the flag, and a later one finds the connection to cancel.
      std::lock_guard lock(_mutex);
      if (_cancelled) co_return ended(TwitchChatEnd::cancelled);
      _connection = connection;
    }
    const TwitchIrcTimings& timings = _options.timings;
    try {
      co_await connection->open(url, {}, Clock::now() + timings.connect_timeout);
    } catch (const WebSocketError& error) {
      co_return open_failure(error, connection->response());
    }

    const std::string nick = anonymous_twitch_nick();
    const std::string greeting[] = {"CAP REQ :twitch.tv/tags twitch.tv/commands", "NICK " + nick,
                                    "JOIN #" + channel};
    try {
      // Each line gets a deadline of its own, counted from its own write. These writes are awaited
      // one by one, before anything can use the queue in SessionState.
      for (const std::string& line : greeting)
        co_await connection->write(line, /*text=*/true, Clock::now() + timings.connect_timeout);
    } catch (const WebSocketError& error) {
      co_return ended(
          error.failure() == WebSocketFailure::cancelled ? TwitchChatEnd::cancelled : TwitchChatEnd::closed,
          error.code().message());
    }

    auto state = std::make_shared<SessionState>(connection);
    // Must be set before anything calls send(), which spawns drain() on this executor.
    state->connection_executor = co_await net::this_coro::executor;
    net::co_spawn(co_await net::this_coro::executor, _watch_silence(state, timings), net::detached);
    TwitchChatResult result = ended(TwitchChatEnd::closed);
    // Fixed once, outside the loop, so other messages that arrive before the JOIN's echo do not
    // extend the wait.
    const auto join_deadline = Clock::now() + timings.join_wait;
    bool done = false;
    while (!done) {
      WebSocketMessage message;
      try {
        // The connector drops the socket at a read's deadline, so only the JOIN has one; the
        // silence after it is watched beside the read.
        message = co_await connection->read(result.joined ? NO_DEADLINE : join_deadline);
      } catch (const WebSocketError& error) {
        state->finish();
        // The order of these tests matters. When the watch drops the connection, the read fails
        // with an error that need not say why, so the silent flag is asked before the error's
        // kind. A timeout left after that belongs to the JOIN, since later reads have no deadline.
        if (error.failure() == WebSocketFailure::cancelled) {
          result.end = TwitchChatEnd::cancelled;
        } else if (state->silent) {
          result.end = TwitchChatEnd::silent;
        } else if (error.failure() == WebSocketFailure::timed_out) {
          result.end = TwitchChatEnd::no_join;
        } else {
          result.end = TwitchChatEnd::closed;
          result.detail = error.failure() == WebSocketFailure::closed ? connection->close_reason().reason
                                                                      : error.code().message();
        }
        co_return result;
      }
      // Whatever arrives counts as a sign of life, not just a PONG, which interpret_twitch_line
      // ignores.
      state->heard();
      for (const std::string_view raw : split_irc_lines(message.data)) {
        const auto parsed = parse_irc_line(raw);
        if (!parsed) continue;
        const TwitchLine line = interpret_twitch_line(*parsed, nick);
        if (const auto* event = std::get_if<TwitchChatEvent>(&line)) {
          // The handler runs in the read loop itself: until it returns, no further line is read
          // and no PONG is written.
          if (handlers.on_event) handlers.on_event(*event);
        } else if (const auto* moderation = std::get_if<TwitchModeration>(&line)) {
          if (handlers.on_moderation) handlers.on_moderation(*moderation);
        } else if (const auto* ping = std::get_if<IrcPing>(&line)) {
          // Queued instead of awaited, so reading goes on and the write cannot overlap a PING from
          // the silence watch.
          state->send("PONG :" + ping->token);
        } else if (std::holds_alternative<IrcJoined>(line)) {
          if (!result.joined && handlers.on_joined) handlers.on_joined();
          result.joined = true;
        } else if (std::holds_alternative<IrcReconnect>(line)) {
          result.end = TwitchChatEnd::reconnect;
          done = true;
          // This leaves the loop over the lines, and done ends the outer one. Lines after this one
          // in the same message are not looked at.
          break;
        } else if (std::holds_alternative<IrcNoSuchChannel>(line)) {
          result.end = TwitchChatEnd::no_such_channel;
          done = true;
          break;
        }
      }
    }
    // Set before closing, so that drain() starts no further write from the queue.
    state->finish();
    co_await connection->close(Clock::now() + std::chrono::seconds(2));
    co_return result;
  }

  // What the read loop and the silence watch share, on the session's one thread.
  struct SessionState : std::enable_shared_from_this<SessionState> {
    explicit SessionState(std::shared_ptr<WebSocketConnection> c) : connection(std::move(c)) {}
    std::shared_ptr<WebSocketConnection> connection;
    Clock::time_point last_heard = Clock::now();
    std::optional<Clock::time_point> ping_sent;
    bool silent = false;
    bool finished = false;
    std::deque<std::string> outgoing;  // one write at a time, in order
    bool writing = false;

    void heard() {
      last_heard = Clock::now();
      // With ping_sent empty, the watch does not drop the connection when it next wakes.
      ping_sent.reset();
    }
    void finish() { finished = true; }

    // Starts a drain() only when none is at work. A PING queued while a PONG is being written is
    // picked up by the same drain() on its next turn.
    void send(std::string line) {
      outgoing.push_back(std::move(line));
      if (writing) return;
      writing = true;
      net::co_spawn(connection_executor, drain(shared_from_this()), net::detached);
    }
    // Static, with the state passed by value, so the coroutine's frame keeps the state alive while
    // a write is pending.
    static net::awaitable<void> drain(std::shared_ptr<SessionState> self) {
      while (!self->outgoing.empty() && !self->finished) {
        const std::string line = std::move(self->outgoing.front());
        self->outgoing.pop_front();
        try {
          co_await self->connection->write(line, /*text=*/true, Clock::now() + std::chrono::seconds(10));
        } catch (const WebSocketError&) {
          break;  // the read fails too and tells why
        }
      }
      // Nothing suspends between finding the queue empty and this line, so send() cannot add a
      // line in between that no drain() would take.
      self->writing = false;
    }
    net::any_io_executor connection_executor;
  };

  // Twitch PINGs every few minutes: silence this long is asked with a PING of ours, and a
  // connection that does not answer either is dropped as silent.
  static net::awaitable<void> _watch_silence(std::shared_ptr<SessionState> state, TwitchIrcTimings timings) {
    net::steady_timer timer(co_await net::this_coro::executor);
    while (!state->finished) {
      const auto due = state->ping_sent ? *state->ping_sent + timings.pong_wait
                                        : state->last_heard + timings.silence_before_ping;
      timer.expires_at(due);
      boost::system::error_code ignored;
      co_await timer.async_wait(net::redirect_error(net::use_awaitable, ignored));
      if (state->finished || Clock::now() < due) continue;
      if (state->ping_sent) {
        // Set before drop(), so the read that fails because of it finds the reason.
        state->silent = true;
        state->connection->drop();
        co_return;
      }
      state->ping_sent = Clock::now();
      state->send("PING :tmi.twitch.tv");
    }
  }

  TwitchIrcOptions _options;
  std::mutex _mutex;  // guards _cancelled and _connection against cancel() from another thread
  bool _cancelled = false;
  std::shared_ptr<WebSocketConnection> _connection;
};

}  // namespace

std::string anonymous_twitch_nick() {
  // One generator per thread, so concurrent callers need no lock.
  thread_local std::mt19937 random{std::random_device{}()};
  // Both bounds are included, which gives exactly five digits with no leading zero: justinfan10000
  // to justinfan99999.
  std::uniform_int_distribution<int> digits(10000, 99999);
  return "justinfan" + std::to_string(digits(random));
}

// The factory keeps its own copy of the options and gives each connection another. The tls_context
// in them is a bare pointer, so a context given there must outlive the connections.
TwitchChatFactory make_twitch_irc_factory(TwitchIrcOptions options) {
  return [options = std::move(options)]() -> std::shared_ptr<TwitchChatConnection> {
    return std::make_shared<TwitchIrcConnection>(options);
  };
}

}  // namespace vocarel
