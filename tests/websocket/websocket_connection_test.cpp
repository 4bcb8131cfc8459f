/*
 * Drives the client WebSocket connection against an in-process fake server and checks what it
 * reports on success, refusal, timeout and cancellation. The server runs its coroutines on one
 * background thread, while each test runs its client coroutine on a separate io_context in the
 * test's thread. What the server saw of the upgrade request crosses between the threads under a
 * mutex. Client failures arrive as WebSocketError values caught by failure_of; other exceptions
 * are carried out of the loop and rethrown so that the test fails.
 */
#include "platform/websocket/websocket_connection.h"

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "base/net/url.h"
#include "tests/faults/self_signed.h"

namespace vocarel {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A WebSocket server on 127.0.0.1, plain or TLS, on a thread of its own.
class FakeWebSocketServer {
 public:
  enum class Behaviour {
    echo,     // upgrades, then sends every message back as it came
    decline,  // answers the upgrade with HTTP 403 and a header of its own
    silent,   // accepts the TCP connection and never says a word
    deaf,     // upgrades, then never reads again (a close goes unanswered)
  };

  // The certificate is installed and the first accept queued before the thread starts, so run()
  // has work from the outset and does not return early. After that a single thread runs _io, so
  // the server coroutines never run at the same time as each other.
  explicit FakeWebSocketServer(Behaviour behaviour, bool tls = false) : _behaviour(behaviour), _tls(tls) {
    testing::use_self_signed_certificate(_tls_context.native_handle());
    asio::co_spawn(_io, _accept(), asio::detached);
    _thread = std::thread([this] { _io.run(); });
  }
  ~FakeWebSocketServer() {
    // An accept stays pending on _io, so run() would not return by itself and join() would wait
    // forever without the stop. Coroutines still suspended at this point are freed when _io is
    // destroyed.
    _io.stop();
    _thread.join();
  }

  Url url() const {
    return *parse_url(std::string(_tls ? "wss" : "ws") +
                      "://127.0.0.1:" + std::to_string(_acceptor.local_endpoint().port()) + "/chat?room=1");
  }
  // The server's certificate, for a client context that trusts it.
  X509* certificate() { return SSL_CTX_get0_certificate(_tls_context.native_handle()); }

  // Returns a copy taken under the lock, since the server thread may be writing. Names are stored
  // in lower case, so look up "user-agent", not "User-Agent".
  std::map<std::string, std::string> request_headers() const {
    std::lock_guard lock(_mutex);
    return _request_headers;
  }
  std::string request_target() const {
    std::lock_guard lock(_mutex);
    return _request_target;
  }

 private:
  asio::awaitable<void> _accept() {
    while (true) {
      tcp::socket socket = co_await _acceptor.async_accept(asio::use_awaitable);
      // Each connection gets a coroutine of its own, so one that waits forever does not hold up
      // the next accept. With detached, an exception such as a failed TLS handshake ends just that
      // coroutine.
      asio::co_spawn(_io, _serve(std::move(socket)), asio::detached);
    }
  }

  asio::awaitable<void> _serve(tcp::socket socket) {
    if (_behaviour == Behaviour::silent) {
      // A timer that never expires keeps this frame, and with it the socket, alive. Returning
      // instead would close the connection, and the client would see a broken peer rather than a
      // quiet one.
      asio::steady_timer forever(_io, asio::steady_timer::time_point::max());
      boost::system::error_code ignored;
      co_await forever.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
      co_return;
    }
    if (_tls) {
      websocket::stream<beast::ssl_stream<beast::tcp_stream>> ws(std::move(socket), _tls_context);
      co_await ws.next_layer().async_handshake(ssl::stream_base::server, asio::use_awaitable);
      co_await _talk(ws);
    } else {
      websocket::stream<beast::tcp_stream> ws(std::move(socket));
      co_await _talk(ws);
    }
  }

