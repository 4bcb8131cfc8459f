#include "core/tiktok_source.h"

#include <algorithm>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "core/i18n.h"
#include "core/like_tally.h"
#include "core/number_format.h"
#include "core/text_trim.h"

namespace vocarel {

namespace {

double steady_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Worded here, in the language of the moment, so that the log line, both overlays and the
// spoken phrase all say the one text the record carries.
std::string gift_text(const LiveGift& gift) {
  if (gift.repeat_count > 1)
    return t("event_gift_repeated", {{"count", format_count(gift.repeat_count)}, {"gift", gift.gift_name}});
  return t("event_gift", {{"gift", gift.gift_name}});
}

// A viewer as TikTok knows them: the user id, which stays when the nickname changes; the
// nickname when no id came.
std::string viewer_key(unsigned long long user_id, const std::string& nickname) {
  return user_id != 0 ? std::to_string(user_id) : "@" + nickname;
}

// A subscription TikTok tells twice (its own message, then a member message) within this
// many seconds is one subscription.
constexpr double SUBSCRIPTION_REPEAT_SECONDS = 60.0;
constexpr std::size_t SUBSCRIPTIONS_REMEMBERED = 200;

double random_jitter() {
  static thread_local std::mt19937 random{std::random_device{}()};
  return std::uniform_real_distribution<double>(0.0, 1.0)(random);
}

}  // namespace

std::chrono::milliseconds tiktok_retry_wait(const TikTokSourceTimings& timings,
                                            std::chrono::milliseconds floor, int streak, double jitter) {
  using std::chrono::milliseconds;
  milliseconds nominal = timings.retry_first_wait;
  for (int i = 1; i < streak && nominal < timings.retry_max_wait; ++i) nominal *= 2;
  nominal = std::min(nominal, timings.retry_max_wait);
  jitter = std::clamp(jitter, 0.0, 1.0);
  const auto spread =
      milliseconds(static_cast<long long>(static_cast<double>(nominal.count()) * (1.0 - 0.2 * jitter)));
  return std::max(spread, floor);
}

std::string next_try_text(std::chrono::milliseconds wait) {
  const long long seconds = (wait.count() + 999) / 1000;
  return t("retry_next_try", {{"text", std::to_string(seconds)}});
}

// The event loop of one connection attempt, with the bookkeeping that lets another thread
// schedule work on it only while it runs, and wait for that work with a time limit.
struct TikTokAttemptLoop : std::enable_shared_from_this<TikTokAttemptLoop> {
  enum class Phase { idle, running, closed };

  boost::asio::io_context io;
  std::mutex mutex;
  std::condition_variable changed;
  Phase phase = Phase::idle;

  void mark_running() {
    std::lock_guard lock(mutex);
    if (phase == Phase::idle) phase = Phase::running;
  }

  // After io.run() returned: nothing scheduled from now on would ever run, so waiters are
  // released and later requests are refused.
  void close() {
    std::lock_guard lock(mutex);
    phase = Phase::closed;
    changed.notify_all();
  }

  // Runs `action` on the loop when the loop is running, and waits until the action calls
  // its completion, the loop closes, or `limit` passes, whichever comes first.
  void run_and_wait(std::function<void(std::function<void()>)> action, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    if (phase != Phase::running) return;
    auto finished = std::make_shared<bool>(false);
    // Weak: a completion left unrun in the loop's queue must not keep the loop alive.
    std::weak_ptr<TikTokAttemptLoop> weak = shared_from_this();
    auto complete = [weak, finished] {
      auto self = weak.lock();
      if (!self) return;
      std::lock_guard done_lock(self->mutex);
      *finished = true;
      self->changed.notify_all();
    };
    boost::asio::post(io, [action = std::move(action), complete] {
      try {
        action(complete);
      } catch (...) {
        complete();
      }
    });
    changed.wait_for(lock, limit, [&] { return *finished || phase == Phase::closed; });
  }
};

// One launched worker: its own stop flag, its generation, and whether it has ended.
struct TikTokWorkerHandle {
  std::shared_ptr<std::atomic<bool>> stop_flag;
  unsigned long long generation = 0;
  std::atomic<bool> ended{false};
};

struct TikTokSource::State {
  State(SourceCallbacks callbacks, TikTokLiveClientFactory factory, TikTokSourceTimings timings_in)
      : on_message(std::move(callbacks.on_message)),
        on_status(std::move(callbacks.on_status)),
        on_viewer_count(std::move(callbacks.on_viewer_count)),
        on_top_viewers(std::move(callbacks.on_top_viewers)),
        on_gift_message(std::move(callbacks.on_gift)),
        on_record(std::move(callbacks.on_record)),
        client_factory(std::move(factory)),
        timings(std::move(timings_in)) {
    if (!timings.monotonic_seconds) timings.monotonic_seconds = steady_seconds;
    if (!timings.jitter) timings.jitter = random_jitter;
  }

