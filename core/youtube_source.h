// YouTubeSource watches the live chat of one YouTube channel, named by its handle, its
// address or its UC… id, or of one video: a background worker finds out on the public live
// page (or the video's watch page) whether a live runs now, opens the video's chat through a
// live-chat reader, polls it for comments, reads the viewer count from the watch page, and
// starts over by itself after every connection.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/chat_reader.h"
#include "core/http_client.h"
#include "core/live_source.h"
#include "core/source_callbacks.h"

namespace vocarel {

// Seconds after which a connected chat is closed and opened again.
inline constexpr int RECONNECT_INTERVAL = 180;

// Every wait and time-out of the worker. The defaults are the production values; tests
// pass a scaled copy so the same code runs in milliseconds.
struct YouTubeTimings {
  std::chrono::milliseconds no_live_wait{15000};      // after a live page without a video
  std::chrono::milliseconds chat_attempt_wait{5000};  // after each failed chat opening
  std::chrono::milliseconds no_chat_wait{5000};       // after the sixth failed opening
  std::chrono::milliseconds poll_wait{1500};          // after each pass of the poll loop
  std::chrono::milliseconds viewer_count_interval{30000};
  std::chrono::milliseconds reconnect_interval{RECONNECT_INTERVAL * 1000};
  std::chrono::milliseconds after_connection_wait{10000};  // after each connection ended
  long http_connect_timeout_ms = 10000;
  long http_stall_timeout_ms = 10000;
};

// Creates the HTTP client of one page read or of one chat opening.
using HttpClientFactory = std::function<std::shared_ptr<HttpClient>(const HttpOptions& options)>;

// What the source talks to; all three are needed.
struct YouTubeSourceDeps {
  HttpClientFactory http_factory;
  ChatReaderFactory chat_factory;
  std::string base_url;  // the YouTube website; a trailing "/" is ignored
  // Optional: the cookies every request of the source and its readers carries (the consent
  // cookie, see youtube_consent_cookies()).
  std::shared_ptr<CookieStore> cookies;
};

class YouTubeSource : public LiveSource {
 public:
  // Nothing starts until start(). Callbacks may be empty; on_viewer_count empty means
  // the watch page is never read. std::invalid_argument when a member of deps is empty.
  YouTubeSource(SourceCallbacks callbacks, YouTubeTimings timings, YouTubeSourceDeps deps);
  // Retires the worker without a report; a worker still finishing a wait or a request
  // calls no callback after this.
  ~YouTubeSource() override;
  YouTubeSource(const YouTubeSource&) = delete;
  YouTubeSource& operator=(const YouTubeSource&) = delete;

  // name as typed or pasted (see youtube_target_from_input): blanks around it are ignored,
  // "@" is put in front of a bare handle; empty stops the source; what is already watched
  // again does nothing.
  void start(const std::string& name) override;
  void set_handle(const std::string& handle);
  // Sets the stop flag, terminates the current reader and reports "parado". Does not wait.
  void stop() override;
  // What the most recent start watches, as the card names it ("@canal", "channel/UC…",
  // "watch?v=ID"), or the trimmed text when it named nothing to watch.
  std::string current_name() const override;

  // The video id of the live the typed name leads to when it is live now with a chat,
  // or absent (also on any failure).
  std::optional<std::string> _find_live_video_id(const std::string& name);
  // The viewer count of the video's watch page, or absent (also on any failure).
  std::optional<long long> _fetch_viewer_count(const std::string& video_id);

 private:
  struct Shared;
  // Everything a worker touches: workers are detached and may outlive this object.
  std::shared_ptr<Shared> _shared;
  // Set by the most recent start's worker when it ends; null before the first start.
  std::shared_ptr<std::atomic<bool>> _thread;
};

}  // namespace vocarel