  // Shared by the plain and TLS streams. The upgrade request is read here as ordinary HTTP from
  // the layer below the WebSocket, so that it can be recorded, and even declined, before the
  // stream is asked to accept it.
  template <class WebSocket>
  asio::awaitable<void> _talk(WebSocket& ws) {
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    co_await http::async_read(ws.next_layer(), buffer, request, asio::use_awaitable);
    {
      // The lock is held just for the copying, in a block without co_await. Recording comes before
      // any answer is sent, so once the client's open() has an answer the recorded request is
      // complete.
      std::lock_guard lock(_mutex);
      _request_target = std::string(request.target());
      for (const auto& field : request) {
        _request_headers[ascii_lower(std::string(field.name_string()))] = std::string(field.value());
      }
    }
    if (_behaviour == Behaviour::decline) {
      http::response<http::string_body> refusal{http::status::forbidden, 11};
      refusal.set("X-Refusal", "clock skew");
      refusal.body() = "no";
      // Sets Content-Length from the body, here 2, so the client can tell where the answer ends.
      refusal.prepare_payload();
      co_await http::async_write(ws.next_layer(), refusal, asio::use_awaitable);
      co_return;
    }
    // Must be set before async_accept, which builds the 101 response and passes it through this
    // decorator.
    ws.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& response) { response.set("X-Fake", "yes"); }));
    co_await ws.async_accept(request, asio::use_awaitable);
    if (_behaviour == Behaviour::deaf) {
      // Beast answers a close frame while a read is in progress. With no read running, the
      // client's close stays unanswered while TCP stays open.
      asio::steady_timer forever(_io, asio::steady_timer::time_point::max());
      boost::system::error_code ignored;
      co_await forever.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
      co_return;
    }
    while (true) {
      // async_read appends to the buffer. Without this, the echo of the second message would begin
      // with "hello" from the first.
      buffer.clear();
      boost::system::error_code error;
      co_await ws.async_read(buffer, asio::redirect_error(asio::use_awaitable, error));
      if (error) co_return;  // the client closed
      // Gives the echo the type of the message just read, so binary data does not go back as text.
      ws.text(ws.got_text());
      co_await ws.async_write(buffer.data(), asio::use_awaitable);
    }
  }

  const Behaviour _behaviour;
  const bool _tls;
  ssl::context _tls_context{ssl::context::tls_server};  // outlives the connections of _io
  // Declared before _acceptor, which is built on it, and after _tls_context: members are destroyed
  // in reverse order.
  asio::io_context _io;
  // Port 0 lets the system pick a free port. The acceptor is already listening once constructed,
  // so url() holds the real port and a client may connect before the first accept runs.
  tcp::acceptor _acceptor{_io, {asio::ip::make_address("127.0.0.1"), 0}};
  mutable std::mutex _mutex;
  std::map<std::string, std::string> _request_headers;
  std::string _request_target;
  std::thread _thread;
};

// Runs one client coroutine on a loop of its own until it ends. The executor is taken by
// value: the coroutine starts after the call that made it has returned.
void run_client(const std::function<asio::awaitable<void>(asio::any_io_executor)>& body) {
  asio::io_context io;
  std::exception_ptr failure;
  // The completion handler stores the exception instead of letting it be lost; it is rethrown once
  // the loop has run out of work. body is held by the caller throughout, which keeps the lambda's
  // captures valid while its coroutine is suspended.
  asio::co_spawn(io, body(io.get_executor()), [&](std::exception_ptr error) { failure = error; });
  io.run();
  if (failure) std::rethrow_exception(failure);
}

// The WebSocketError an operation ended with, if any.
template <class Operation>
asio::awaitable<std::optional<WebSocketError>> failure_of(Operation operation) {
  // operation was taken by value, so the callable lives in this frame until its awaitable has
  // finished. Exceptions of other types pass through to the caller.
  try {
    co_await operation();
  } catch (const WebSocketError& error) {
    co_return error;
  }
  co_return std::nullopt;
}

// If the third value were written out as it stands, its line break would start a second header
// named Injected. The first test therefore looks for both names on the server's side.
const WebSocketHeaders HEADERS = {
    {"User-Agent", "vocarel-test"}, {"Cookie", "a=1"}, {"X-Bad", "x\r\nInjected: 1"}};

// A context that trusts exactly one certificate, as a client of a private service would.
ssl::context trusting(X509* certificate) {
  ssl::context context(ssl::context::tls_client);
  // The store takes a reference of its own to the certificate, so the server keeps its copy and
  // nothing needs freeing here.
  X509_STORE_add_cert(SSL_CTX_get_cert_store(context.native_handle()), certificate);
  context.set_verify_mode(ssl::verify_peer);
  return context;
}

