/*
 * Validates the stored token and port of the browser overlay and builds the page address from such
 * a pair.
 */
#include "core/web_overlay.h"

#include <algorithm>
#include <cmath>

namespace vocarel {

bool is_web_overlay_token(std::string_view token) {
  return token.size() == 32 && std::all_of(token.begin(), token.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

std::optional<int> web_overlay_port(double stored_value) {
  if (!std::isfinite(stored_value) || stored_value != std::floor(stored_value)) return std::nullopt;
  // The range is tested before the cast, because converting a double that int cannot hold is
  // undefined.
  if (stored_value < 1 || stored_value > 65535) return std::nullopt;
  return static_cast<int>(stored_value);
}

std::string web_overlay_url(int port, std::string_view token) {
  return "http://127.0.0.1:" + std::to_string(port) + "/overlay/" + std::string(token);
}

}  // namespace vocarel
