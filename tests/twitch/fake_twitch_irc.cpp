/*
 * Runs a WebSocket server on one background thread, with a reading coroutine and a writing
 * coroutine for each connection. A line that is read is recorded, then answered by queueing text
 * on its session, and the writer sends that queue one message at a time. Sessions and their queues
 * belong to the io thread, so test calls that send or drop are posted there. Counters, received
 * lines and settings are shared with the test thread under a mutex, and a condition variable wakes
 * the waiting calls.
 */
#include "tests/twitch/fake_twitch_irc.h"

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

namespace vocarel::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// Both coroutines of a connection hold it by shared_ptr, so whichever ends first leaves it valid
// for the other.
struct Session {
  explicit Session(tcp::socket socket, asio::io_context& io) : ws(std::move(socket)), wake(io) {}
  websocket::stream<tcp::socket> ws;
  asio::steady_timer wake;
  std::deque<std::string> outgoing;
  std::string nick;
  std::string channel;
  bool joined = false;
  bool closed = false;

  // Call on the io thread. Cancelling the timer wakes an idle write_loop; during a write nobody is
  // waiting, and the loop finds the new entry when it looks at the queue again.
  void queue(std::string message) {
    outgoing.push_back(std::move(message));
    wake.cancel();
  }
};

}  // namespace

struct FakeTwitchIrc::Impl {
  asio::io_context io;
  // Port 0 lets the system choose a free one. The acceptor is bound and listening once
  // constructed, so port() works at once and a client may connect before the thread runs. It must
  // stay declared after io, which it is built from.
  tcp::acceptor acceptor{io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
  std::thread thread;
  std::list<std::shared_ptr<Session>> sessions;  // the io thread's only

  mutable std::mutex mutex;  // guards what the test thread reads and sets
  mutable std::condition_variable changed;
  std::vector<std::string> received;
  int connections = 0;
  int joined = 0;
  std::string missing_channel;
  bool silent = false;

  void note_received(const std::string& line) {
    std::lock_guard lock(mutex);
    received.push_back(line);
    changed.notify_all();
  }

  void answer(Session& session, const std::string& line) {
    bool quiet = false;
    std::string missing;
    {
      // The settings are copied so the lock is released before answering: the JOIN branch locks
      // the same non-recursive mutex again.
      std::lock_guard lock(mutex);
      quiet = silent;
      missing = missing_channel;
    }
    if (quiet) return;
    if (line.starts_with("CAP REQ :")) {
      // Drops the nine characters of "CAP REQ :" and acknowledges whatever list was asked for.
      session.queue(":tmi.twitch.tv CAP * ACK :" + line.substr(9));
    } else if (line.starts_with("NICK ")) {
      session.nick = line.substr(5);
      session.queue(":tmi.twitch.tv 001 " + session.nick + " :Welcome, GLHF!\r\n:tmi.twitch.tv 376 " +
                    session.nick + " :>");
    } else if (line.starts_with("JOIN #")) {
      session.channel = line.substr(6);
      if (session.channel == missing) {
        session.queue("@msg-id=msg_channel_suspended :tmi.twitch.tv NOTICE #" + session.channel +
                      " :This channel does not exist or has been suspended.");
        return;
      }
      const std::string& n = session.nick;
      // The replies share one message, so the client has to split them. They use the nick from an
      // earlier NICK; a JOIN sent first would be echoed with an empty one.
      session.queue(":" + n + "!" + n + "@" + n + ".tmi.twitch.tv JOIN #" + session.channel + "\r\n:" + n +
                    ".tmi.twitch.tv 353 " + n + " = #" + session.channel + " :" + n + "\r\n:" + n +
                    ".tmi.twitch.tv 366 " + n + " #" + session.channel + " :End of /NAMES list\r\n" +
                    "@emote-only=0;followers-only=-1;r9k=0;room-id=12345;slow=0;subs-only=0 :tmi.twitch.tv "
                    "ROOMSTATE #" +
                    session.channel);
      // Set before the count rises: once wait_joined returns, a line posted by the test finds this
      // session joined and queues behind the echo.
      session.joined = true;
      std::lock_guard lock(mutex);
      ++joined;
      changed.notify_all();
    } else if (line.starts_with("PING")) {
      // Without a colon, find gives npos, which plus one wraps to 0, so the whole line comes back
      // as the token.
      session.queue(":tmi.twitch.tv PONG tmi.twitch.tv :" + line.substr(line.find(':') + 1));
    }
  }

  asio::awaitable<void> write_loop(std::shared_ptr<Session> session) {
    while (!session->closed) {
      if (session->outgoing.empty()) {
        // A timer that does not expire serves as a signal. Nothing else runs on the io thread
        // between the empty check and the wait, so a wake cannot be missed.
        session->wake.expires_at(asio::steady_timer::time_point::max());
        beast::error_code ignored;
        co_await session->wake.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
        continue;
      }
      // Moved into the coroutine frame, because the buffer must live until the write completes.
      std::string message = std::move(session->outgoing.front());
      session->outgoing.pop_front();
      beast::error_code error;
      co_await session->ws.async_write(asio::buffer(message),
                                       asio::redirect_error(asio::use_awaitable, error));
      if (error) break;
    }
  }

  asio::awaitable<void> serve(tcp::socket socket) {
    auto session = std::make_shared<Session>(std::move(socket), io);
    beast::error_code error;
    co_await session->ws.async_accept(asio::redirect_error(asio::use_awaitable, error));
    if (error) co_return;
    session->ws.text(true);
    {
      std::lock_guard lock(mutex);
      ++connections;
      changed.notify_all();
    }
    sessions.push_back(session);
    // Writing has its own coroutine so that a test's lines go out while this one is suspended in a
    // read.
    asio::co_spawn(io, write_loop(session), asio::detached);
    beast::flat_buffer buffer;
    while (true) {
      buffer.clear();
      co_await session->ws.async_read(buffer, asio::redirect_error(asio::use_awaitable, error));
      if (error) break;
      const std::string message = beast::buffers_to_string(buffer.data());
      std::size_t start = 0;
      while (start < message.size()) {
        auto end = message.find('\n', start);
        if (end == std::string::npos) end = message.size();
        std::string line = message.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        start = end + 1;
        if (line.empty()) continue;
        // Recorded before answering, so wait_received also sees lines that a silent server leaves
        // unanswered.
        note_received(line);
        answer(*session, line);
      }
    }
    // Set before the cancel, so the woken writer sees it and leaves its loop.
    session->closed = true;
    session->wake.cancel();
    sessions.remove(session);
  }

  asio::awaitable<void> accept_loop() {
    while (true) {
      beast::error_code error;
      tcp::socket socket = co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, error));
      if (error) co_return;
      asio::co_spawn(io, serve(std::move(socket)), asio::detached);
    }
  }
};