TEST(WebSocketConnection, TalksTextAndBinaryOverPlainAndTrustedTls) {
  for (const bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "wss" : "ws");
    FakeWebSocketServer server(FakeWebSocketServer::Behaviour::echo, tls);
    // Declared outside the coroutine because the connection is given a pointer to it.
    ssl::context trusted = trusting(server.certificate());
    run_client([&](asio::any_io_executor executor) -> asio::awaitable<void> {
      auto connection = make_websocket_connection(executor, {.tls_context = &trusted});
      co_await connection->open(server.url(), HEADERS, Clock::now() + 5s);
      EXPECT_EQ(connection->response().status, 101u);
      EXPECT_EQ(connection->response().header("X-FAKE"), "yes");

      co_await connection->write("hello", /*text=*/true);
      WebSocketMessage echoed = co_await connection->read(Clock::now() + 5s);
      EXPECT_TRUE(echoed.text);
      EXPECT_EQ(echoed.data, "hello");
      // The explicit length matters: built from the literal alone, the string would stop at the
      // leading zero byte and be empty.
      const std::string binary("\x00\x01\xff", 3);
      co_await connection->write(binary, /*text=*/false);
      echoed = co_await connection->read(Clock::now() + 5s);
      EXPECT_FALSE(echoed.text);
      EXPECT_EQ(echoed.data, binary);

      const auto start = Clock::now();
      co_await connection->close(Clock::now() + 5s);
      // Well under the 5 s deadline, so a close that merely waited for its deadline would fail
      // here.
      EXPECT_LT(Clock::now() - start, 1s);  // the peer answered the close
      const auto after = co_await failure_of([&] { return connection->write("late", true); });
      EXPECT_TRUE(after.has_value());
    });
    const auto headers = server.request_headers();
    EXPECT_EQ(headers.at("user-agent"), "vocarel-test");
    EXPECT_EQ(headers.at("cookie"), "a=1");
    EXPECT_EQ(headers.count("x-bad"), 0u);  // a header with a line break is left out
    EXPECT_EQ(headers.count("injected"), 0u);
    EXPECT_EQ(headers.at("host"), server.url().authority());
    EXPECT_EQ(server.request_target(), "/chat?room=1");
  }
}

TEST(WebSocketConnection, AnUntrustedCertificateIsRefused) {
  FakeWebSocketServer server(FakeWebSocketServer::Behaviour::echo, /*tls=*/true);
  run_client([&](asio::any_io_executor executor) -> asio::awaitable<void> {
    auto connection = make_websocket_connection(executor);  // the process's trusted roots
    const auto error =
        co_await failure_of([&] { return connection->open(server.url(), HEADERS, Clock::now() + 5s); });
    EXPECT_TRUE(error);
    // gtest's ASSERT macros use a plain return, which a coroutine does not allow, so the early
    // exit is written out by hand.
    if (!error) co_return;
    EXPECT_EQ(error->stage(), WebSocketStage::tls_handshake);
    EXPECT_EQ(error->failure(), WebSocketFailure::broken);
    EXPECT_NE(error->code().message().find("certificate verify failed"), std::string::npos) << error->what();
  });
  EXPECT_TRUE(server.request_headers().empty());  // nothing was sent to it
}

TEST(WebSocketConnection, ADeclinedUpgradeKeepsTheServersAnswer) {
  FakeWebSocketServer server(FakeWebSocketServer::Behaviour::decline);
  run_client([&](asio::any_io_executor executor) -> asio::awaitable<void> {
    auto connection = make_websocket_connection(executor);
    const auto error =
        co_await failure_of([&] { return connection->open(server.url(), HEADERS, Clock::now() + 5s); });
    EXPECT_TRUE(error && error->failure() == WebSocketFailure::declined);
    // The response stays readable after open() has failed, which lets a caller see why the server
    // refused.
    EXPECT_EQ(connection->response().status, 403u);
    EXPECT_EQ(connection->response().header("x-refusal"), "clock skew");
  });
}

