// A scripted stand-in for TikTok behind the live source: each connection attempt follows
// the next planned outcome, and the test pushes events into the connected attempt.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/live_client.h"

namespace vocarel {

struct FakeAttemptPlan {
  enum class Outcome { connect, offline, not_found, fail };
  Outcome outcome = Outcome::connect;
  std::string message;                            // for `fail`
  std::chrono::milliseconds delay{0};             // before the outcome (or the connect event)
  std::chrono::milliseconds disconnect_delay{0};  // how long a requested disconnect takes
};

class FakeLiveService {
 public:
  FakeLiveService();
  ~FakeLiveService();

  // Plans are used in order; once they run out every attempt follows the default.
  void plan(FakeAttemptPlan attempt);
  void set_default(FakeAttemptPlan attempt);
  // Called on the worker thread inside the factory, before the client exists.
  void on_create(std::function<void(const std::string& name)> hook);

  // Called on the worker thread when the source registers its handlers on a client.
  void on_handlers_set(std::function<void(const std::string& name)> hook);

  TikTokLiveClientFactory factory();

  // Runs `event` with the handlers of the connected attempt, on its loop. False when no
  // attempt is connected.
  bool emit(std::function<void(const LiveClientHandlers&)> event);
  // The connected attempt ends as if the stream closed.
  bool end_connection();

  bool wait_connected(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  bool wait_attempts(int count, std::chrono::milliseconds timeout = std::chrono::seconds(5));

  int attempts() const;  // clients created
  int connects() const;  // connect operations started
  int disconnect_requests() const;
  std::vector<std::string> names() const;  // names the clients were created for
  std::vector<std::chrono::steady_clock::time_point> attempt_times() const;

  struct Shared;

 private:
  std::shared_ptr<Shared> _shared;
};

}  // namespace vocarel
