// When the browser overlay listens, on which port and under which token: it follows the
// switch and the port in Settings, keeps the token and the port it was once given (so the
// address in the streaming program stays valid from run to run), tries a port that another
// program holds again at an interval while the switch is on, and stops the server (which
// empties the pages) when the switch goes off. Qt-free: the window gives it a timer and shows
// what state() says.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/settings.h"
#include "core/web_overlay.h"

namespace vocarel {

class WebOverlayControl {
 public:
  struct Parts {
    WebOverlayServer* server = nullptr;  // none: the switch says the overlay is unavailable
    std::function<std::string()> make_token;
    // Runs one write to Settings; the window's version reports a failed save and goes on.
    std::function<void(const std::function<void()>& write)> write;
    // Calls task once, delay from now, on the same thread.
    std::function<void(std::chrono::milliseconds delay, std::function<void()> task)> schedule;
    std::function<void()> started;  // the server listens: pages may connect
    std::function<void()> changed;  // what state() gives is new
    std::chrono::milliseconds retry_delay{5000};
  };

  enum class Problem { none, unavailable, no_token, port_busy, failed };
  struct State {
    bool serving = false;
    std::string url;  // while serving
    Problem problem = Problem::none;
    int port = 0;           // the busy port
    std::string detail;     // the system's words for a failure
    bool retrying = false;  // a busy port is tried again while the switch is on
  };

  // Starts the server at once when the switch is stored on; settings must outlive this.
  WebOverlayControl(Settings& settings, Parts parts);
  ~WebOverlayControl();
  WebOverlayControl(const WebOverlayControl&) = delete;
  WebOverlayControl& operator=(const WebOverlayControl&) = delete;

  const State& state() const { return _state; }
  // The problem in the interface language; empty when there is none.
  std::string problem_text() const;
  // At close: the server stops whatever the switch says; nothing is tried again.
  void shut_down();

 private:
  void _apply();
  void _start();
  void _stop();
  void _retry_later();

  Settings& _settings;
  Parts _parts;
  State _state;
  int _serving_port = 0;
  bool _shut = false;
  std::uint64_t _attempt = 0;  // a retry of an older attempt does nothing
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
  Settings::ListenerId _listener;
};

}  // namespace vocarel
