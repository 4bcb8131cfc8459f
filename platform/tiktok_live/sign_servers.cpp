#include "platform/tiktok_live/sign_servers.h"

#include <algorithm>

#include "base/net/url.h"

namespace vocarel {
namespace {

using namespace std::chrono_literals;

// A server reached with a key of its own allows far more than the anonymous budget.
constexpr SignServerBudget KEYED_BUDGET{30, 600};

std::string host_of(const std::string& url) {
  const auto parsed = parse_url(url);
  return parsed ? parsed->authority() : url;
}

}  // namespace

SignServers::SignServers(std::vector<Server> servers, SignServerTimings timings,
                         std::function<Clock::time_point()> now)
    : _timings(timings), _clock(std::move(now)) {
  for (auto& server : servers) _servers.push_back(State{std::move(server), {}, 0, std::nullopt, 0s});
}

SignServers::Clock::time_point SignServers::_now() const { return _clock ? _clock() : Clock::now(); }

SignServers::Clock::time_point SignServers::_ready_at(State& state, Clock::time_point now) const {
  while (!state.recent_calls.empty() && now - state.recent_calls.front() >= 1h)
    state.recent_calls.pop_front();
  Clock::time_point ready = state.rests_until.value_or(now);
  const auto& calls = state.recent_calls;
  const auto per_minute = static_cast<std::size_t>(std::max(0, state.server.budget.per_minute));
  const auto per_hour = static_cast<std::size_t>(std::max(0, state.server.budget.per_hour));
  // The budget frees up when the call that fills it has aged out of its window.
  if (calls.size() >= per_hour && per_hour > 0) ready = std::max(ready, calls[calls.size() - per_hour] + 1h);
  if (calls.size() >= per_minute && per_minute > 0)
    ready = std::max(ready, calls[calls.size() - per_minute] + 1min);
  if (per_minute == 0 || per_hour == 0) ready = Clock::time_point::max();
  return ready;
}

std::optional<SignServers::Turn> SignServers::next(std::size_t from, Clock::duration* ready_in) {
  std::lock_guard lock(_mutex);
  const Clock::time_point now = _now();
  Clock::time_point soonest = Clock::time_point::max();
  for (std::size_t i = from; i < _servers.size(); ++i) {
    State& state = _servers[i];
    const Clock::time_point ready = _ready_at(state, now);
    if (ready <= now) {
      state.recent_calls.push_back(now);
      ++state.calls;
      return Turn{i, state.server.url, state.server.gets_key};
    }
    soonest = std::min(soonest, ready);
  }
  // Those before `from` were tried in this attempt already, but they count for the wait.
  for (std::size_t i = 0; i < std::min(from, _servers.size()); ++i)
    soonest = std::min(soonest, _ready_at(_servers[i], now));
  if (ready_in) *ready_in = soonest == Clock::time_point::max() ? Clock::duration::max() : soonest - now;
  return std::nullopt;
}

void SignServers::answered(std::size_t index) {
  std::lock_guard lock(_mutex);
  if (index >= _servers.size()) return;
  _servers[index].rests_until.reset();
  _servers[index].last_rest = 0s;
}

void SignServers::refused(std::size_t index) {
  std::lock_guard lock(_mutex);
  if (index >= _servers.size()) return;
  State& state = _servers[index];
  state.last_rest =
      state.last_rest == 0s ? _timings.first_rest : std::min(state.last_rest * 2, _timings.longest_rest);
  state.rests_until = _now() + state.last_rest;
}

std::string SignServers::describe(std::size_t index) const {
  std::lock_guard lock(_mutex);
  if (index >= _servers.size()) return {};
  const Server& server = _servers[index].server;
  return host_of(server.url) + ", " + std::to_string(server.budget.per_minute) + "/min, " +
         std::to_string(server.budget.per_hour) + "/h";
}

std::vector<int> SignServers::calls() const {
  std::lock_guard lock(_mutex);
  std::vector<int> out;
  for (const auto& state : _servers) out.push_back(state.calls);
  return out;
}

std::vector<SignServers::Server> sign_server_list(const std::vector<std::string>& urls, bool have_key) {
  std::vector<SignServers::Server> servers;
  const std::string key_host = urls.empty() ? std::string() : host_of(urls.front());
  for (const auto& url : urls) {
    SignServers::Server server;
    server.url = url;
    server.gets_key = have_key && host_of(url) == key_host;
    if (server.gets_key) server.budget = KEYED_BUDGET;
    servers.push_back(std::move(server));
  }
  return servers;
}

std::optional<std::string> RoomIdCache::find(const std::string& unique_name) const {
  std::lock_guard lock(_mutex);
  const auto it = _rooms.find(unique_name);
  if (it == _rooms.end()) return std::nullopt;
  return it->second;
}

void RoomIdCache::remember(const std::string& unique_name, const std::string& room_id) {
  std::lock_guard lock(_mutex);
  _rooms[unique_name] = room_id;
}

void RoomIdCache::forget(const std::string& unique_name) {
  std::lock_guard lock(_mutex);
  _rooms.erase(unique_name);
}

}  // namespace vocarel
