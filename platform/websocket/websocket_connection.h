// The program's one WebSocket client connection, as C++20 coroutines on an Asio executor:
// resolve, TCP connect, TLS (server name, certificate and host-name checks), the upgrade
// with the caller's headers, text and binary messages, a close that cannot hang, and a
// cancel that may come from any thread. Deadlines are absolute: one deadline may cover
// several steps.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/system/error_code.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/net/url.h"

namespace boost::asio::ssl {
class context;
}

namespace vocarel {

using WebSocketHeaders = std::vector<std::pair<std::string, std::string>>;
using SteadyDeadline = std::chrono::steady_clock::time_point;
inline constexpr SteadyDeadline NO_DEADLINE = SteadyDeadline::max();

enum class WebSocketStage { resolve, connect, tls_setup, tls_handshake, upgrade, write, read, close };

enum class WebSocketFailure {
  broken,     // the network or the peer failed; code() says how
  timed_out,  // the step's deadline passed
  cancelled,  // cancel() was called
  declined,   // the server answered the upgrade with a plain HTTP response
  closed,     // the peer closed the WebSocket normally; close_reason() has its words
};

class WebSocketError : public std::runtime_error {
 public:
  WebSocketError(WebSocketStage stage, WebSocketFailure failure, boost::system::error_code code);

  WebSocketStage stage() const { return _stage; }
  WebSocketFailure failure() const { return _failure; }
  boost::system::error_code code() const { return _code; }
  bool refused_by_peer() const;  // the TCP connection was actively refused
  bool host_not_found() const;

 private:
  WebSocketStage _stage;
  WebSocketFailure _failure;
  boost::system::error_code _code;
};

// The server's answer to the upgrade, kept also when it declined.
struct WebSocketResponse {
  unsigned status = 0;
  WebSocketHeaders headers;  // names in lower case, in the order received

  std::string header(std::string_view name) const;  // the first value, or empty
};

struct WebSocketCloseReason {
  std::uint16_t code = 0;
  std::string reason;
};

struct WebSocketMessage {
  bool text = false;
  std::string_view data;  // valid until the next read
};

struct WebSocketOptions {
  std::size_t max_message_bytes = std::size_t{16} * 1024 * 1024;
  // The trusted roots to check the server against; nullptr is the process's shared
  // context. Tests give their own to trust a certificate they made.
  boost::asio::ssl::context* tls_context = nullptr;
};

// Operations run on the executor given at creation, which one thread drives (or a strand);
// at most one read and one write may be pending at a time, and close() may overlap a read.
class WebSocketConnection {
 public:
  virtual ~WebSocketConnection() = default;

  // TLS when the URL is wss:// or https://. Headers whose name or value holds a line break
  // are left out. Throws WebSocketError; a declined upgrade leaves its answer in response().
  virtual boost::asio::awaitable<void> open(Url url, WebSocketHeaders headers, SteadyDeadline deadline) = 0;
  virtual const WebSocketResponse& response() const = 0;

  // The next whole message. Throws WebSocketError (failure closed once the peer closed).
  virtual boost::asio::awaitable<WebSocketMessage> read(SteadyDeadline deadline = NO_DEADLINE) = 0;
  // data must stay valid until the write is done.
  virtual boost::asio::awaitable<void> write(std::string_view data, bool text,
                                             SteadyDeadline deadline = NO_DEADLINE) = 0;
  // A normal close; the socket is dropped when the peer has not answered by the deadline.
  // Never throws.
  virtual boost::asio::awaitable<void> close(SteadyDeadline deadline) = 0;
  virtual const WebSocketCloseReason& close_reason() const = 0;

  // Ends every pending and later operation with WebSocketFailure::cancelled. Any thread.
  virtual void cancel() = 0;
  // Closes the socket at once, ending pending operations; on the executor's thread only.
  virtual void drop() = 0;
};

std::shared_ptr<WebSocketConnection> make_websocket_connection(const boost::asio::any_io_executor& executor,
                                                               WebSocketOptions options = {});

}  // namespace vocarel
