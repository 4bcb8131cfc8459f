// TikTokSource: watches the live of one TikTok account on a background worker, turns its
// events into messages and status reports, cuts silent connections and reconnects by itself.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "core/live_client.h"
#include "core/live_source.h"
#include "core/source_callbacks.h"

namespace vocarel {

// Seconds without any event after which a connection counts as dead.
constexpr int ZOMBIE_TIMEOUT = 90;

// Every wait of the source. The defaults are the production values; tests pass scaled copies.
struct TikTokSourceTimings {
  std::chrono::milliseconds offline_wait{15000};    // after "not live"
  std::chrono::milliseconds not_found_wait{15000};  // after "no such account"
  std::chrono::milliseconds error_wait{15000};      // after any other failure
  std::chrono::milliseconds ended_wait{5000};       // after a connection that ended
  std::chrono::milliseconds watchdog_interval{15000};
  std::chrono::duration<double> zombie_timeout{ZOMBIE_TIMEOUT};
  std::chrono::milliseconds stop_disconnect_limit{5000};
  // Attempts in a row that failed or whose connection ended before any event back off:
  // retry_first_wait doubling with each one, up to retry_max_wait, spread by up to a fifth
  // less, and never shorter than the outcome's own wait above. A connection that brought
  // events starts the count again; "not live" and "no such account" leave it as it is.
  std::chrono::milliseconds retry_first_wait{5000};
  std::chrono::milliseconds retry_max_wait{120000};
  // A number in [0, 1) that spreads each back-off wait; empty means a random one.
  std::function<double()> jitter;
  // Monotonic clock, in seconds, that silence is measured with; empty means std::chrono::steady_clock.
  std::function<double()> monotonic_seconds;
};

// The wait before the next attempt after `streak` unproductive attempts in a row (1 for the
// first), never shorter than `floor`; `jitter` in [0, 1) takes up to a fifth off.
std::chrono::milliseconds tiktok_retry_wait(const TikTokSourceTimings& timings,
                                            std::chrono::milliseconds floor, int streak, double jitter);

// The wait as the card's status detail names it: whole seconds, rounded up.
std::string next_try_text(std::chrono::milliseconds wait);

class TikTokSource : public LiveSource {
 public:
  static constexpr std::size_t SEEN_RECENT_CAPACITY = 100;

  // Every attempt gets a new client from client_factory; std::invalid_argument when it is empty.
  TikTokSource(SourceCallbacks callbacks, TikTokLiveClientFactory client_factory,
               TikTokSourceTimings timings = {});
  // Retires the worker (ending its connection within the stop limit) without reporting;
  // the worker may finish its current wait afterwards but calls no callback any more.
  ~TikTokSource() override;

  TikTokSource(const TikTokSource&) = delete;
  TikTokSource& operator=(const TikTokSource&) = delete;

  void start(const std::string& username) override;
  void set_username(const std::string& username);
  // May block the caller up to the stop limit (5 s) while a running connection closes.
  void stop() override;
  std::string current_name() const override;

  // Shared with the detached workers, which may outlive this object.
  struct State;

 private:
  std::shared_ptr<State> _state;
};

}  // namespace vocarel
