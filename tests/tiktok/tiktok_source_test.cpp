// TikTokSource against a scripted TikTok: worker lifecycle, reports, waits, the watchdog and
// the rules that turn live events into messages. Timings are scaled down to milliseconds.
#include "core/tiktok_source.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>

#include "core/i18n.h"
#include "core/like_tally.h"
#include "tests/tiktok/fake_live_service.h"

using namespace std::chrono_literals;

namespace vocarel {
namespace {

using Status = std::pair<std::string, std::string>;
using Message = std::tuple<std::string, std::string, std::string>;

// Everything the source reported, in order, with a way to wait for more.
class Recorder {
 public:
  // The callbacks keep a pointer to this recorder, so it must outlive the source that uses them.
  // Plain messages and records with fields end up in one list, which lets a test check their
  // common order; only the records also add to the list of counts.
  SourceCallbacks callbacks() {
    SourceCallbacks c;
    c.on_message = [this](RecordKind kind, const std::string& author, const std::string& text) {
      add([&] { _messages.emplace_back(kind_word(kind), author, text); });
    };
    c.on_status = [this](SourceStatus status, const std::string& detail) {
      add([&] { _statuses.emplace_back(status_word(status), detail); });
    };
    c.on_record = [this](const MessageEvent& r) {
      add([&] {
        _messages.emplace_back(kind_word(r.kind), r.author, r.text);
        _record_counts.push_back(r.count);
      });
    };
    c.on_viewer_count = [this](long long count) { add([&] { _counts.push_back(count); }); };
    c.on_top_viewers = [this](const std::vector<std::string>& names) {
      add([&] { _tops.push_back(names); });
    };
    return c;
  }

  // The getters return copies made under the lock, so a test can inspect and compare them while a
  // worker goes on reporting.
  std::vector<Status> statuses() const {
    std::lock_guard lock(_mutex);
    return _statuses;
  }
  std::vector<Message> messages() const {
    std::lock_guard lock(_mutex);
    return _messages;
  }
  std::vector<long long> record_counts() const {  // of the records that came with fields
    std::lock_guard lock(_mutex);
    return _record_counts;
  }
  std::vector<long long> counts() const {
    std::lock_guard lock(_mutex);
    return _counts;
  }
  std::vector<std::vector<std::string>> tops() const {
    std::lock_guard lock(_mutex);
    return _tops;
  }

  // The waits ask for at least the given number, so a report that comes sooner than expected
  // cannot make them miss the moment. They return false on timeout, and a test that needs an exact
  // number compares the list afterwards.
  bool wait_statuses(std::size_t count, std::chrono::milliseconds timeout = 5s) const {
    return wait(timeout, [&] { return _statuses.size() >= count; });
  }
  bool wait_messages(std::size_t count, std::chrono::milliseconds timeout = 5s) const {
    return wait(timeout, [&] { return _messages.size() >= count; });
  }
  bool wait_tops(std::size_t count, std::chrono::milliseconds timeout = 5s) const {
    return wait(timeout, [&] { return _tops.size() >= count; });
  }

 private:
  // Each change is made under the lock and then announced, so a waiting test wakes for every
  // report and never sees a half-written entry.
  template <class F>
  void add(F&& f) {
    std::lock_guard lock(_mutex);
    f();
    _changed.notify_all();
  }
  // The predicate is tested under the lock before the first sleep and after each wake-up. A report
  // that arrived before the call is therefore noticed at once, and a wake-up for another kind of
  // report just continues the wait.
  template <class P>
  bool wait(std::chrono::milliseconds timeout, P&& predicate) const {
    std::unique_lock lock(_mutex);
    return _changed.wait_for(lock, timeout, predicate);
  }

  // Mutable because the const getters and waits have to lock it.
  mutable std::mutex _mutex;
  mutable std::condition_variable _changed;
  std::vector<Status> _statuses;
  std::vector<Message> _messages;
  std::vector<long long> _counts;
  std::vector<long long> _record_counts;
  std::vector<std::vector<std::string>> _tops;
};

// Describes how one connection attempt goes. Tests either queue a plan for a single attempt or set
// it as the default for attempts that have none queued.
FakeAttemptPlan plan(FakeAttemptPlan::Outcome outcome, std::string message = {},
                     std::chrono::milliseconds delay = 0ms) {
  FakeAttemptPlan p;
  p.outcome = outcome;
  p.message = std::move(message);
  p.delay = delay;
  return p;
}

// The relations between these values matter more than their size: the tests sleep for multiples of
// the waits to show that nothing further happens, and compare the retry steps with the ordinary
// wait of each outcome.
TikTokSourceTimings fast_timings() {
  TikTokSourceTimings t;
  t.offline_wait = 60ms;
  t.not_found_wait = 60ms;
  t.error_wait = 60ms;
  t.ended_wait = 30ms;
  t.watchdog_interval = 10ms;
  t.zombie_timeout = std::chrono::duration<double>(60.0);  // the watchdog tests drive a manual clock
  t.stop_disconnect_limit = 300ms;
  t.retry_first_wait = 20ms;
  t.retry_max_wait = 80ms;
  return t;
}

struct Fixture {
  explicit Fixture(TikTokSourceTimings timings = fast_timings()) : timings(timings) {
    source = std::make_unique<TikTokSource>(recorder.callbacks(), service.factory(), timings);
  }

  // Starts `name` and waits until the first attempt is connected: "parado" (start stops
  // the source first), "aguardando", "conectado".
  void connect(const std::string& name = "alice") {
    // Three reports are awaited because a successful start makes exactly that many. Tests that go
    // on to count further reports begin at index 3.
    source->start(name);
    ASSERT_TRUE(service.wait_connected());
    ASSERT_TRUE(recorder.wait_statuses(3));
  }

  // Runs `event` on the connected attempt and waits until it has been handled.
  void emit(std::function<void(const LiveClientHandlers&)> event) {
    // The flag is shared with the event because the event runs on the attempt's side. If the wait
    // below gives up, the event may still finish later, and a flag local to this function would be
    // gone by then.
    auto done = std::make_shared<std::atomic<bool>>(false);
    ASSERT_TRUE(service.emit([event, done](const LiveClientHandlers& h) {
      event(h);
      *done = true;
    }));
    // Waits about five seconds at most in steps of a millisecond. Returning only once the event is
    // handled is what lets tests change the clock or a reading flag between two events without a
    // race.
    for (int i = 0; i < 5000 && !*done; ++i) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(*done);
  }

  void comment(const std::string& nickname, const std::string& text) {
    // Name and text are captured by value so that the event does not depend on the caller's
    // strings.
    emit([=](const LiveClientHandlers& h) { h.on_comment(LiveComment{nickname, text}); });
  }

