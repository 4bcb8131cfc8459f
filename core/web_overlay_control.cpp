#include "core/web_overlay_control.h"

#include <utility>

#include "core/i18n.h"

namespace vocarel {

WebOverlayControl::WebOverlayControl(Settings& settings, Parts parts)
    : _settings(settings), _parts(std::move(parts)) {
  _listener = _settings.on_change([this](std::string_view section, std::string_view name) {
    if (!section.empty() || _shut) return;
    if (name == setting::WEB_OVERLAY_ENABLED.name) {
      _apply();
    } else if (name == setting::WEB_OVERLAY_PORT.name) {
      // The port this control kept after the system picked one is the port it serves on.
      const std::optional<int> port = _settings.web_overlay_port();
      if (_state.serving && port == _serving_port) return;
      _apply();
    }
  });
  _apply();
}

WebOverlayControl::~WebOverlayControl() {
  *_alive = false;
  _settings.remove_listener(_listener);
}

std::string WebOverlayControl::problem_text() const {
  switch (_state.problem) {
    case Problem::none:
      return {};
    case Problem::unavailable:
      return t("web_overlay_failed", {{"text", "-"}});
    case Problem::no_token:
      return t("web_overlay_failed", {{"text", "no random source"}});
    case Problem::port_busy:
      return t("web_overlay_port_busy", {{"text", std::to_string(_state.port)}});
    case Problem::failed:
      break;
  }
  return t("web_overlay_failed", {{"text", _state.detail}});
}

void WebOverlayControl::shut_down() {
  _shut = true;
  ++_attempt;
  if (_parts.server && _parts.server->running()) _parts.server->stop();
  _state = {};
}

void WebOverlayControl::_apply() {
  ++_attempt;
  if (_settings.get(setting::WEB_OVERLAY_ENABLED)) {
    _start();
  } else {
    _stop();
  }
  if (_parts.changed) _parts.changed();
}

void WebOverlayControl::_stop() {
  if (_parts.server && _parts.server->running()) _parts.server->stop();
  _state = {};
  _serving_port = 0;
}

void WebOverlayControl::_start() {
  _state = {};
  if (!_parts.server) {
    _state.problem = Problem::unavailable;
    return;
  }
  // The token and the port are made once and kept, so the address given to the streaming
  // program stays valid from one run to the next.
  std::string token = _settings.get(setting::WEB_OVERLAY_TOKEN);
  if (!is_web_overlay_token(token)) {
    token = _parts.make_token ? _parts.make_token() : "";
    if (!is_web_overlay_token(token)) {
      _state.problem = Problem::no_token;
      return;
    }
    _parts.write([&] { _settings.set(setting::WEB_OVERLAY_TOKEN, token); });
  }
  // 0 until a port has been picked; a hand-edited value that is no port picks anew.
  const int kept_port = _settings.web_overlay_port().value_or(0);
  const WebOverlayStart started = _parts.server->start(kept_port, token);
  if (started.error != WebOverlayStartError::none) {
    _serving_port = 0;
    if (started.error == WebOverlayStartError::port_in_use && kept_port != 0) {
      // The page's address is not moved behind the streamer's back: the same port is tried
      // again until it is free, or the streamer picks another.
      _state.problem = Problem::port_busy;
      _state.port = kept_port;
      _retry_later();
    } else {
      _state.problem = Problem::failed;
      _state.detail = started.detail;
    }
    return;
  }
  _serving_port = started.port;
  _state.serving = true;
  _state.url = web_overlay_url(started.port, token);
  if (kept_port == 0) _parts.write([&] { _settings.set(setting::WEB_OVERLAY_PORT, started.port); });
  if (_parts.started) _parts.started();
}

void WebOverlayControl::_retry_later() {
  if (!_parts.schedule) return;
  _state.retrying = true;
  std::weak_ptr<bool> alive = _alive;
  _parts.schedule(_parts.retry_delay, [this, alive, attempt = _attempt] {
    if (alive.expired() || attempt != _attempt || _shut) return;
    _apply();
  });
}

}  // namespace vocarel