  const MessageCallback on_message;
  const StatusCallback on_status;
  const ViewerCountCallback on_viewer_count;
  const TopViewersCallback on_top_viewers;
  const GiftCallback on_gift_message;
  const RecordCallback on_record;
  const TikTokLiveClientFactory client_factory;
  TikTokSourceTimings timings;

  // Guards the members below that the interface thread and the workers both touch.
  mutable std::mutex members_mutex;
  std::string _username;
  std::shared_ptr<TikTokWorkerHandle> _thread;
  std::shared_ptr<std::atomic<bool>> _stop_flag = std::make_shared<std::atomic<bool>>(false);
  // A client may own timers and sockets of its attempt's loop, so it must always go before
  // that loop: every pair below is declared loop first, which destroys the client first.
  std::shared_ptr<TikTokAttemptLoop> _loop;
  std::shared_ptr<TikTokLiveClient> _client;
  std::atomic<unsigned long long> _generation{0};
  std::atomic<double> _last_event_at{0.0};

  // Held while a callback runs and while a handler reads the reading flags or the
  // de-duplication memory: handlers of a retired attempt may run beside the next one, and
  // the owner may be destroyed while a worker is still alive. Recursive because a callback
  // may call stop() on its own thread.
  std::recursive_mutex callback_mutex;
  LiveSource* owner = nullptr;  // null once the TikTokSource is gone
  std::deque<std::pair<std::string, std::string>> _seen_recent;
  // Like its comment memory, these outlive attempts: a reconnect does not restart a count.
  LikeTally _likes;
  std::deque<std::pair<std::string, double>> _recent_subscriptions;  // viewer, when

  bool retired(const TikTokWorkerHandle& me) const {
    return me.stop_flag->load() || me.generation != _generation.load();
  }

  void _emit_status(SourceStatus status, const std::string& detail = {}) {
    std::lock_guard lock(callback_mutex);
    if (owner && on_status) on_status(status, detail);
  }

  void _emit_message(RecordKind kind, const std::string& author, const std::string& text) {
    std::lock_guard lock(callback_mutex);
    if (owner && on_message) on_message(kind, author, text);
  }

  // A record with the fields of its kind; a consumer without on_record gets author and text.
  void _emit_record(const MessageEvent& record) {
    std::lock_guard lock(callback_mutex);
    if (!owner) return;
    if (on_record) {
      on_record(record);
    } else if (on_message) {
      on_message(record.kind, record.author, record.text);
    }
  }

  void _touch_alive() { _last_event_at.store(timings.monotonic_seconds()); }

  // Sets the current stop flag and ends a running attempt; returns once it has wound down
  // or the stop limit has passed.
  void stop_current() {
    std::shared_ptr<TikTokAttemptLoop> loop;
    std::shared_ptr<TikTokLiveClient> client;
    {
      std::lock_guard lock(members_mutex);
      _stop_flag->store(true);
      client = std::exchange(_client, nullptr);
      loop = _loop;
    }
    if (!client || !loop) return;
    if (loop->io.get_executor().running_in_this_thread()) {
      // Called from one of our own callbacks: waiting here would wait for ourselves.
      try {
        client->async_disconnect([] {});
      } catch (...) {
      }
      return;
    }
    loop->run_and_wait([client](std::function<void()> done) { client->async_disconnect(std::move(done)); },
                       timings.stop_disconnect_limit);
  }

