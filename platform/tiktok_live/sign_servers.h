// The sign servers both TikTok accounts share: tried in order, each resting after it failed or
// turned us away (longer each time), and each within one budget of calls for the two accounts
// together, so that their retries never add up to more calls than the server allows. Also the
// room id found for each account, kept while its live goes on so that a reconnect needs no
// new lookup. Both are used from every account's worker at once.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vocarel {

struct SignServerBudget {
  int per_minute = 5;
  int per_hour = 30;
};

struct SignServerTimings {
  std::chrono::seconds first_rest{30};
  std::chrono::seconds longest_rest{600};
};

class SignServers {
 public:
  using Clock = std::chrono::steady_clock;

  struct Server {
    std::string url;
    bool gets_key = false;  // the API key is sent to it
    SignServerBudget budget;
  };

  // A server may be asked now: one call of its budget is spent.
  struct Turn {
    std::size_t index = 0;
    std::string url;
    bool gets_key = false;
  };

  explicit SignServers(std::vector<Server> servers, SignServerTimings timings = {},
                       std::function<Clock::time_point()> now = {});

  // The first server from `from` on, in order, that is neither resting nor out of budget.
  // Absent when there is none; then *ready_in (when given) says how soon one will be.
  std::optional<Turn> next(std::size_t from, Clock::duration* ready_in = nullptr);
  // It signed: its next failure rests it the shortest time.
  void answered(std::size_t index);
  // It failed or refused: it rests, twice as long as the last time, up to the ceiling.
  void refused(std::size_t index);

  std::size_t size() const { return _servers.size(); }
  // "host, 5/min, 30/h": a server and its budget, for the streamer.
  std::string describe(std::size_t index) const;
  // Calls spent on each server so far, in order.
  std::vector<int> calls() const;

 private:
  struct State {
    Server server;
    std::deque<Clock::time_point> recent_calls;  // the last hour's
    int calls = 0;
    std::optional<Clock::time_point> rests_until;
    std::chrono::seconds last_rest{0};
  };

  Clock::time_point _now() const;
  // When this server may be called again; now or earlier when it may be called at once.
  Clock::time_point _ready_at(State& state, Clock::time_point now) const;

  const SignServerTimings _timings;
  const std::function<Clock::time_point()> _clock;
  mutable std::mutex _mutex;
  std::vector<State> _servers;
};

// The sign servers of the settings: in the order given, the API key only to those on the
// first one's host (the key is that service's own), the budget of a keyed server larger.
std::vector<SignServers::Server> sign_server_list(const std::vector<std::string>& urls, bool have_key);

class RoomIdCache {
 public:
  std::optional<std::string> find(const std::string& unique_name) const;
  void remember(const std::string& unique_name, const std::string& room_id);
  void forget(const std::string& unique_name);

 private:
  mutable std::mutex _mutex;
  std::map<std::string, std::string> _rooms;
};

}  // namespace vocarel
