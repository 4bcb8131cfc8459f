// The webcast WebSocket of one live room: opening it (plain only towards this machine, TLS
// otherwise), entering the room, heartbeats, acks, and reading pushed frames until it ends.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "base/net/url.h"
#include "platform/tiktok_live/canceller.h"
#include "platform/tiktok_live/webcast_codec.h"
#include "platform/websocket/websocket_connection.h"

namespace vocarel {

// The chat could not be opened; what() says why, in the streamer's language.
class WebcastSocketError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// TikTok answered the upgrade with a plain HTTP response (it does so with status 200 and
// handshake-status / handshake-msg headers when it rejects a client).
class HandshakeRefused : public WebcastSocketError {
 public:
  using WebcastSocketError::WebcastSocketError;
};

class WebcastSocket {
 public:
  struct Options {
    std::uint64_t room_id = 0;
    std::uint64_t enter_unique_id = 0;  // sent in the enter-room frame
    std::chrono::milliseconds heartbeat_interval{10000};
    std::chrono::milliseconds handshake_timeout{10000};  // resolve, TCP, TLS and the upgrade together
    std::chrono::milliseconds close_timeout{3000};
  };

  virtual ~WebcastSocket() = default;

  // Connects (TLS for wss://), upgrades and sends the enter-room frame. Throws
  // HandshakeRefused, WebcastSocketError or OperationCancelled.
  virtual boost::asio::awaitable<void> open(Url url, WebSocketHeaders headers, Canceller& canceller) = 0;
  // Reads and dispatches pushed frames until the connection ends, for whatever reason.
  virtual boost::asio::awaitable<void> run(WebcastDecoder& decoder) = 0;
  // Starts a normal close; the socket is dropped if the close takes longer than allowed.
  virtual void request_close() = 0;
};

std::shared_ptr<WebcastSocket> make_webcast_socket(const boost::asio::any_io_executor& executor,
                                                   WebcastSocket::Options options);

}  // namespace vocarel