  template <class T>
  void _publish(const TikTokWorkerHandle& me, std::shared_ptr<T> State::*member,
                const std::shared_ptr<T>& value) {
    std::lock_guard lock(members_mutex);
    if (!retired(me)) this->*member = value;
  }

  // The usual wait is a plain sleep; what back-off adds to it ends early once the worker is
  // retired, or a stopped source would ignore a start with the same name for minutes.
  void _wait(const TikTokWorkerHandle& me, std::chrono::milliseconds usual,
             std::chrono::milliseconds wait) const {
    constexpr std::chrono::milliseconds SLICE{50};
    std::this_thread::sleep_for(std::min(usual, wait));
    for (auto left = wait - std::min(usual, wait); left.count() > 0 && !retired(me); left -= SLICE)
      std::this_thread::sleep_for(std::min(left, SLICE));
  }

  void _clear_attempt(const std::shared_ptr<TikTokLiveClient>& client,
                      const std::shared_ptr<TikTokAttemptLoop>& loop) {
    std::lock_guard lock(members_mutex);
    if (client && _client == client) _client.reset();
    if (_loop == loop) _loop.reset();
  }

  static void _run(const std::shared_ptr<State>& self, const std::shared_ptr<TikTokWorkerHandle>& me);
  ConnectResult _connect_with_watchdog(const std::shared_ptr<State>& self, const TikTokWorkerHandle& me,
                                       const std::shared_ptr<TikTokLiveClient>& client,
                                       const std::shared_ptr<TikTokAttemptLoop>& loop);
  void _zombie_watchdog(const std::shared_ptr<State>& self, boost::asio::steady_timer& timer,
                        const std::shared_ptr<TikTokLiveClient>& client,
                        const std::shared_ptr<bool>& finished);
  static void _wire_events(const std::shared_ptr<State>& self, TikTokLiveClient& client,
                           const std::string& username, const std::shared_ptr<std::atomic<bool>>& delivered);

