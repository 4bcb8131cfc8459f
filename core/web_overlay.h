// What the window needs of the browser-source overlay: a page on 127.0.0.1 that streaming
// programs load, fed the same lines the native overlay shows. Widget-free, so the window's
// tests hand in a recording fake and the server itself is tested on its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/chat_deletion.h"
#include "core/record_kind.h"

namespace vocarel {

// One chat line as the page draws it: the platform tag in its colour, then the author and
// the text (a follow's text is the whole rest of the line, its author and the follow words
// in the interface language, and the page shows that text alone).
struct WebOverlayLine {
  std::string platform;  // the platform key of a source slot (core/source_slots.h)
  std::string tag;       // "[TikTok 1]", or empty for a platform without one
  std::string color;     // "#rrggbb" of the tag
  RecordKind kind = RecordKind::comment;
  std::string author;
  std::string text;
  // What a moderator's deletion names the line by (see ChatDeletion); empty when unknown.
  std::string message_id{};
  std::string sender{};
};

enum class WebOverlayStartError { none, port_in_use, other };

struct WebOverlayStart {
  int port = 0;  // the port listened on; 0 when the start failed
  WebOverlayStartError error = WebOverlayStartError::none;
  std::string detail;  // the system's words for a failure
};

class WebOverlayServer {
 public:
  virtual ~WebOverlayServer() = default;

  // Listens on 127.0.0.1:port (0: a free port the system picks) for pages that present
  // the token in their path. A running server is stopped first.
  virtual WebOverlayStart start(int port, const std::string& token) = 0;
  // Closes the listener and every page's connection; the pages reconnect by themselves
  // when a server comes back on the same port.
  virtual void stop() = 0;
  virtual bool running() const = 0;

  // Hand-overs from the interface thread; they queue the line and return at once.
  virtual void publish_line(const WebOverlayLine& line) = 0;
  virtual void publish_viewer_line(const std::string& viewer_line) = 0;
  // The lines of deleted chat leave the pages, and the lines kept for a page that reconnects.
  virtual void remove_lines(const ChatDeletion& deletion) = 0;
};

// 32 lower-case hexadecimal digits: the 128 random bits the settings keep.
bool is_web_overlay_token(std::string_view token);

// The stored port when it is a whole number from 1 to 65535; absent means "pick one".
std::optional<int> web_overlay_port(double stored_value);

// http://127.0.0.1:<port>/overlay/<token>
std::string web_overlay_url(int port, std::string_view token);

}  // namespace vocarel
