// The browser-source overlay server over Boost.Beast: one page and one event stream on
// 127.0.0.1, served from a thread of its own so the window never waits on a browser.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "core/page_speech.h"
#include "core/web_overlay.h"

namespace vocarel {

struct OverlayServerOptions {
  int keep_alive_ms = 15000;  // a comment line to every stream this often
  // A connection that has not sent its whole request head by then goes: a browser sends it
  // at once, so only a connection held open on purpose waits that long.
  int request_timeout_ms = 2000;
  int retry_ms = 1000;  // the browser's wait before it reconnects
  // Event streams have places of their own, which requests not yet answered never take; a
  // stream beyond them is answered 503.
  std::size_t max_streams = 16;
  // Connections still sending or being answered a request; a new one beyond this takes the
  // place of the oldest, so half-open connections cannot keep a browser out.
  std::size_t max_requests = 8;
  std::size_t max_queued_frames = 256;  // a page that reads no more is dropped past this
  std::size_t history_lines = 10;       // replayed to a page that (re)connects, as the overlay keeps
  // The phrases offered to the page and its reports of their end; none: the page has no speech.
  std::shared_ptr<PageSpeech> speech;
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
  void remove_lines(const ChatDeletion& deletion) override;

  struct State;

 private:
  OverlayServerOptions _options;
  std::shared_ptr<State> _state;  // the running server's, shared with its thread
};

// 128 bits from the system's random source, as 32 lower-case hexadecimal digits.
std::string new_web_overlay_token();

}  // namespace vocarel
