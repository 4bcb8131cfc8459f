// KickSource reads the chat of one Kick channel, best effort: a background worker finds the
// channel's chat room (the one the streamer typed, or asked of Kick's site), subscribes to it
// through a chat connection, turns chat messages, subscriptions, gifts and hosts into records,
// and connects again by itself after every end.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/http_client.h"
#include "core/kick_chat.h"
#include "core/live_source.h"
#include "core/source_callbacks.h"

namespace vocarel {

// Every wait of the worker. The defaults are the production values; tests pass scaled copies.
struct KickTimings {
  // Attempts in a row that never subscribed wait retry_first_wait doubling up to
  // retry_max_wait; a connection that subscribed starts the count again.
  std::chrono::milliseconds retry_first_wait{2000};
  std::chrono::milliseconds retry_max_wait{60000};
  std::chrono::milliseconds after_close_wait{1000};  // after a subscribed connection ended
  std::chrono::milliseconds not_found_wait{60000};   // the channel may be made or renamed
  // Asking a bot check again soon only keeps it closed; the streamer can type the room meanwhile.
  std::chrono::milliseconds bot_check_wait{std::chrono::minutes(10)};
};

struct KickSourceParts {
  KickChatFactory chat;
  // One client per lookup, so a stop can cancel it.
  std::function<std::shared_ptr<HttpClient>()> http;
  std::string api_base_url;  // empty: Kick's site
};

class KickSource : public LiveSource {
 public:
  // std::invalid_argument when the chat factory is empty. Nothing starts until start().
  KickSource(SourceCallbacks callbacks, KickSourceParts parts, KickTimings timings = {});
  // Retires the worker without a report; once this returns no callback runs any more.
  ~KickSource() override;
  KickSource(const KickSource&) = delete;
  KickSource& operator=(const KickSource&) = delete;

  // name as typed or pasted (see kick_slug_from_input); empty stops the source; a name that is
  // no channel stops it and reports "erro" saying why; the channel and room already read do
  // nothing.
  void start(const std::string& name) override;
  // Ends the current connection and reports "parado". Does not wait.
  void stop() override;
  // The slug of the most recent start, or the trimmed text when it named no channel.
  std::string current_name() const override;
  // A chat room id as digits for the next start; empty looks it up; anything else is refused
  // there with "erro".
  void set_known_room(const std::string& room) override;

  struct Shared;

 private:
  std::shared_ptr<Shared> _shared;
};

}  // namespace vocarel
