/*
 * Plays scripted connection attempts in place of a real live client. The factory takes the next
 * plan from the queue and returns a client that waits out the plan's delay on the caller's loop,
 * then either fails or becomes the connected one. Test threads and the loop meet in Shared, under
 * one mutex; events from a test are posted to the loop, so handlers run there and not on the
 * test's thread. An attempt ends once, in finish, whether by its plan, by a requested disconnect
 * or by end_connection.
 */
#include "tests/tiktok/fake_live_service.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <condition_variable>

namespace vocarel {

namespace asio = boost::asio;

class ScriptedTikTokClient;

// Held by the service, by the factory's function and by each client, so a client still winding
// down can use it after the service object is gone. The mutex guards all the other fields. The
// condition variable is notified when attempts or connected change; the other counters have no
// wait built on them.
struct FakeLiveService::Shared {
  mutable std::mutex mutex;
  std::condition_variable changed;
  std::deque<FakeAttemptPlan> plans;
  FakeAttemptPlan fallback;
  std::function<void(const std::string&)> create_hook;
  std::function<void(const std::string&)> handlers_hook;
  int attempts = 0;
  int connects = 0;
  int disconnects = 0;
  std::vector<std::string> names;
  std::vector<std::chrono::steady_clock::time_point> times;
  // Set from the moment the planned connect comes through until finish clears it; null means emit
  // and end_connection have nobody to reach.
  std::shared_ptr<ScriptedTikTokClient> connected;
};

// One attempt's client; lives in this file only.
class ScriptedTikTokClient : public TikTokLiveClient,
                             public std::enable_shared_from_this<ScriptedTikTokClient> {
 public:
  ScriptedTikTokClient(std::shared_ptr<FakeLiveService::Shared> shared, FakeAttemptPlan plan,
                       std::string name)
      : _shared(std::move(shared)), _plan(std::move(plan)), _name(std::move(name)) {}

  // The hook is copied under the lock and called after it is released, because a hook that asks
  // the service for a count would otherwise lock the same mutex twice.
  void set_handlers(LiveClientHandlers handlers) override {
    _handlers = std::move(handlers);
    std::function<void(const std::string&)> hook;
    {
      std::lock_guard lock(_shared->mutex);
      hook = _shared->handlers_hook;
    }
    if (hook) hook(_name);
  }

  void async_connect(asio::io_context& loop, std::function<void(ConnectResult)> done) override {
    {
      std::lock_guard lock(_shared->mutex);
      ++_shared->connects;
    }
    _loop = &loop;
    _done = std::move(done);
    _running = true;
    _timer = std::make_unique<asio::steady_timer>(loop, _plan.delay);
    // The handler ignores the error code: when finish cancels the timer it still runs, and
    // _outcome returns at once because _finished is already set. The captured pointer keeps the
    // client alive until then.
    _timer->async_wait([self = shared_from_this()](const boost::system::error_code&) { self->_outcome(); });
  }

  void async_disconnect(std::function<void()> done) override {
    {
      std::lock_guard lock(_shared->mutex);
      ++_shared->disconnects;
    }
    // With nothing running there is no connection to wind down, so done is called directly, before
    // this method returns.
    if (!_running || _finished) {
      done();
      return;
    }
    // The timer is captured by its own handler, since nothing else owns it and destroying it would
    // cut the wait short. The connect operation is completed first, and then the disconnect is
    // reported.
    auto timer = std::make_shared<asio::steady_timer>(*_loop, _plan.disconnect_delay);
    timer->async_wait([self = shared_from_this(), timer, done](const boost::system::error_code&) {
      self->finish({});
      done();
    });
  }

  // Runs on the loop. A second call does nothing, so a disconnect that overlaps end_connection
  // cannot complete the connect operation twice.
  void finish(ConnectResult result) {
    if (_finished) return;
    _finished = true;
    {
      std::lock_guard lock(_shared->mutex);
      // Cleared before the callbacks run, so code reacting to the disconnect already finds emit
      // returning false. The lock is released first because those callbacks may use the service.
      // The comparison keeps an attempt from clearing another one that is connected.
      if (_shared->connected.get() == this) _shared->connected.reset();
      _shared->changed.notify_all();
    }
    _timer->cancel();
    if (result.failure == ConnectFailure::none && _handlers.on_disconnect) _handlers.on_disconnect();
    // Moved to a local, so the client no longer holds the callback, or whatever it captured, while
    // it runs.
    auto done = std::move(_done);
    done(std::move(result));
  }

  // Only while connected, under the service's lock, so the loop is known to be alive.
  void post_locked(std::function<void()> work) { asio::post(*_loop, std::move(work)); }

  bool finished() const { return _finished; }
  const LiveClientHandlers& handlers() const { return _handlers; }

 private:
  void _outcome() {
    if (_finished) return;
    switch (_plan.outcome) {
      case FakeAttemptPlan::Outcome::offline:
        finish({ConnectFailure::user_offline, {}});
        return;
      case FakeAttemptPlan::Outcome::not_found:
        finish({ConnectFailure::user_not_found, {}});
        return;
      case FakeAttemptPlan::Outcome::fail:
        finish({ConnectFailure::other, _plan.message});
        return;
      case FakeAttemptPlan::Outcome::connect:
        break;
    }
    {
      // Registered before on_connect is called, so a handler or a waiting test can emit straight
      // away. The client then stays in this state until something calls finish.
      std::lock_guard lock(_shared->mutex);
      _shared->connected = shared_from_this();
      _shared->changed.notify_all();
    }
    if (_handlers.on_connect) _handlers.on_connect({});
  }

  std::shared_ptr<FakeLiveService::Shared> _shared;
  FakeAttemptPlan _plan;
  std::string _name;
  LiveClientHandlers _handlers;
  asio::io_context* _loop = nullptr;
  std::function<void(ConnectResult)> _done;
  std::unique_ptr<asio::steady_timer> _timer;
  bool _running = false;
  bool _finished = false;
};

FakeLiveService::FakeLiveService() : _shared(std::make_shared<Shared>()) {}

FakeLiveService::~FakeLiveService() = default;

// Read when a client is created, not when it connects, so plans must be queued before the attempt
// they are meant for.
void FakeLiveService::plan(FakeAttemptPlan attempt) {
  std::lock_guard lock(_shared->mutex);
  _shared->plans.push_back(std::move(attempt));
}

void FakeLiveService::set_default(FakeAttemptPlan attempt) {
  std::lock_guard lock(_shared->mutex);
  _shared->fallback = std::move(attempt);
}

void FakeLiveService::on_create(std::function<void(const std::string&)> hook) {
  std::lock_guard lock(_shared->mutex);
  _shared->create_hook = std::move(hook);
}

void FakeLiveService::on_handlers_set(std::function<void(const std::string&)> hook) {
  std::lock_guard lock(_shared->mutex);
  _shared->handlers_hook = std::move(hook);
}

TikTokLiveClientFactory FakeLiveService::factory() {
  // The function captures the shared state and not the service, so it stays usable for as long as
  // the source keeps it. Names and times grow together: entry i of both belongs to attempt i.
  return [shared = _shared](const std::string& name) -> std::shared_ptr<TikTokLiveClient> {
    FakeAttemptPlan attempt;
    std::function<void(const std::string&)> hook;
    {
      std::lock_guard lock(shared->mutex);
      ++shared->attempts;
      shared->names.push_back(name);
      shared->times.push_back(std::chrono::steady_clock::now());
      if (shared->plans.empty()) {
        attempt = shared->fallback;
      } else {
        attempt = shared->plans.front();
        shared->plans.pop_front();
      }
      hook = shared->create_hook;
      shared->changed.notify_all();
    }
    // Called outside the lock but after the attempt is counted, so a hook that reads attempts()
    // sees this one included.
    if (hook) hook(name);
    return std::make_shared<ScriptedTikTokClient>(shared, attempt, name);
  };
}

bool FakeLiveService::emit(std::function<void(const LiveClientHandlers&)> event) {
  std::lock_guard lock(_shared->mutex);
  auto client = _shared->connected;
  if (!client) return false;
  // Posting under the lock relies on finish needing the same lock to clear connected. The event
  // may still reach the loop after the attempt has ended, hence the second look at finished()
  // there. True therefore means queued, not delivered.
  client->post_locked([client, event = std::move(event)] {
    if (!client->finished()) event(client->handlers());
  });
  return true;
}

bool FakeLiveService::end_connection() {
  std::lock_guard lock(_shared->mutex);
  auto client = _shared->connected;
  if (!client) return false;
  // No check is needed here, since finish ignores an attempt that is already over.
  client->post_locked([client] { client->finish({}); });
  return true;
}

bool FakeLiveService::wait_connected(std::chrono::milliseconds timeout) {
  std::unique_lock lock(_shared->mutex);
  // This looks at the present state, not at history: an attempt that connected and ended before
  // the call does not count.
  return _shared->changed.wait_for(lock, timeout, [&] { return _shared->connected != nullptr; });
}

bool FakeLiveService::wait_attempts(int count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(_shared->mutex);
  // The count covers all attempts since the service was made, so a test waiting for the next one
  // passes the earlier total plus one.
  return _shared->changed.wait_for(lock, timeout, [&] { return _shared->attempts >= count; });
}

int FakeLiveService::attempts() const {
  std::lock_guard lock(_shared->mutex);
  return _shared->attempts;
}

int FakeLiveService::connects() const {
  std::lock_guard lock(_shared->mutex);
  return _shared->connects;
}

int FakeLiveService::disconnect_requests() const {
  std::lock_guard lock(_shared->mutex);
  return _shared->disconnects;
}

std::vector<std::string> FakeLiveService::names() const {
  std::lock_guard lock(_shared->mutex);
  return _shared->names;
}

std::vector<std::chrono::steady_clock::time_point> FakeLiveService::attempt_times() const {
  std::lock_guard lock(_shared->mutex);
  return _shared->times;
}

}  // namespace vocarel