TEST(WebSocketConnection, DeadlinesBoundTheHandshakeTheReadAndTheClose) {
  {
    FakeWebSocketServer server(FakeWebSocketServer::Behaviour::silent);
    run_client([&](asio::any_io_executor executor) -> asio::awaitable<void> {
      auto connection = make_websocket_connection(executor);
      const auto start = Clock::now();
      // TCP connects and the request goes out, but no answer comes, so the deadline must strike in
      // the upgrade stage. The lower bound shows that the whole 300 ms was waited.
      const auto error =
          co_await failure_of([&] { return connection->open(server.url(), HEADERS, start + 300ms); });
      const auto elapsed = Clock::now() - start;
      EXPECT_TRUE(error && error->failure() == WebSocketFailure::timed_out);
      EXPECT_TRUE(error && error->stage() == WebSocketStage::upgrade);
      EXPECT_GE(elapsed, 300ms);
      EXPECT_LT(elapsed, 1s);
    });
  }
  // Once upgraded, a peer that stops reading: the read times out, and so does the close,
  // whose frame is never answered.
  for (const bool close_first : {false, true}) {
    FakeWebSocketServer server(FakeWebSocketServer::Behaviour::deaf);
    run_client([&](asio::any_io_executor executor) -> asio::awaitable<void> {
      auto connection = make_websocket_connection(executor);
      co_await connection->open(server.url(), HEADERS, Clock::now() + 5s);
      const auto start = Clock::now();
      if (close_first) {
        // Called without failure_of on purpose: an unanswered close must return normally at its
        // deadline, and a throw would reach run_client and fail the test.
        co_await connection->close(start + 300ms);
      } else {
        const auto error = co_await failure_of([&] { return connection->read(start + 300ms); });
        EXPECT_TRUE(error && error->failure() == WebSocketFailure::timed_out);
        EXPECT_TRUE(error && error->stage() == WebSocketStage::read);
      }
      const auto elapsed = Clock::now() - start;
      EXPECT_GE(elapsed, 300ms);
      EXPECT_LT(elapsed, 1s);
    });
  }
}

TEST(WebSocketConnection, ARefusedConnectionSaysSo) {
  Url url;
  {
    // Lives just long enough to obtain a port that was really in use; once the server is
    // destroyed, nothing listens there and the connect is refused.
    FakeWebSocketServer gone(FakeWebSocketServer::Behaviour::echo);
    url = gone.url();
  }
  run_client([&](asio::any_io_executor executor) -> asio::awaitable<void> {
    auto connection = make_websocket_connection(executor);
    const auto error = co_await failure_of([&] { return connection->open(url, HEADERS, Clock::now() + 5s); });
    EXPECT_TRUE(error && error->stage() == WebSocketStage::connect && error->refused_by_peer());
  });
}

// cancel() from another thread ends a stalled upgrade or a pending read within 100 ms.
TEST(WebSocketConnection, CancelFromAnotherThreadEndsTheWaitAtOnce) {
  for (const auto behaviour :
       {FakeWebSocketServer::Behaviour::silent, FakeWebSocketServer::Behaviour::deaf}) {
    FakeWebSocketServer server(behaviour);
    asio::io_context io;  // outlives the connection, whichever thread lets go of it last
    auto connection = make_websocket_connection(io.get_executor());
    std::atomic<Clock::rep> cancelled_at{0};
    std::optional<WebSocketError> error;
    Clock::time_point ended_at;
    std::mutex ready_mutex;
    std::condition_variable ready;
    bool waiting = false;
    // Copies connection, so this thread shares ownership while it calls cancel(); the rest is
    // captured by reference and must outlive the join below.
    std::thread canceller([&, connection] {
      std::unique_lock lock(ready_mutex);
      ready.wait(lock, [&] { return waiting; });
      lock.unlock();
      std::this_thread::sleep_for(100ms);  // let the wait begin
      // Taken before cancel(), so the measured time includes the call itself and ended_at cannot
      // come before it.
      cancelled_at = Clock::now().time_since_epoch().count();
      connection->cancel();
    });
    auto client = [&]() -> asio::awaitable<void> {
      // For the deaf server the upgrade is finished before waiting is set, so the 100 ms pause is
      // counted from the read and not from the handshake.
      if (behaviour == FakeWebSocketServer::Behaviour::deaf)
        co_await connection->open(server.url(), HEADERS, Clock::now() + 5s);
      {
        std::lock_guard lock(ready_mutex);
        waiting = true;
      }
      ready.notify_one();
      if (behaviour == FakeWebSocketServer::Behaviour::silent) {
        error =
            co_await failure_of([&] { return connection->open(server.url(), HEADERS, Clock::now() + 10s); });
      } else {
        // Has no deadline, so cancel() is what must end it. The silent case has 10 s, far longer
        // than the pause before the cancel.
        error = co_await failure_of([&] { return connection->read(); });
      }
      ended_at = Clock::now();
    };
    std::exception_ptr failure;
    asio::co_spawn(io, client(), [&](std::exception_ptr e) { failure = e; });
    io.run();
    // Joined before the rethrow and the ASSERT, since destroying a thread that is still joinable
    // terminates the process.
    canceller.join();
    if (failure) std::rethrow_exception(failure);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->failure(), WebSocketFailure::cancelled);
    const Clock::time_point cancel_time{Clock::duration{cancelled_at.load()}};
    EXPECT_LT(ended_at - cancel_time, 100ms);
  }
}

}  // namespace
}  // namespace vocarel
