// The browser-source overlay server over Boost.Beast: one page and one event stream on
// 127.0.0.1, served from a thread of its own so the window never waits on a browser.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "core/web_overlay.h"

namespace vocarel {

struct OverlayServerOptions {
  int keep_alive_ms = 15000;            // a comment line to every stream this often
  int request_timeout_ms = 10000;       // a connection that sends no whole request goes
  int retry_ms = 1000;                  // the browser's wait before it reconnects
  std::size_t max_connections = 16;     // the next one is closed as soon as it is accepted
  std::size_t max_queued_frames = 256;  // a page that reads no more is dropped past this
  std::size_t history_lines = 10;       // replayed to a page that (re)connects, as the overlay keeps
};

class OverlayServer : public WebOverlayServer {
 public:
  explicit OverlayServer(OverlayServerOptions options = {});
  ~OverlayServer() override;
  OverlayServer(const OverlayServer&) = delete;
  OverlayServer& operator=(const OverlayServer&) = delete;

  WebOverlayStart start(int port, const std::string& token) override;
  void stop() override;
  bool running() const override;
  void publish_line(const WebOverlayLine& line) override;
  void publish_viewer_line(const std::string& viewer_line) override;

  struct State;

 private:
  OverlayServerOptions _options;
  std::shared_ptr<State> _state;  // the running server's, shared with its thread
};

// 128 bits from the system's random source, as 32 lower-case hexadecimal digits.
std::string new_web_overlay_token();

}  // namespace vocarel
