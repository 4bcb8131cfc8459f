// The webcast WebSocket of one live room: opening it (plain only towards this machine, TLS
// otherwise), entering the room, heartbeats, acks, and reading pushed frames until it ends.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/tiktok_live/canceller.h"
#include "platform/tiktok_live/http_fetch.h"
#include "platform/net/url.h"
#include "platform/tiktok_live/webcast_codec.h"

namespace vocarel {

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
