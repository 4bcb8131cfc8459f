// TwitchSource reads the chat of one Twitch channel without an account: a background worker
// joins it through a chat connection, turns chat lines, cheers, subscriptions and raids into
// records, and connects again by itself after every end, at once when Twitch asks to.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "core/live_source.h"
#include "core/source_callbacks.h"
#include "core/twitch_chat.h"

namespace vocarel {

// Every wait of the worker. The defaults are the production values; tests pass scaled copies.
struct TwitchTimings {
  // Attempts in a row that never joined wait retry_first_wait doubling up to retry_max_wait;
  // a connection that joined starts the count again.
  std::chrono::milliseconds retry_first_wait{2000};
  std::chrono::milliseconds retry_max_wait{60000};
  std::chrono::milliseconds after_close_wait{1000};       // after a joined connection ended
  std::chrono::milliseconds no_such_channel_wait{60000};  // the channel may be made or reinstated
};

class TwitchSource : public LiveSource {
 public:
  // std::invalid_argument when factory is empty. Nothing starts until start().
  TwitchSource(SourceCallbacks callbacks, TwitchChatFactory factory, TwitchTimings timings = {});
  // Retires the worker without a report; once this returns no callback runs any more.
  ~TwitchSource() override;
  TwitchSource(const TwitchSource&) = delete;
  TwitchSource& operator=(const TwitchSource&) = delete;

  // name as typed or pasted (see twitch_channel_from_input); empty stops the source; a name
  // that is no channel stops it and reports "erro" saying why; the channel already read does
  // nothing.
  void start(const std::string& name) override;
  // Ends the current connection and reports "parado". Does not wait.
  void stop() override;
  // "#channel" of the most recent start, or the trimmed text when it named no channel.
  std::string current_name() const override;

  struct Shared;

 private:
  std::shared_ptr<Shared> _shared;
};

}  // namespace vocarel
