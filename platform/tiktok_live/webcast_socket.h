// The webcast WebSocket of one live room: opening it (plain only towards this machine, TLS
// otherwise), entering the room, heartbeats, acks, and reading pushed frames until it ends.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/tiktok_live/canceller.h"
#include "platform/net/url.h"
#include "platform/tiktok_live/webcast_codec.h"

namespace vocarel {

using WebHeaders = std::vector<std::pair<std::string, std::string>>;

// The request could not be made or answered; what() says why, in the streamer's language.
class WebError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Resolves a host with a deadline: the system resolver has no time-out of its own.
boost::asio::awaitable<boost::asio::ip::tcp::resolver::results_type> resolve_host(
    const Url& url, std::chrono::steady_clock::time_point deadline, Canceller& canceller);

// Throws OperationCancelled when the canceller fired, else WebError with a readable text.
[[noreturn]] void throw_transport_error(const boost::system::error_code& error, const Canceller& canceller);

// Header values must not smuggle line breaks into a request.
bool safe_header_value(std::string_view value);

// TikTok answered the upgrade with a plain HTTP response (it does so with status 200 and
// handshake-status / handshake-msg headers when it rejects a client).
class HandshakeRefused : public WebError {
 public:
  using WebError::WebError;
};

class WebcastSocket {
 public:
  struct Options {
    std::uint64_t room_id = 0;
    std::chrono::milliseconds heartbeat_interval{10000};
    std::chrono::milliseconds handshake_timeout{10000};
    std::chrono::milliseconds close_timeout{3000};
  };

  virtual ~WebcastSocket() = default;

  // Connects, upgrades and sends the enter-room frame. Throws HandshakeRefused, WebError
  // or OperationCancelled.
  virtual boost::asio::awaitable<void> open(Url url, WebHeaders headers, Canceller& canceller) = 0;
  // Reads and dispatches pushed frames until the connection ends, for whatever reason.
  virtual boost::asio::awaitable<void> run(WebcastDecoder& decoder) = 0;
  // Starts a normal close; the socket is dropped if the close takes longer than allowed.
  virtual void request_close() = 0;
};

std::shared_ptr<WebcastSocket> make_webcast_socket(const boost::asio::any_io_executor& executor, bool secure,
                                                   WebcastSocket::Options options);

}  // namespace vocarel