FakeTwitchIrc::FakeTwitchIrc() : _impl(std::make_shared<Impl>()) {
  asio::co_spawn(_impl->io, _impl->accept_loop(), asio::detached);
  _impl->thread = std::thread([impl = _impl] { impl->io.run(); });
}

FakeTwitchIrc::~FakeTwitchIrc() {
  // The accept loop keeps run() busy, so the join would not return without the stop.
  _impl->io.stop();
  _impl->thread.join();
}

unsigned short FakeTwitchIrc::port() const { return _impl->acceptor.local_endpoint().port(); }
std::string FakeTwitchIrc::url() const { return "ws://127.0.0.1:" + std::to_string(port()) + "/"; }

void FakeTwitchIrc::set_missing_channel(const std::string& channel) {
  std::lock_guard lock(_impl->mutex);
  _impl->missing_channel = channel;
}

void FakeTwitchIrc::set_silent(bool silent) {
  std::lock_guard lock(_impl->mutex);
  _impl->silent = silent;
}

void FakeTwitchIrc::send_line(const std::string& line) { send_lines_in_one_message({line}); }

void FakeTwitchIrc::send_lines_in_one_message(const std::vector<std::string>& lines) {
  asio::post(_impl->io, [impl = _impl, lines] {
    for (const auto& session : impl->sessions) {
      // A client that has not joined yet is skipped; the line is not kept for it.
      if (!session->joined) continue;
      std::string message;
      for (const std::string& line : lines) {
        std::string text = line;
        // Replaces the first "#channel" of the line, which is the command's target when the test
        // puts it there; a later one in the text stays.
        const auto at = text.find("#channel");
        if (at != std::string::npos) text.replace(at, 8, "#" + session->channel);
        message += text + "\r\n";
      }
      session->queue(std::move(message));
    }
  });
}

void FakeTwitchIrc::drop_all() {
  asio::post(_impl->io, [impl = _impl] {
    for (const auto& session : impl->sessions) {
      beast::error_code ignored;
      // The pending read fails and serve then removes the session. That happens after this handler
      // returns, so the list does not change during the loop.
      beast::get_lowest_layer(session->ws).close(ignored);
    }
  });
}

std::vector<std::string> FakeTwitchIrc::received() const {
  std::lock_guard lock(_impl->mutex);
  return _impl->received;
}
int FakeTwitchIrc::connections() const {
  std::lock_guard lock(_impl->mutex);
  return _impl->connections;
}
int FakeTwitchIrc::joined_clients() const {
  std::lock_guard lock(_impl->mutex);
  return _impl->joined;
}

bool FakeTwitchIrc::wait_joined(int count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(_impl->mutex);
  // The count does not go down when a client leaves: after one reconnection, wait for 2.
  return _impl->changed.wait_for(lock, timeout, [&] { return _impl->joined >= count; });
}

bool FakeTwitchIrc::wait_received(const std::string& line, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(_impl->mutex);
  return _impl->changed.wait_for(lock, timeout, [&] {
    // Compares whole lines against the full history, so a line that arrived before the call
    // satisfies it at once.
    return std::find(_impl->received.begin(), _impl->received.end(), line) != _impl->received.end();
  });
}

}  // namespace vocarel::testing