  TikTokSourceTimings timings;
  Recorder recorder;
  FakeLiveService service;
  // Declared last so that it is destroyed first: the source uses the recorder and the service, and
  // both must still exist while it shuts down.
  std::unique_ptr<TikTokSource> source;
};

// ---- start and stop -------------------------------------------------------------------

TEST(TikTokSourceLifecycle, StartTrimsTheNameBeforeConnecting) {
  // The third name is wrapped in a no-break space and an ideographic space, which take two and
  // three bytes in UTF-8, so a trim that looks at ASCII blanks alone would leave them. The literal
  // is split so that the "a" of alice is not read as part of the hex escape.
  for (const std::string raw : {"  alice  ", "\talice\n",
                                "\xC2\xA0"
                                "alice\xE3\x80\x80"}) {
    SCOPED_TRACE(raw);
    Fixture f;
    f.connect(raw);
    EXPECT_EQ(f.service.names(), std::vector<std::string>{"alice"});
    EXPECT_EQ(f.recorder.statuses(),
              (std::vector<Status>{{"parado", ""}, {"aguardando", "alice"}, {"conectado", "alice"}}));
    EXPECT_EQ(f.source->current_name(), "alice");
  }
}

// Starting always stops the source first, which accounts for the single report. A name that is
// blank after trimming ends the matter there, with no worker and no attempt.
TEST(TikTokSourceLifecycle, BlankNameOnlyStopsAndReportsParado) {
  for (const std::string raw : {"", "   ", "\t\r\n"}) {
    Fixture f;
    f.source->start(raw);
    // That nothing happens cannot be waited for, so the test allows a fixed time in which a wrong
    // attempt would have shown itself.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(f.recorder.statuses(), (std::vector<Status>{{"parado", ""}})) << "name '" << raw << "'";
    EXPECT_EQ(f.service.attempts(), 0);
  }
}

TEST(TikTokSourceLifecycle, StopReportsParadoEveryTimeEvenWhenNeverStarted) {
  Fixture f;
  f.source->stop();
  f.source->stop();
  EXPECT_EQ(f.recorder.statuses(), (std::vector<Status>{{"parado", ""}, {"parado", ""}}));
}

// The name is compared after trimming, so " alice " is also the name that is already running.
// Neither call may stop the source, which the unchanged three reports and the absence of
// disconnect requests show.
TEST(TikTokSourceLifecycle, SameNameWhileRunningDoesNothing) {
  Fixture f;
  f.connect("alice");
  f.source->start("alice");
  f.source->set_username(" alice ");
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(f.recorder.statuses().size(), 3u);
  EXPECT_EQ(f.service.attempts(), 1);
  EXPECT_EQ(f.service.disconnect_requests(), 0);
}

TEST(TikTokSourceLifecycle, StopWhileConnectedDisconnectsAndTheWorkerEndsSilently) {
  Fixture f;
  f.connect();
  f.source->stop();
  EXPECT_EQ(f.service.disconnect_requests(), 1);
  EXPECT_EQ(f.recorder.statuses().back(), (Status{"parado", ""}));
  // Six times the 30 ms wait after an ended connection gives 180 ms, enough for a worker that
  // wrongly carried on to reconnect or report.
  std::this_thread::sleep_for(f.timings.ended_wait * 6);
  EXPECT_EQ(f.recorder.statuses().size(), 4u) << "no report after parado";
  EXPECT_EQ(f.service.attempts(), 1) << "no reconnection";
}

// A stopped worker that is still in its wait counts as running for a start with the same name, so
// that start is ignored: it adds no report and no attempt, and it does not revive the old worker
// either.
TEST(TikTokSourceLifecycle, SameNameStartDuringTheStoppedWorkersWaitLeavesTheSourceStopped) {
  TikTokSourceTimings timings = fast_timings();
  // The wait is stretched to 400 ms so that the stop and the start below both fall inside it even
  // on a slow machine.
  timings.offline_wait = 400ms;
  Fixture f(timings);
  f.service.set_default(plan(FakeAttemptPlan::Outcome::offline));
  f.source->start("alice");
  ASSERT_TRUE(f.recorder.wait_statuses(3));  // "aguardando" at start and after the attempt
  f.source->stop();
  f.source->start("alice");  // the old worker is still in its wait
  // Sleeps past the end of the old worker's wait, so the check also covers the moment at which it
  // would have made another attempt.
  std::this_thread::sleep_for(timings.offline_wait + 200ms);
  EXPECT_EQ(f.recorder.statuses(),
            (std::vector<Status>{
                {"parado", ""}, {"aguardando", "alice"}, {"aguardando", "alice"}, {"parado", ""}}));
  EXPECT_EQ(f.service.attempts(), 1);

  f.source->start("alice");  // the old worker has ended by now
  ASSERT_TRUE(f.recorder.wait_statuses(6));
  EXPECT_EQ(f.recorder.statuses()[4], (Status{"parado", ""}));
  EXPECT_EQ(f.recorder.statuses()[5], (Status{"aguardando", "alice"}));
  EXPECT_TRUE(f.service.wait_attempts(2));
}

// The second "parado" comes from the start call itself, which stops alice before beginning with
// bob. The sleep at the end leaves time for alice's worker to reconnect, and the list of names
// shows that it does not.
TEST(TikTokSourceLifecycle, RestartWithAnotherNameRetiresTheConnectedWorker) {
  Fixture f;
  f.connect("alice");
  f.source->start("bob");
  ASSERT_TRUE(f.recorder.wait_statuses(6));
  EXPECT_EQ(f.recorder.statuses(), (std::vector<Status>{{"parado", ""},
                                                        {"aguardando", "alice"},
                                                        {"conectado", "alice"},
                                                        {"parado", ""},
                                                        {"aguardando", "bob"},
                                                        {"conectado", "bob"}}));
  std::this_thread::sleep_for(f.timings.ended_wait * 4);
  EXPECT_EQ(f.service.names(), (std::vector<std::string>{"alice", "bob"}));
}

// The disconnect takes 1500 ms but stop waits for it only up to the 300 ms limit, so a caller is
// never held for the whole time. The attempt left behind goes on ending by itself.
TEST(TikTokSourceLifecycle, StopGivesUpOnASlowDisconnectAfterTheLimit) {
  Fixture f;
  FakeAttemptPlan slow;
  slow.disconnect_delay = 1500ms;
  // Queued for a single attempt, so alice's disconnect is slow and bob's attempt follows the
  // default plan.
  f.service.plan(slow);
  f.connect("alice");
  const auto before = std::chrono::steady_clock::now();
  f.source->start("bob");  // stops alice first
  const auto blocked = std::chrono::steady_clock::now() - before;
  // The lower bound shows that stop did wait for the disconnect, with 20 ms allowed for timer
  // precision. The upper bound of 1000 ms stays under the 1500 ms that the disconnect needs.
  EXPECT_GE(blocked, f.timings.stop_disconnect_limit - 20ms);
  EXPECT_LT(blocked, f.timings.stop_disconnect_limit + 700ms);
  // Bob's worker runs while alice's attempt is still winding down; alice reports nothing more.
  ASSERT_TRUE(f.recorder.wait_statuses(6));
  // Longer than the 1500 ms disconnect, so alice's attempt finishes while the test is watching and
  // a late report from it would appear as a seventh entry.
  std::this_thread::sleep_for(1700ms);
  const auto statuses = f.recorder.statuses();
  ASSERT_EQ(statuses.size(), 6u) << testing::PrintToString(statuses);
  EXPECT_EQ(statuses[3], (Status{"parado", ""}));
  EXPECT_EQ(statuses[5], (Status{"conectado", "bob"}));
}

// A stop or restart between the worker's loop test and the moment its attempt's loop runs
// finds nothing (or only the client) to disconnect; the attempt must end all the same.
TEST(TikTokSourceLifecycle, StopOrRestartBeforeTheAttemptRunsStillEndsIt) {
  // Two moments are tried: when the client has just been created, and when its handlers are set
  // but it has not been run. Each is combined with a plain stop and with a restart under another
  // name.
  enum class When { client_created, handlers_set };
  for (When when : {When::client_created, When::handlers_set}) {
    for (bool restart : {false, true}) {
      SCOPED_TRACE(testing::Message() << "hook " << static_cast<int>(when) << " restart " << restart);
      Fixture f;
      std::atomic<bool> fired{false};
      auto hook = [&](const std::string& name) {
        // The hook acts once, and only for alice. Without the name test and the exchange, the
        // creation of bob's client would set it off again and restart the source from within its
        // own restart.
        if (name != "alice" || fired.exchange(true)) return;
        if (restart) {
          f.source->start("bob");
        } else {
          f.source->stop();
        }
      };
      if (when == When::client_created) {
        f.service.on_create(hook);
      } else {
        f.service.on_handlers_set(hook);
      }
      f.source->start("alice");
      // There is no "conectado" for alice in either list: after the stop her attempt must end
      // before it connects, not connect and then be closed.
      std::vector<Status> expected = {{"parado", ""}, {"aguardando", "alice"}, {"parado", ""}};
      if (restart) {
        expected.push_back({"aguardando", "bob"});
        expected.push_back({"conectado", "bob"});
      }
      ASSERT_TRUE(f.recorder.wait_statuses(expected.size()));
      std::this_thread::sleep_for(f.timings.ended_wait * 6);
      EXPECT_EQ(f.recorder.statuses(), expected);
      // Counted by the service itself, so a connection that was made but not reported would also
      // be found. The one allowed after a restart is bob's.
      EXPECT_EQ(f.service.connects(), restart ? 1 : 0) << "alice's attempt must never connect";
    }
  }
}

TEST(TikTokSourceLifecycle, DestroyedSourceCallsNothingWhileItsWorkerFinishes) {
  auto recorder = std::make_unique<Recorder>();
  FakeLiveService service;
  service.set_default(plan(FakeAttemptPlan::Outcome::not_found));
  auto timings = fast_timings();
  auto source = std::make_unique<TikTokSource>(recorder->callbacks(), service.factory(), timings);
  source->start("ghost");
  ASSERT_TRUE(recorder->wait_statuses(3));
  source.reset();  // the worker is in its wait now
  // Read after the source is gone, so whatever its destruction reported is already included and
  // only later calls can change the number.
  const auto seen = recorder->statuses().size();
  // Four times the 60 ms wait, so the worker reaches the point where it would try again. The
  // attempt count below shows that it ended instead.
  std::this_thread::sleep_for(timings.not_found_wait * 4);
  EXPECT_EQ(recorder->statuses().size(), seen);
  EXPECT_EQ(service.attempts(), 1);
}

// ---- reports and waits between attempts -----------------------------------------------

TEST(TikTokSourceAttempts, OfflineAccountReportsWaitingAfterEveryAttempt) {
  Fixture f;
  f.service.set_default(plan(FakeAttemptPlan::Outcome::offline));
  f.source->start("alice");
  // Five reports are one "parado", one "aguardando" from the start and one from each of three
  // finished attempts, which is why at least three attempt times are expected below.
  ASSERT_TRUE(f.recorder.wait_statuses(5));
  f.source->stop();
  const auto statuses = f.recorder.statuses();
  for (std::size_t i = 1; i < 5; ++i) EXPECT_EQ(statuses[i], (Status{"aguardando", "alice"}));
  const auto times = f.service.attempt_times();
  ASSERT_GE(times.size(), 3u);
  // Only a lower bound is checked, because a busy machine can lengthen a wait but nothing should
  // shorten it.
  for (std::size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], f.timings.offline_wait);
}

// A failure report consists of the reason and, for failures other than an unknown account, the
// time until the next try. The source keeps retrying after each of them, so the same report is
// expected twice.
TEST(TikTokSourceAttempts, FailuresReportErroAndRetryAfterTheirWait) {
  struct Case {
    FakeAttemptPlan plan;
    std::string detail;
  };
  const std::vector<Case> cases = {
      {plan(FakeAttemptPlan::Outcome::not_found), "Usuario bob nao encontrado"},
      {plan(FakeAttemptPlan::Outcome::fail, "Limite de conexoes atingido"), "Limite de conexoes atingido"},
      {plan(FakeAttemptPlan::Outcome::fail, ""), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail);
    Fixture f;
    f.service.set_default(c.plan);
    f.source->start("bob");
    ASSERT_TRUE(f.recorder.wait_statuses(4));
    f.source->stop();
    const auto statuses = f.recorder.statuses();
    // Any failure but "no such account" also names the wait before the next try.
    std::string detail = c.detail;
    // An empty reason must not leave a stray separator, so the text then consists of the next-try
    // part alone. The wait is 60 ms here, but it is shown in whole seconds rounded up, hence "1
    // s".
    if (c.plan.outcome == FakeAttemptPlan::Outcome::fail)
      detail = (detail.empty() ? "" : detail + "; ") + "proxima tentativa em 1 s";
    EXPECT_EQ(statuses[1], (Status{"aguardando", "bob"}));
    EXPECT_EQ(statuses[2], (Status{"erro", detail}));
    EXPECT_EQ(statuses[3], (Status{"erro", detail}));
    const auto times = f.service.attempt_times();
    ASSERT_GE(times.size(), 2u);
    EXPECT_GE(times[1] - times[0], f.timings.error_wait);
  }
}

TEST(TikTokSourceAttempts, NotFoundIsReportedEvenAfterAStopDuringTheAttempt) {
  Fixture f;
  // The disconnect that stop() requests comes too late to pre-empt the failure.
  FakeAttemptPlan slow = plan(FakeAttemptPlan::Outcome::not_found, "", 150ms);
  // The attempt fails 150 ms after it began, well before the disconnect requested by the stop has
  // taken its 400 ms. The failure therefore really happens, and it is reported after "parado"
  // although the source has been stopped.
  slow.disconnect_delay = 400ms;
  f.service.set_default(slow);
  f.source->start("bob");
  ASSERT_TRUE(f.service.wait_attempts(1));
  std::this_thread::sleep_for(20ms);  // inside the attempt's own delay
  f.source->stop();
  ASSERT_TRUE(f.recorder.wait_statuses(4));
  EXPECT_EQ(f.recorder.statuses()[2], (Status{"parado", ""}));
  EXPECT_EQ(f.recorder.statuses()[3], (Status{"erro", "Usuario bob nao encontrado"}));
  // Waits past the time of the next attempt: the late report is allowed once, but the stopped
  // worker may not try again.
  std::this_thread::sleep_for(f.timings.not_found_wait + 300ms);
  EXPECT_EQ(f.recorder.statuses().size(), 4u);
  EXPECT_EQ(f.service.attempts(), 1);
}

TEST(TikTokSourceAttempts, EndedConnectionReportsWaitingThenReconnects) {
  Fixture f;
  f.connect();
  const auto ended_at = std::chrono::steady_clock::now();
  ASSERT_TRUE(f.service.end_connection());
  ASSERT_TRUE(f.recorder.wait_statuses(5));
  EXPECT_EQ(f.recorder.statuses(), (std::vector<Status>{{"parado", ""},
                                                        {"aguardando", "alice"},
                                                        {"conectado", "alice"},
                                                        {"aguardando", "alice"},
                                                        {"conectado", "alice"}}));
  // The time is taken before the connection is ended, so the measured gap can only be longer than
  // the worker's wait, never shorter.
  EXPECT_GE(f.service.attempt_times().at(1) - ended_at, f.timings.ended_wait);
}

// The wait starts at the first step, doubles with each failure in a row and is capped at the
// maximum. Jitter then takes off up to a fifth, and the result is raised to the floor if it is
// below it. For a streak of 3 the step is 20 s, and jitter 0.5 takes off a tenth, giving 18 s.
TEST(TikTokSourceAttempts, RetryWaitsDoubleUpToTwoMinutesAndNeverUndercutTheirOwnWait) {
  const TikTokSourceTimings production;
  struct Case {
    std::chrono::milliseconds floor;
    int streak;
    double jitter;
    std::chrono::milliseconds expected;
  };
  // With a 15 s floor, streak 2 would give 10 s and is raised to 15 s, while streak 3 gives 20 s
  // and stands. With a 5 s floor and jitter 0.999, streak 1 falls to about 4 s and is raised to 5
  // s. A streak of 60 must still give the cap, so the doubling may not overflow on the way.
  const std::vector<Case> cases = {
      {5s, 1, 0.0, 5s},        {5s, 2, 0.0, 10s},  {5s, 3, 0.0, 20s},        {5s, 4, 0.0, 40s},
      {5s, 5, 0.0, 80s},       {5s, 6, 0.0, 120s}, {5s, 60, 0.0, 120s},      {15s, 1, 0.0, 15s},
      {15s, 2, 0.0, 15s},      {15s, 3, 0.0, 20s}, {5s, 3, 0.5, 18s},        {5s, 2, 0.999, 8002ms},
      {5s, 6, 0.999, 96024ms}, {5s, 1, 0.999, 5s}, {15s, 3, 0.999, 16004ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.floor.count() << " ms floor, streak " << c.streak << ", jitter "
                                    << c.jitter);
    EXPECT_EQ(tiktok_retry_wait(production, c.floor, c.streak, c.jitter), c.expected);
  }
  EXPECT_EQ(next_try_text(40s), "proxima tentativa em 40 s");
  // Seconds are rounded up, so one millisecond over 40 s already reads 41 and the text never
  // promises a try earlier than it comes.
  EXPECT_EQ(next_try_text(40001ms), "proxima tentativa em 41 s");
  set_language("en");
  EXPECT_EQ(next_try_text(120s), "next try in 120 s");
  // The language is shared by the whole program, and other tests expect Portuguese texts, so it is
  // put back here.
  set_language("pt");
}

TEST(TikTokSourceAttempts, FailuresInARowBackOffAndAConnectionWithEventsStartsAgain) {
  auto timings = fast_timings();
  timings.error_wait = 10ms;
  timings.retry_first_wait = 50ms;
  timings.retry_max_wait = 800ms;
  // Without jitter the steps are exactly 50, 100 and 200 ms, and the lower bounds below can use
  // the full values.
  timings.jitter = [] { return 0.0; };
  Fixture f(timings);
  // The first three attempts fail, the fourth connects, and later ones fail through the default
  // plan. In the list of times, the connection is therefore index 3 and the new failures are
  // indexes 4 and 5.
  for (int i = 0; i < 3; ++i) f.service.plan(plan(FakeAttemptPlan::Outcome::fail, "HTTP 429"));
  f.service.plan(plan(FakeAttemptPlan::Outcome::connect));
  f.service.set_default(plan(FakeAttemptPlan::Outcome::fail, "HTTP 429"));
  f.source->start("bob");
  ASSERT_TRUE(f.service.wait_attempts(4));
  ASSERT_TRUE(f.service.wait_connected());
  // One event is what makes this a working connection and ends the run of failures. Without it the
  // attempt would count as another failure, as the next test shows.
  f.comment("ana", "oi");
  ASSERT_TRUE(f.service.end_connection());
  ASSERT_TRUE(f.service.wait_attempts(6));
  f.source->stop();

  const auto times = f.service.attempt_times();
  EXPECT_GE(times[1] - times[0], 50ms);
  EXPECT_GE(times[2] - times[1], 100ms);
  EXPECT_GE(times[3] - times[2], 200ms);
  // The connection brought a comment: the next failure waits the first step again, not 400 ms.
  EXPECT_GE(times[5] - times[4], 50ms);
  // Had the streak gone on, this gap would be 400 ms, so staying under 300 ms tells the two cases
  // apart with room for a slow machine.
  EXPECT_LT(times[5] - times[4], 300ms);
  const auto statuses = f.recorder.statuses();
  EXPECT_EQ(statuses[2], (Status{"erro", "HTTP 429; proxima tentativa em 1 s"}));
  EXPECT_EQ(statuses[5], (Status{"conectado", "bob"}));
  EXPECT_EQ(statuses[6], (Status{"aguardando", "bob"})) << "the usual wait after a live connection";
}

// Connecting is not enough to count as success: a connection that ends without having brought an
// event lengthens the next wait like a failure, though it is still reported as "aguardando" and
// not as "erro".
TEST(TikTokSourceAttempts, ConnectionsThatEndBeforeAnyEventBackOffAndSaySo) {
  auto timings = fast_timings();
  // The steps are 20, 40 and 80 ms against an ordinary wait of 30 ms. The first time the ordinary
  // wait is the longer one, so the report names no next try; from the second time on the step is
  // longer and the report says so.
  timings.retry_first_wait = 20ms;  // under the 30 ms after an ended connection at first
  timings.retry_max_wait = 200ms;
  timings.jitter = [] { return 0.0; };
  Fixture f(timings);
  f.source->start("alice");
  for (int i = 1; i <= 3; ++i) {
    // Waiting for the attempt number first ties each pass to a new attempt, so a pass cannot go on
    // to end the connection of the one before.
    ASSERT_TRUE(f.service.wait_attempts(i));
    ASSERT_TRUE(f.service.wait_connected());
    ASSERT_TRUE(f.service.end_connection());
  }
  ASSERT_TRUE(f.recorder.wait_statuses(8));
  f.source->stop();
  const auto statuses = f.recorder.statuses();
  EXPECT_EQ(statuses[3], (Status{"aguardando", "alice"}));
  EXPECT_EQ(statuses[5], (Status{"aguardando", "alice; proxima tentativa em 1 s"}));
  EXPECT_EQ(statuses[7], (Status{"aguardando", "alice; proxima tentativa em 1 s"}));
  const auto times = f.service.attempt_times();
  EXPECT_GE(times[2] - times[1], 40ms);
}

// What back-off adds to a wait must not keep a stopped source deaf to a start with the same
// name for minutes: that part ends once the worker is retired.
TEST(TikTokSourceAttempts, StopCutsTheLengthenedPartOfAWaitShort) {
  auto timings = fast_timings();
  timings.error_wait = 10ms;
  // The ordinary wait is 10 ms and back-off makes it 1500 ms, so nearly all of the wait is the
  // added part that a stop has to cut short. The report rounds 1.5 s up to "2 s".
  timings.retry_first_wait = 1500ms;
  timings.retry_max_wait = 1500ms;
  timings.jitter = [] { return 0.0; };
  Fixture f(timings);
  f.service.plan(plan(FakeAttemptPlan::Outcome::fail, "HTTP 429"));
  f.service.set_default(plan(FakeAttemptPlan::Outcome::connect));
  f.source->start("bob");
  ASSERT_TRUE(f.recorder.wait_statuses(3));
  EXPECT_EQ(f.recorder.statuses()[2], (Status{"erro", "HTTP 429; proxima tentativa em 2 s"}));
  f.source->stop();
  std::this_thread::sleep_for(200ms);  // the usual 10 ms and one slice have passed
  f.source->start("bob");
  // The 800 ms limit is shorter than what was left of the 1500 ms wait. If the old worker were
  // still waiting, the start with the same name would have been ignored and no second attempt
  // would come.
  ASSERT_TRUE(f.service.wait_attempts(2, 800ms)) << "the old worker had ended, so the start went through";
  EXPECT_TRUE(f.service.wait_connected());
}

// ---- the silence watchdog -------------------------------------------------------------

// A clock the test sets by hand. Shared, because a watchdog tick that was already due when
// the attempt ended may still read it after the test is over.
struct ManualClock {
  // Starts at 1000 seconds, which the tests use as the moment their attempt begins.
  std::shared_ptr<std::atomic<double>> value = std::make_shared<std::atomic<double>>(1000.0);
  void set(double seconds) { value->store(seconds); }
  // The function holds its own share of the value, so it can still be called after this clock
  // object has been destroyed.
  std::function<double()> function() {
    return [value = value] { return value->load(); };
  }
};

TEST(TikTokSourceWatchdog, CutsOnlyWhenStrictlyMoreThanTheTimeoutHasPassed) {
  ManualClock clock;
  auto timings = fast_timings();
  // The real limit is used here, because time is set by hand and 90 seconds of silence take no
  // time to produce.
  timings.zombie_timeout = std::chrono::duration<double>(ZOMBIE_TIMEOUT);
  timings.monotonic_seconds = clock.function();
  Fixture f(timings);
  f.connect();  // the attempt began at 1000.0

  clock.set(1000.0 + ZOMBIE_TIMEOUT);  // exactly 90 s of silence
  // Lasts about ten watchdog checks, so the test does not pass merely because no check has taken
  // place yet.
  std::this_thread::sleep_for(timings.watchdog_interval * 10);
  EXPECT_EQ(f.service.disconnect_requests(), 0);

  f.emit([&](const LiveClientHandlers& h) { h.on_share(LiveUserAction{"ana"}); });  // refreshes at 1090
  // The clock reads 1179.5, which is 179.5 s after the start but 89.5 s after the share. No cut
  // may follow, which shows that silence is measured from the last event and not from the
  // beginning of the attempt.
  clock.set(1090.0 + 89.5);
  std::this_thread::sleep_for(timings.watchdog_interval * 10);
  EXPECT_EQ(f.service.disconnect_requests(), 0) << "the event kept the connection alive";

  clock.set(1090.0 + ZOMBIE_TIMEOUT + 0.001);
  ASSERT_TRUE(f.recorder.wait_statuses(5));
  // One request and no more: the new attempt measures silence from its own start. If it kept the
  // old time, it would be cut at the next check.
  EXPECT_EQ(f.service.disconnect_requests(), 1);
  const auto statuses = f.recorder.statuses();
  EXPECT_EQ(statuses[3], (Status{"aguardando", "alice"}));
  EXPECT_EQ(statuses[4], (Status{"conectado", "alice"}));
}

// The event time must be noted before the reading flags are applied. Otherwise a busy live whose
// comments are switched off would look silent and be cut again and again.
TEST(TikTokSourceWatchdog, FilteredEventsStillCountAsLife) {
  ManualClock clock;
  auto timings = fast_timings();
  timings.zombie_timeout = std::chrono::duration<double>(ZOMBIE_TIMEOUT);
  timings.monotonic_seconds = clock.function();
  Fixture f(timings);
  f.source->read_comments = false;
  f.connect();
  clock.set(1080.0);
  f.comment("ana", "oi");  // dropped by the reading flag, but still an event
  // That is 165 s after the start and 85 s after the dropped comment, so the connection survives
  // only if the comment was counted.
  clock.set(1080.0 + 85.0);
  std::this_thread::sleep_for(timings.watchdog_interval * 10);
  EXPECT_EQ(f.service.disconnect_requests(), 0);
  EXPECT_TRUE(f.recorder.messages().empty());
}

// ---- events into messages -------------------------------------------------------------

TEST(TikTokSourceEvents, GiftStreakYieldsOneMessageWithTheClosingCount) {
  struct Case {
    std::vector<LiveGift> events;
    std::vector<std::string> texts;
  };
  // Gifts marked as in progress are held back, and the closing event carries the final count: 1
  // and 2 produce nothing, 5 gives "enviou 5x Rosa". Counts of 1 and 0 are worded without a
  // number. In the last row the same viewer sends the same gift twice and both are told, since
  // gifts are not treated as repeats the way comments are.
  const std::vector<Case> cases = {
      {{{"ana", true, 1, "Rosa"}, {"ana", true, 2, "Rosa"}, {"ana", false, 5, "Rosa"}}, {"enviou 5x Rosa"}},
      {{{"ana", true, 1, "Rosa"}, {"ana", false, 1, "Rosa"}}, {"enviou Rosa"}},
      {{{"ana", false, 0, "Leão"}}, {"enviou Leão"}},
      {{{"ana", false, 2, "GG"}, {"ana", false, 12, "GG"}}, {"enviou 2x GG", "enviou 12x GG"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.connect();
    for (const LiveGift& gift : c.events) {
      f.emit([gift](const LiveClientHandlers& h) { h.on_gift(gift); });
    }
    // The events are handled in order, so once this comment arrives, whatever the gifts produced
    // has arrived too. An extra gift message would stand before it and fail the comparison.
    f.comment("end", "marker");
    ASSERT_TRUE(f.recorder.wait_messages(c.texts.size() + 1));
    std::vector<Message> expected;
    for (const auto& text : c.texts) expected.emplace_back("gift", "ana", text);
    expected.emplace_back("comment", "end", "marker");
    EXPECT_EQ(f.recorder.messages(), expected);
  }
}

// A source with a gift callback sends gifts there and not to the ordinary messages, so the
// recorder sees only the closing comment.
TEST(TikTokSourceEvents, AGiftCallbackGetsEachGiftWithTheWorthOfItsWholeStreak) {
  Fixture f;
  std::mutex mutex;
  std::vector<std::tuple<std::string, std::string, long long>> gifts;
  SourceCallbacks callbacks = f.recorder.callbacks();
  callbacks.on_gift = [&](const std::string& author, const std::string& text, long long diamonds) {
    std::lock_guard lock(mutex);
    gifts.emplace_back(author, text, diamonds);
  };
  // The fixture's source was built without the gift callback, so it is replaced before it has been
  // started.
  f.source = std::make_unique<TikTokSource>(callbacks, f.service.factory(), f.timings);
  f.connect();
  for (const LiveGift& gift : std::vector<LiveGift>{{"ana", true, 2, "Rosa", 1},
                                                    {"ana", false, 5, "Rosa", 1},
                                                    {"bia", false, 0, "Leao", 500},
                                                    {"caio", false, 3, "GG", 0}}) {
    f.emit([gift](const LiveClientHandlers& h) { h.on_gift(gift); });
  }
  f.comment("end", "marker");
  ASSERT_TRUE(f.recorder.wait_messages(1));
  EXPECT_EQ(f.recorder.messages(), (std::vector<Message>{{"comment", "end", "marker"}}));
  std::lock_guard lock(mutex);
  // The worth is the price times the closing count: 5 Roses at 1 make 5. A count of 0 is treated
  // as one gift, so a gift at 500 gives 500 and not 0, and one without a price gives 0 however
  // many were sent.
  EXPECT_EQ(gifts,
            (std::vector<std::tuple<std::string, std::string, long long>>{
                {"ana", "enviou 5x Rosa", 5}, {"bia", "enviou Leao", 500}, {"caio", "enviou 3x GG", 0}}));
}

// A comment is a repeat only if both viewer and text match one of the last 100 that were emitted.
// Ana, Bia and c0 to c97 fill the memory exactly, so ana's pair is still known. c98 then pushes it
// out and her next comment goes through. Had the suppressed repeat refreshed its place, that would
// not happen.
TEST(TikTokSourceEvents, CommentsAreDeduplicatedOverTheLast100EmittedPairs) {
  Fixture f;
  f.connect();
  f.comment("ana", "oi");
  f.comment("ana", "oi");  // suppressed, and its place in the memory is not refreshed
  f.comment("bia", "oi");  // same text, other viewer
  for (int i = 0; i < 98; ++i) f.comment("c" + std::to_string(i), "x");
  f.comment("ana", "oi");  // still among the last 100
  f.comment("c98", "x");   // the 100th pair after ana's: ana's drops out
  f.comment("ana", "oi");
  f.comment("c50", "x");  // still remembered
  f.comment("end", "marker");
  // 103 is made up of the first 100 pairs, c98, ana's second comment and the marker. The three
  // suppressed comments are absent.
  ASSERT_TRUE(f.recorder.wait_messages(103));
  const auto messages = f.recorder.messages();
  ASSERT_EQ(messages.size(), 103u);
  EXPECT_EQ(messages[0], (Message{"comment", "ana", "oi"}));
  EXPECT_EQ(messages[1], (Message{"comment", "bia", "oi"}));
  EXPECT_EQ(messages[100], (Message{"comment", "c98", "x"}));
  EXPECT_EQ(messages[101], (Message{"comment", "ana", "oi"}));
  EXPECT_EQ(messages[102], (Message{"comment", "end", "marker"}));
}

// The memory belongs to the source and not to its worker, so a comment already told under alice is
// not told again under bob. The second text shows that comments do get through after the restart.
TEST(TikTokSourceEvents, DeduplicationMemorySurvivesRestarts) {
  Fixture f;
  f.connect("alice");
  f.comment("ana", "oi");
  f.source->start("bob");
  ASSERT_TRUE(f.recorder.wait_statuses(6));
  ASSERT_TRUE(f.service.wait_connected());
  f.comment("ana", "oi");
  f.comment("ana", "tchau");
  ASSERT_TRUE(f.recorder.wait_messages(2));
  EXPECT_EQ(f.recorder.messages(),
            (std::vector<Message>{{"comment", "ana", "oi"}, {"comment", "ana", "tchau"}}));
}

// The reading flag is tested before the repeat check, so a comment dropped by the flag is not
// remembered. In the other order the viewer's first audible comment would be lost as a repeat.
TEST(TikTokSourceEvents, CommentDroppedWhileCommentsWereOffIsEmittedLater) {
  Fixture f;
  f.connect();
  f.source->read_comments = false;
  f.comment("ana", "oi");
  f.source->read_comments = true;
  f.comment("ana", "oi");
  f.comment("ana", "oi");
  ASSERT_TRUE(f.recorder.wait_messages(1));
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(f.recorder.messages(), (std::vector<Message>{{"comment", "ana", "oi"}}));
}

// The flags for comments, gifts and follows each silence one kind and leave the others alone. A
// share has no flag and is expected in every row, even with all three off.
TEST(TikTokSourceEvents, ReadingFlagsFilterTheirKindsButNeverShares) {
  struct Case {
    bool comments, gifts, follows;
    std::vector<std::string> kinds;
  };
  const std::vector<Case> cases = {
      {true, true, true, {"comment", "gift", "follow", "share"}},
      {false, true, true, {"gift", "follow", "share"}},
      {true, false, true, {"comment", "follow", "share"}},
      {true, true, false, {"comment", "gift", "share"}},
      {false, false, false, {"share"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.source->read_comments = c.comments;
    f.source->read_gifts = c.gifts;
    f.source->read_follows = c.follows;
    f.connect();
    // The four calls are made within one event, so their order is fixed and the kinds can be
    // compared as a list.
    f.emit([](const LiveClientHandlers& h) {
      h.on_comment(LiveComment{"ana", "oi"});
      h.on_gift(LiveGift{"bia", false, 1, "Rosa"});
      h.on_follow(LiveUserAction{"caio"});
      h.on_share(LiveUserAction{"duda"});
    });
    ASSERT_TRUE(f.recorder.wait_messages(c.kinds.size()));
    std::vector<std::string> kinds;
    for (const auto& m : f.recorder.messages()) kinds.push_back(std::get<0>(m));
    EXPECT_EQ(kinds, c.kinds);
  }
  // A second fixture with the flags at their defaults checks the texts, which the table above
  // leaves out.
  Fixture f;
  f.connect();
  f.emit([](const LiveClientHandlers& h) {
    h.on_follow(LiveUserAction{"caio"});
    h.on_share(LiveUserAction{"duda"});
  });
  ASSERT_TRUE(f.recorder.wait_messages(2));
  EXPECT_EQ(f.recorder.messages(), (std::vector<Message>{{"follow", "caio", "comecou a seguir"},
                                                         {"share", "duda", "compartilhou a live"}}));
}

// Both the sentence and the number follow the language. For 1500 that gives 1.500 in Portuguese,
// 1,500 in English, plain 1500 in Spanish and a narrow no-break space in French. In German the
// gift stands in the middle of the sentence, so the text cannot be built by adding the gift to a
// fixed beginning.
TEST(TikTokSourceEvents, EventsAreWordedInTheInterfaceLanguageWithItsCounts) {
  struct Case {
    const char* language;
    std::vector<std::string> texts;  // a 1500-gift streak, one gift, a follow, a share
  };
  const std::vector<Case> cases = {
      {"pt", {"enviou 1.500x Rosa", "enviou Leão", "comecou a seguir", "compartilhou a live"}},
      {"en", {"sent 1,500x Rosa", "sent Leão", "started following", "shared the live"}},
      {"es", {"envió 1500x Rosa", "envió Leão", "comenzó a seguir", "compartió la live"}},
      {"fr", {"a envoyé 1\u202f500x Rosa", "a envoyé Leão", "a commencé à suivre", "a partagé le live"}},
      {"de",
       {"hat 1.500x Rosa geschickt", "hat Leão geschickt", "folgt jetzt", "hat den Livestream geteilt"}},
      {"it", {"ha inviato 1.500x Rosa", "ha inviato Leão", "ha iniziato a seguire", "ha condiviso la live"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    set_language(c.language);
    Fixture f;
    f.connect();
    f.emit([](const LiveClientHandlers& h) {
      h.on_gift(LiveGift{"ana", false, 1500, "Rosa"});
      h.on_gift(LiveGift{"bia", false, 1, "Leão"});
      h.on_follow(LiveUserAction{"caio"});
      h.on_share(LiveUserAction{"duda"});
    });
    const bool arrived = f.recorder.wait_messages(4);
    // Reset before the assertion and not after it: a failing ASSERT returns at once and would
    // leave the last language set for the tests that follow.
    set_language("pt");
    ASSERT_TRUE(arrived);
    EXPECT_EQ(f.recorder.messages(), (std::vector<Message>{{"gift", "ana", c.texts[0]},
                                                           {"gift", "bia", c.texts[1]},
                                                           {"follow", "caio", c.texts[2]},
                                                           {"share", "duda", c.texts[3]}}));
  }
}

// Viewers are told apart by id, and by name where the id is 0. The two bursts of 30 from id 1
// therefore add up to 60 despite the changed name, and the message uses the newest name. The burst
// of 50 from an "Ana" without an id is counted separately.
TEST(TikTokSourceEvents, LikesAddUpPerViewerAndSubscriptionsToldTwiceAreOne) {
  ManualClock clock;
  auto timings = fast_timings();
  timings.zombie_timeout = std::chrono::duration<double>(1e9);  // the clock jumps minutes
  timings.monotonic_seconds = clock.function();
  Fixture f(timings);
  f.source->likes_threshold = 50;
  f.connect();
  // The clock is set before the event is sent, so the handlers read the new time when they decide
  // whether a minute has passed.
  const auto at = [&](double seconds, std::function<void(const LiveClientHandlers&)> event) {
    clock.set(1000.0 + seconds);
    f.emit(std::move(event));
  };
  at(0, [](const LiveClientHandlers& h) {
    h.on_like(LiveLike{"Ana", 1, 30, 900});
    h.on_like(LiveLike{"Ana (new name)", 1, 30, 930});  // the same viewer: 60, announced
    h.on_like(LiveLike{"Ana", 1, 100, 1030});           // within the minute: waits
    h.on_like(LiveLike{"Ana", 0, 50, 1080});            // another viewer of that name
    h.on_like(LiveLike{"", 0, 500, 1580});              // nobody to thank
    h.on_subscription(LiveSubscription{"Bia", 2, 3});
    h.on_subscription(LiveSubscription{"Bia", 2, 0});  // TikTok's member message for the same one
    h.on_subscription(LiveSubscription{"Caio", 3, 0});
    h.on_question(LiveQuestion{"Duda", "que horas são?"});
    h.on_question(LiveQuestion{"", "who asks?"});
  });
  // Exactly 60 s after the first announcement, one more like releases the 100 that were held back,
  // giving 101. Bia's subscription with 4 months is told again, unlike the earlier repeat without
  // months.
  at(60, [](const LiveClientHandlers& h) {
    h.on_like(LiveLike{"Ana", 1, 1, 1581});  // a minute later: the 101 that waited
    h.on_subscription(LiveSubscription{"Bia", 2, 4});
  });
  // The threshold may be changed while connected and applies to the next burst: Enzo's 1500 likes
  // would pass 50 but stay below 2000, so no message appears for him.
  f.source->likes_threshold = 2000;
  at(200, [](const LiveClientHandlers& h) { h.on_like(LiveLike{"Enzo", 5, 1500, 3081}); });
  f.comment("end", "marker");
  ASSERT_TRUE(f.recorder.wait_messages(8));
  EXPECT_EQ(f.recorder.messages(), (std::vector<Message>{{"like", "Ana (new name)", "enviou 60 curtidas"},
                                                         {"like", "Ana", "enviou 50 curtidas"},
                                                         {"subscription", "Bia", "assinou (3 meses)"},
                                                         {"subscription", "Caio", "assinou"},
                                                         {"question", "Duda", "que horas são?"},
                                                         {"like", "Ana", "enviou 101 curtidas"},
                                                         {"subscription", "Bia", "assinou (4 meses)"},
                                                         {"comment", "end", "marker"}}));
  // Seven counts for eight messages, because the closing comment arrives through the plain
  // callback. Likes give the announced number, subscriptions their months, and a question or a
  // subscription with unknown months gives 0.
  EXPECT_EQ(f.recorder.record_counts(), (std::vector<long long>{60, 50, 3, 0, 0, 101, 4}));
}

// Entries without a user or without a name are left out, but the order is kept and the second
// "ana" is not removed, since two viewers may share a name. A list that ends up empty is still
// reported, so a display can clear the names it was showing.
TEST(TikTokSourceEvents, RoomViewersPassCountAndNicknamesInOrder) {
  Fixture f;
  f.connect();
  LiveRoomViewers mixed;
  mixed.total = 1234;
  mixed.top = {{std::nullopt},
               {LiveViewerUser{""}},
               {LiveViewerUser{"ana"}},
               {LiveViewerUser{"bia"}},
               {LiveViewerUser{"ana"}}};
  LiveRoomViewers nameless;
  nameless.total = 7;
  nameless.top = {{std::nullopt}, {LiveViewerUser{""}}};
  f.emit([&](const LiveClientHandlers& h) {
    h.on_room_viewers(mixed);
    h.on_room_viewers(nameless);
    h.on_room_viewers(LiveRoomViewers{});
  });
  ASSERT_TRUE(f.recorder.wait_tops(3));
  EXPECT_EQ(f.recorder.counts(), (std::vector<long long>{1234, 7, 0}));
  EXPECT_EQ(f.recorder.tops(), (std::vector<std::vector<std::string>>{{"ana", "bia", "ana"}, {}, {}}));
}

// ---- likes ----------------------------------------------------------------------------

TEST(LikeTally, EachViewersLikesAddUpToTheThresholdAndAreAnnouncedAtMostOnceAMinute) {
  struct Step {
    const char* viewer;
    long long likes, threshold;
    double now;
    std::optional<long long> announced;
  };
  // The largest value the count can hold, used to check that adding to it stops there instead of
  // overflowing.
  constexpr long long MOST = std::numeric_limits<long long>::max();
  // An announcement gives the whole sum and starts again from zero: 40, 40 and 30 reach 110, which
  // is told in full, and the next 15 begin a new count. In the second case 200 likes come too
  // early and wait; with 5 and 5 more they are told as 210 at second 60. In the last case MOST - 1
  // plus 5 stops at MOST.
  const std::vector<std::pair<const char*, std::vector<Step>>> cases = {
      {"bursts add up until the threshold",
       {{"ana", 40, 100, 0, {}}, {"ana", 40, 100, 1, {}}, {"ana", 30, 100, 2, 110}, {"ana", 15, 100, 3, {}}}},
      {"the threshold reached within the minute waits for the first burst after it",
       {{"ana", 100, 100, 0, 100},
        {"ana", 200, 100, 30, {}},
        {"ana", 5, 100, 59.9, {}},
        {"ana", 5, 100, 60, 210},  // a minute to the second is enough
        {"ana", 99, 100, 200, {}}}},
      {"each viewer has a count and a minute of their own",
       {{"ana", 100, 100, 0, 100},
        {"bia", 60, 100, 1, {}},
        {"ana", 60, 100, 2, {}},
        {"bia", 40, 100, 3, 100}}},
      {"a threshold of 0 or less counts as 1",
       {{"ana", 1, 0, 0, 1}, {"bia", 3, -5, 0, 3}, {"ana", 1, 0, 10, {}}, {"ana", 1, 0, 70, 2}}},
      {"bursts of none or fewer are not likes",
       {{"ana", 0, 1, 0, {}}, {"ana", -50, 1, 1, {}}, {"ana", 1, 1, 2, 1}}},
      {"counts gone wrong stop at the largest number",
       {{"ana", MOST, 100, 0, MOST}, {"bia", MOST - 1, MOST, 0, {}}, {"bia", 5, MOST, 1, MOST}}},
  };
  for (const auto& [what, steps] : cases) {
    // A new tally for each case, since several of them use the same viewer names and would
    // otherwise inherit likes and times.
    LikeTally tally;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const Step& step = steps[i];
      EXPECT_EQ(tally.add(step.viewer, step.likes, step.threshold, step.now), step.announced)
          << what << ", step " << i;
    }
  }
}

// The tally remembers a limited number of viewers. When it is full, a newcomer takes the place of
// the one whose last burst is the oldest, and the likes that viewer had waiting are lost.
TEST(LikeTally, TheViewerSeenLongestAgoIsForgottenFirst) {
  LikeTally tally;
  tally.add("first", 50, 100, 0);
  // One more than the last time used in the loop below, so the times passed to the tally keep
  // rising.
  constexpr double LATER = LikeTally::MAX_VIEWERS;
  // Together with "first" this fills the tally exactly, with one waiting like for each of these
  // viewers.
  for (std::size_t i = 1; i < LikeTally::MAX_VIEWERS; ++i)
    tally.add("v" + std::to_string(i), 1, 100, static_cast<double>(i));
  tally.add("first", 1, 100, LATER);  // seen again: now v1 is the one seen longest ago
  EXPECT_EQ(tally.viewers(), LikeTally::MAX_VIEWERS);
  tally.add("newcomer", 1, 100, LATER + 1);
  EXPECT_EQ(tally.viewers(), LikeTally::MAX_VIEWERS);
  // 50 and 1 were waiting, so 49 more reach the threshold of 100. In the same way v2 had 1 and
  // gets 99. v1 lost its 1 when the newcomer came, so the same 99 leave it one short.
  EXPECT_EQ(tally.add("first", 49, 100, LATER + 2), 100);        // kept its likes
  EXPECT_EQ(tally.add("v2", 99, 100, LATER + 3), 100);           // so did the others
  EXPECT_EQ(tally.add("v1", 99, 100, LATER + 4), std::nullopt);  // started again from nothing
}

}  // namespace
}  // namespace vocarel