  void on_comment(const LiveComment& comment);
  void on_gift(const LiveGift& gift);
  void on_follow(const LiveUserAction& follow);
  void on_share(const LiveUserAction& share);
  void on_room_viewers(const LiveRoomViewers& viewers);
  void on_like(const LiveLike& like);
  void on_question(const LiveQuestion& question);
  void on_subscription(const LiveSubscription& subscription);
};

void TikTokSource::State::_run(const std::shared_ptr<State>& self,
                               const std::shared_ptr<TikTokWorkerHandle>& me) {
  struct EndMark {
    TikTokWorkerHandle& worker;
    ~EndMark() { worker.ended.store(true); }
  } end_mark{*me};

  std::string username;
  {
    std::lock_guard lock(self->members_mutex);
    username = self->_username;
  }
  self->_emit_status(SourceStatus::waiting, username);

  // Attempts in a row that brought no event: each one lengthens the wait before the next.
  int streak = 0;
  const auto back_off = [&](std::chrono::milliseconds floor) {
    ++streak;
    return tiktok_retry_wait(self->timings, floor, streak, self->timings.jitter());
  };

  while (!self->retired(*me)) {
    auto loop = std::make_shared<TikTokAttemptLoop>();
    std::shared_ptr<TikTokLiveClient> client;
    auto delivered = std::make_shared<std::atomic<bool>>(false);
    ConnectResult result;
    try {
      client = self->client_factory(username);
      if (!client) throw std::runtime_error(t("tiktok_client_unavailable"));
      // A worker retired meanwhile must not publish over its successor's attempt; it still
      // runs its loop, whose first step sees that it was retired and ends the attempt.
      self->_publish(*me, &TikTokSource::State::_client, client);
      _wire_events(self, *client, username, delivered);
      self->_publish(*me, &TikTokSource::State::_loop, loop);
      result = self->_connect_with_watchdog(self, *me, client, loop);
    } catch (const std::exception& e) {
      result = {ConnectFailure::other, e.what()};
    } catch (...) {
      result = {ConnectFailure::other, t("tiktok_unknown_failure")};
    }
    loop->close();

    switch (result.failure) {
      case ConnectFailure::user_offline:
        if (self->retired(*me)) {
          self->_clear_attempt(client, loop);
          return;
        }
        self->_emit_status(SourceStatus::waiting, username);
        std::this_thread::sleep_for(self->timings.offline_wait);
        break;
      case ConnectFailure::user_not_found:
        self->_emit_status(SourceStatus::error, t("tiktok_user_not_found", {{"text", username}}));
        std::this_thread::sleep_for(self->timings.not_found_wait);
        break;
      case ConnectFailure::other: {
        if (self->retired(*me)) {
          self->_clear_attempt(client, loop);
          return;
        }
        const auto wait = back_off(self->timings.error_wait);
        const std::string next = next_try_text(wait);
        self->_emit_status(SourceStatus::error, result.message.empty() ? next : result.message + "; " + next);
        self->_wait(*me, self->timings.error_wait, wait);
        break;
      }
      case ConnectFailure::none: {
        self->_clear_attempt(client, loop);
        if (self->retired(*me)) return;
        // A live that flaps (connects, then ends before anything arrives) must not cost a
        // sign-server call every few seconds.
        auto wait = self->timings.ended_wait;
        if (delivered->load()) {
          streak = 0;
        } else {
          wait = back_off(self->timings.ended_wait);
        }
        self->_emit_status(SourceStatus::waiting, wait > self->timings.ended_wait
                                                      ? username + "; " + next_try_text(wait)
                                                      : username);
        self->_wait(*me, self->timings.ended_wait, wait);
        continue;
      }
    }
    self->_clear_attempt(client, loop);
  }
}

ConnectResult TikTokSource::State::_connect_with_watchdog(const std::shared_ptr<State>& self,
                                                          const TikTokWorkerHandle& me,
                                                          const std::shared_ptr<TikTokLiveClient>& client,
                                                          const std::shared_ptr<TikTokAttemptLoop>& loop) {
  std::optional<ConnectResult> outcome;
  // A tick that was already due when the connect completed runs despite the cancel; this
  // flag keeps it from arming the watchdog again.
  auto finished = std::make_shared<bool>(false);
  boost::asio::steady_timer watchdog(loop->io);
  boost::asio::post(loop->io, [&] {
    loop->mark_running();
    // A stop or restart that came after the loop test but before this loop ran found
    // nothing to disconnect; it must still end this attempt.
    if (retired(me)) {
      outcome = ConnectResult{};
      return;
    }
    _last_event_at.store(timings.monotonic_seconds());
    _zombie_watchdog(self, watchdog, client, finished);
    client->async_connect(loop->io, [&, finished](ConnectResult result) {
      if (outcome) return;
      outcome = std::move(result);
      *finished = true;
      watchdog.cancel();
    });
  });
  loop->io.run();
  if (!outcome) return {ConnectFailure::other, t("tiktok_no_answer")};
  return *outcome;
}

void TikTokSource::State::_zombie_watchdog(const std::shared_ptr<State>& self,
                                           boost::asio::steady_timer& timer,
                                           const std::shared_ptr<TikTokLiveClient>& client,
                                           const std::shared_ptr<bool>& finished) {
  timer.expires_after(timings.watchdog_interval);
  timer.async_wait([self, &timer, client, finished](const boost::system::error_code& error) {
    if (error || *finished) return;  // the connect has completed
    const double silent_for = self->timings.monotonic_seconds() - self->_last_event_at.load();
    if (silent_for > self->timings.zombie_timeout.count()) {
      try {
        client->async_disconnect([] {});
      } catch (...) {
      }
      return;
    }
    self->_zombie_watchdog(self, timer, client, finished);
  });
}

void TikTokSource::State::_wire_events(const std::shared_ptr<State>& self, TikTokLiveClient& client,
                                       const std::string& username,
                                       const std::shared_ptr<std::atomic<bool>>& delivered) {
  // Handlers hold the state weakly: the client is kept in the state, and a strong
  // reference back would keep both alive forever.
  std::weak_ptr<State> weak = self;
  LiveClientHandlers handlers;
  handlers.on_connect = [weak, username](const std::string& via) {
    if (auto s = weak.lock()) {
      s->_touch_alive();
      s->_emit_status(SourceStatus::connected, via.empty() ? username : username + " (" + via + ")");
    }
  };
  handlers.on_comment = [weak, delivered](const LiveComment& comment) {
    delivered->store(true);
    if (auto s = weak.lock()) s->on_comment(comment);
  };
  handlers.on_gift = [weak, delivered](const LiveGift& gift) {
    delivered->store(true);
    if (auto s = weak.lock()) s->on_gift(gift);
  };
  handlers.on_follow = [weak, delivered](const LiveUserAction& follow) {
    delivered->store(true);
    if (auto s = weak.lock()) s->on_follow(follow);
  };
  handlers.on_share = [weak, delivered](const LiveUserAction& share) {
    delivered->store(true);
    if (auto s = weak.lock()) s->on_share(share);
  };
  handlers.on_room_viewers = [weak, delivered](const LiveRoomViewers& viewers) {
    delivered->store(true);
    if (auto s = weak.lock()) s->on_room_viewers(viewers);
  };
  handlers.on_like = [weak, delivered](const LiveLike& like) {
    delivered->store(true);
    if (auto s = weak.lock()) s->on_like(like);
  };
  handlers.on_question = [weak, delivered](const LiveQuestion& question) {
    delivered->store(true);
    if (auto s = weak.lock()) s->on_question(question);
  };
  handlers.on_subscription = [weak, delivered](const LiveSubscription& subscription) {
    delivered->store(true);
    if (auto s = weak.lock()) s->on_subscription(subscription);
  };
  handlers.on_disconnect = [] {};
  client.set_handlers(std::move(handlers));
}

void TikTokSource::State::on_comment(const LiveComment& comment) {
  _touch_alive();
  std::lock_guard lock(callback_mutex);
  if (!owner || !owner->read_comments.load()) return;
  for (const auto& [nickname, text] : _seen_recent) {
    if (nickname == comment.nickname && text == comment.text) return;
  }
  _seen_recent.emplace_back(comment.nickname, comment.text);
  if (_seen_recent.size() > SEEN_RECENT_CAPACITY) _seen_recent.pop_front();
  _emit_message(RecordKind::comment, comment.nickname, comment.text);
}

void TikTokSource::State::on_gift(const LiveGift& gift) {
  _touch_alive();
  std::lock_guard lock(callback_mutex);
  if (!owner || !owner->read_gifts.load()) return;
  if (gift.streak_in_progress) return;
  if (on_gift_message) {
    // A streak's closing event counts the whole streak; a single gift reports a count of 0 or 1.
    const long long count = gift.repeat_count > 1 ? gift.repeat_count : 1;
    on_gift_message(gift.nickname, gift_text(gift), gift.diamond_count * count);
    return;
  }
  _emit_message(RecordKind::gift, gift.nickname, gift_text(gift));
}

void TikTokSource::State::on_follow(const LiveUserAction& follow) {
  _touch_alive();
  std::lock_guard lock(callback_mutex);
  if (!owner || !owner->read_follows.load()) return;
  _emit_message(RecordKind::follow, follow.nickname, t("event_follow"));
}

void TikTokSource::State::on_share(const LiveUserAction& share) {
  _touch_alive();
  _emit_message(RecordKind::share, share.nickname, t("event_share"));
}

void TikTokSource::State::on_room_viewers(const LiveRoomViewers& viewers) {
  _touch_alive();
  std::lock_guard lock(callback_mutex);
  if (!owner) return;
  if (on_viewer_count) on_viewer_count(viewers.total);
  if (on_top_viewers) {
    std::vector<std::string> names;
    for (const LiveContributor& contributor : viewers.top) {
      if (contributor.user && !contributor.user->nickname.empty()) {
        names.push_back(contributor.user->nickname);
      }
    }
    on_top_viewers(names);
  }
}

void TikTokSource::State::on_like(const LiveLike& like) {
  _touch_alive();
  std::lock_guard lock(callback_mutex);
  if (!owner || like.nickname.empty()) return;
  const auto likes = _likes.add(viewer_key(like.user_id, like.nickname), like.count,
                                owner->likes_threshold.load(), timings.monotonic_seconds());
  if (!likes) return;
  MessageEvent record;
  record.kind = RecordKind::like;
  record.author = like.nickname;
  record.text = t("event_likes", {{"count", format_count(*likes)}});
  record.count = *likes;
  _emit_record(record);
}

void TikTokSource::State::on_question(const LiveQuestion& question) {
  _touch_alive();
  std::lock_guard lock(callback_mutex);
  if (!owner || question.nickname.empty()) return;
  MessageEvent record;
  record.kind = RecordKind::question;
  record.author = question.nickname;
  record.text = question.text;
  _emit_record(record);
}

void TikTokSource::State::on_subscription(const LiveSubscription& subscription) {
  _touch_alive();
  std::lock_guard lock(callback_mutex);
  if (!owner || subscription.nickname.empty()) return;
  const double now = timings.monotonic_seconds();
  const std::string viewer = viewer_key(subscription.user_id, subscription.nickname);
  for (const auto& [seen, at] : _recent_subscriptions) {
    if (seen == viewer && now - at < SUBSCRIPTION_REPEAT_SECONDS) return;
  }
  _recent_subscriptions.emplace_back(viewer, now);
  if (_recent_subscriptions.size() > SUBSCRIPTIONS_REMEMBERED) _recent_subscriptions.pop_front();
  MessageEvent record;
  record.kind = RecordKind::subscription;
  record.author = subscription.nickname;
  record.count = subscription.months;
  record.text = subscription.months > 1
                    ? t("event_subscription_months", {{"count", format_count(subscription.months)}})
                    : t("event_subscription");
  _emit_record(record);
}

TikTokSource::TikTokSource(SourceCallbacks callbacks, TikTokLiveClientFactory client_factory,
                           TikTokSourceTimings timings) {
  if (!client_factory) throw std::invalid_argument("the TikTok source needs a client factory");
  _state = std::make_shared<State>(std::move(callbacks), std::move(client_factory), std::move(timings));
  _state->owner = this;
}

TikTokSource::~TikTokSource() {
  _state->stop_current();
  std::lock_guard lock(_state->callback_mutex);
  _state->owner = nullptr;
}

void TikTokSource::start(const std::string& username) {
  const std::string name = trim_unicode_space(username);
  if (name.empty()) {
    stop();
    return;
  }
  {
    std::lock_guard lock(_state->members_mutex);
    if (name == _state->_username && _state->_thread && !_state->_thread->ended.load()) return;
  }
  stop();
  auto worker = std::make_shared<TikTokWorkerHandle>();
  {
    std::lock_guard lock(_state->members_mutex);
    _state->_username = name;
    _state->_stop_flag = std::make_shared<std::atomic<bool>>(false);
    worker->stop_flag = _state->_stop_flag;
    worker->generation = _state->_generation.fetch_add(1) + 1;
    _state->_thread = worker;
  }
  try {
    std::thread([state = _state, worker] { State::_run(state, worker); }).detach();
  } catch (const std::exception& e) {
    worker->ended.store(true);
    _state->_emit_status(SourceStatus::error, e.what());
  }
}

void TikTokSource::set_username(const std::string& username) { start(username); }

void TikTokSource::stop() {
  _state->stop_current();
  _state->_emit_status(SourceStatus::stopped);
}

std::string TikTokSource::current_name() const {
  std::lock_guard lock(_state->members_mutex);
  return _state->_username;
}

}  // namespace vocarel
