// What the application needs of a live chat source (TikTok or YouTube): start with an
// account name, stop, and the reading flags it tests at every event.
#pragma once

#include <atomic>
#include <string>

namespace vocarel {

class LiveSource {
 public:
  virtual ~LiveSource() = default;

  // Trims the name; empty stops the source; the same name while the worker still runs
  // does nothing; anything else stops the source and launches a new worker.
  virtual void start(const std::string& name) = 0;
  // Sets the stop flag, ends the current connection and always reports "parado".
  virtual void stop() = 0;
  // The name of the most recent start, as the worker received it; never cleared by a stop.
  virtual std::string current_name() const = 0;
  // The room the next start reads the channel from, when the streamer typed it or an earlier
  // lookup found it (Kick's chat room id); empty to look it up. Sources that find their room
  // by themselves ignore it.
  virtual void set_known_room(const std::string& /*room*/) {}

  // Written by the interface thread at any time, read by the worker at each event.
  // YouTube only delivers comments, so it reads read_comments alone.
  std::atomic<bool> read_comments{true};
  std::atomic<bool> read_follows{true};
  std::atomic<bool> read_gifts{true};
  // TikTok only: a viewer's likes are announced once they add up to this many.
  std::atomic<long long> likes_threshold{100};
};

}  // namespace vocarel
