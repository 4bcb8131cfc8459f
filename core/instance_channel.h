// What the one-launch-per-user rule needs of the channel between launches: a second launch
// asks the one already running for the same data folder to show its window. Which launch runs
// is decided by the lock (ui/single_instance); the channel only carries the request. The
// platform's channel is made by the program's composition (main.cpp).
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace vocarel {

// A listener for show requests; destroying it stops it and waits for its thread.
class ShowRequestListener {
 public:
  virtual ~ShowRequestListener() = default;
};

class InstanceChannel {
 public:
  virtual ~InstanceChannel() = default;

  // Listens for show requests; on_request runs on the listener's own thread, once per request,
  // and the request is answered once it returns. Null when the channel cannot be opened
  // (another process holds its name).
  virtual std::unique_ptr<ShowRequestListener> listen_for_show_requests(std::function<void()> on_request) = 0;

  // Asks the launch listening on the channel to show its window, trying again until `patience`
  // has passed (it may still be building its window); true once it answered.
  virtual bool send_show_request(std::chrono::milliseconds patience) = 0;
};

}  // namespace vocarel
