// The streamer's hand on the speech queue: skip, clear, pause and resume, the queue's two
// bounds (the age of a phrase at its turn, the number waiting) with their counts, and the
// voice previews that pass the queue by.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <thread>

#include "core/tts_engine.h"

namespace vocarel {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Online-voice pieces whose rendering and playback a test can hold; playback ends early
// when the engine's stop flag is set, as the real players do.
struct Stage {
  // Guards the sets and vectors below, which the test thread and the engine's worker share;
  // clock_ms is atomic because parts.now reads it without this lock.
  std::mutex mutex;
  std::condition_variable changed;
  std::set<std::string> hold_render;  // rendering of these texts waits for release()
  std::set<std::string> hold_play;    // playback of these texts waits for release() or a stop
  std::vector<std::string> rendered, started, played, cut;
  std::atomic<long long> clock_ms{0};

  // Erasing from both sets lets one call free whichever step is held. It happens under the lock,
  // so a step about to wait cannot miss the wake-up.
  void release(const std::string& text) {
    std::lock_guard lock(mutex);
    hold_render.erase(text);
    hold_play.erase(text);
    changed.notify_all();
  }
  // Waits until pred holds; false after two seconds.
  template <typename Pred>
  bool wait(Pred pred) {
    // pred runs with the mutex already held, so it reads the vectors directly and must not lock
    // the mutex itself.
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 2s, [&] { return pred(); });
  }
};

// Plays what the online voice sent (the phrase's text) until it is released or stopped.
class StageOutput : public PhraseOutput {
 public:
  StageOutput(std::shared_ptr<Stage> stage, const std::atomic<bool>& stop)
      : _stage(std::move(stage)), _stop(stop) {}
  void pcm(std::span<const std::int16_t>) override { ADD_FAILURE() << "only online phrases here"; }
  void mp3(std::span<const std::uint8_t> bytes) override { _text.append(bytes.begin(), bytes.end()); }
  void finish() override {
    Stage& s = *_stage;
    std::unique_lock lock(s.mutex);
    s.started.push_back(_text);
    s.changed.notify_all();
    while (s.hold_play.count(_text) && !_stop.load()) s.changed.wait_for(lock, 5ms);
    (_stop.load() ? s.cut : s.played).push_back(_text);
    s.changed.notify_all();
  }

 private:
  std::shared_ptr<Stage> _stage;
  const std::atomic<bool>& _stop;
  std::string _text;
};

struct QueueRig {
  // The fakes below copy this pointer, so the stage outlives the rig if the worker is still inside
  // one of them.
  std::shared_ptr<Stage> stage = std::make_shared<Stage>();
  std::unique_ptr<TTSEngine> engine;

  explicit QueueRig(const std::string& /*name*/) {
    TTSEngine::Parts parts;
    auto s = stage;
    parts.synth_online = [s](const std::string& text, const std::string&, int,
                             const std::function<void(std::span<const std::uint8_t>)>& on_audio) {
      {
        std::unique_lock lock(s->mutex);
        s->rendered.push_back(text);
        s->changed.notify_all();
        s->changed.wait(lock, [&] { return !s->hold_render.count(text); });
      }
      on_audio(
          std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    };
    parts.open_output = [s](const PhraseFormat&,
                            const std::atomic<bool>& stop) -> std::unique_ptr<PhraseOutput> {
      return std::make_unique<StageOutput>(s, stop);
    };
    parts.now = [s] { return Clock::time_point(std::chrono::milliseconds(s->clock_ms.load())); };
    engine = std::make_unique<TTSEngine>(std::move(parts));
    engine->configure("tiktok", "edge:pt-BR-FranciscaNeural");
  }

  // Call this before speak(): a hold set later can arrive after the worker has passed the step.
  void hold_play(const std::string& text) {
    std::lock_guard lock(stage->mutex);
    stage->hold_play.insert(text);
  }
  void hold_render(const std::string& text) {
    std::lock_guard lock(stage->mutex);
    stage->hold_render.insert(text);
  }
  bool rendered(const std::string& text) {
    return stage->wait([&] { return std::count(stage->rendered.begin(), stage->rendered.end(), text) > 0; });
  }
  bool playing(const std::string& text) {
    return stage->wait([&] { return std::count(stage->started.begin(), stage->started.end(), text) > 0; });
  }
  // The wait's result is dropped: on a timeout the shorter list comes back and the caller's
  // comparison reports it.
  std::vector<std::string> played_after(std::size_t count) {
    stage->wait([&] { return stage->played.size() >= count; });
    std::lock_guard lock(stage->mutex);
    return stage->played;
  }
  std::vector<std::string> cut() {
    std::lock_guard lock(stage->mutex);
    return stage->cut;
  }
};

TEST(QueueControls, SkipEndsThePlayingPhraseAtOnceAndTheNextFollows) {
  QueueRig rig("skip");
  rig.hold_play("a");
  rig.engine->speak("tiktok", "a");
  rig.engine->speak("tiktok", "b");
  ASSERT_TRUE(rig.playing("a"));
  rig.engine->skip_current();
  // "a" ends in cut, so "b" is the first entry of played.
  EXPECT_EQ(rig.played_after(1), std::vector<std::string>{"b"});
  EXPECT_EQ(rig.cut(), std::vector<std::string>{"a"});
  // A skip with nothing playing touches nothing that comes later.
  rig.engine->skip_current();
  rig.engine->speak("tiktok", "c");
  EXPECT_EQ(rig.played_after(2), (std::vector<std::string>{"b", "c"}));
}

TEST(QueueControls, ASkipWhileThePhraseIsRenderedKeepsItFromSounding) {
  QueueRig rig("skip_render");
  rig.hold_render("a");
  rig.engine->speak("tiktok", "a");
  rig.engine->speak("tiktok", "b");
  ASSERT_TRUE(rig.rendered("a"));
  rig.engine->skip_current();
  // The held rendering does not react to the skip, so it has to be released. Were "a" then handed
  // to the player with stop set, it would show up in cut.
  rig.stage->release("a");
  EXPECT_EQ(rig.played_after(1), std::vector<std::string>{"b"});
  EXPECT_TRUE(rig.cut().empty());
}

TEST(QueueControls, ClearDropsTheWaitingPhrasesAndLetsTheCurrentOneEnd) {
  QueueRig rig("clear");
  rig.hold_play("a");
  for (const char* text : {"a", "b", "c"}) rig.engine->speak("tiktok", text);
  // Once "a" is being rendered it has left the queue, so the count below is 2, "b" and "c";
  // without this wait it could still be 3.
  ASSERT_TRUE(rig.rendered("a"));
  EXPECT_EQ(rig.engine->counts().waiting, 2u);
  rig.engine->clear_waiting();
  EXPECT_EQ(rig.engine->counts().waiting, 0u);
  rig.stage->release("a");
  rig.engine->speak("tiktok", "d");
  EXPECT_EQ(rig.played_after(2), (std::vector<std::string>{"a", "d"}));
  const auto counts = rig.engine->counts();
  EXPECT_EQ(counts.too_old + counts.overflow, 0u);  // the user's clear is no drop by a bound
}

// A moderator's deletion takes back the phrases still waiting of that message, that viewer or
// that platform's chat; the one being spoken and the other platforms' go on.
TEST(QueueControls, DeletedChatLeavesTheWaitingPhrases) {
  struct Case {
    ChatDeletion deletion;
    std::vector<std::string> played;
  };
  const std::vector<Case> cases = {
      {{"twitch", "m2", ""}, {"a", "c", "d", "e"}},
      {{"twitch", "", "troll"}, {"a", "d", "e"}},
      {{"twitch", "", ""}, {"a", "e"}},
      {{"kick", "m2", ""}, {"a", "b", "c", "d", "e"}},    // the same id on another platform
      {{"twitch", "m1", ""}, {"a", "b", "c", "d", "e"}},  // already being spoken
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deletion.platform + "/" + c.deletion.message_id + "/" + c.deletion.sender);
    QueueRig rig("deleted");
    rig.hold_play("a");
    rig.engine->speak_from("tiktok", "a", {"twitch", "m1", "ana"});
    rig.engine->speak_from("tiktok", "b", {"twitch", "m2", "troll"});
    rig.engine->speak_from("tiktok", "c", {"twitch", "m3", "troll"});
    rig.engine->speak_from("tiktok", "d", {"twitch", "m4", "bia"});
    rig.engine->speak("tiktok", "e");
    ASSERT_TRUE(rig.rendered("a"));
    const std::size_t waiting = rig.engine->counts().waiting;
    EXPECT_EQ(rig.engine->remove_waiting(c.deletion), waiting - (c.played.size() - 1));
    rig.stage->release("a");
    EXPECT_EQ(rig.played_after(c.played.size()), c.played);
  }
}

TEST(QueueControls, PauseLetsThePlayingPhraseEndAndStartsNothingUntilResumed) {
  QueueRig rig("pause");
  rig.hold_play("a");
  rig.engine->speak("tiktok", "a");
  rig.engine->speak("tiktok", "b");
  ASSERT_TRUE(rig.playing("a"));
  rig.engine->set_paused(true);
  rig.stage->release("a");
  EXPECT_EQ(rig.played_after(1), std::vector<std::string>{"a"});
  // Gives the worker time to start "b" if the pause did not hold; the next call returns at once,
  // as played already has one entry.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(rig.played_after(1), std::vector<std::string>{"a"});
  EXPECT_EQ(rig.engine->counts().waiting, 1u);
  EXPECT_TRUE(rig.engine->counts().paused);
  rig.engine->set_paused(false);
  EXPECT_EQ(rig.played_after(2), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(rig.engine->counts().paused);
}

TEST(QueueControls, BeyondTheBoundTheOldestWaitingPhrasesGoAndAreCounted) {
  QueueRig rig("bound");
  rig.engine->set_limits({60, 2});
  rig.hold_play("a");
  rig.engine->speak("tiktok", "a");
  ASSERT_TRUE(rig.rendered("a"));
  // With room for two, "d" pushes out "b" and leaves "c" and "d". The tighter bound further down
  // then drops "c", which brings the overflow count to 2.
  for (const char* text : {"b", "c", "d"}) rig.engine->speak("tiktok", text);
  auto counts = rig.engine->counts();
  EXPECT_EQ(counts.waiting, 2u);
  EXPECT_EQ(counts.overflow, 1u);
  // A tighter bound set at run time applies to what already waits.
  rig.engine->set_limits({60, 1});
  counts = rig.engine->counts();
  EXPECT_EQ(counts.waiting, 1u);
  EXPECT_EQ(counts.overflow, 2u);
  rig.stage->release("a");
  EXPECT_EQ(rig.played_after(2), (std::vector<std::string>{"a", "d"}));
}

TEST(QueueControls, APhraseOlderThanTheAgeLimitAtItsTurnIsSkippedAndCounted) {
  QueueRig rig("age");
  rig.hold_play("a");
  rig.engine->speak("tiktok", "a");
  ASSERT_TRUE(rig.rendered("a"));
  rig.engine->speak("tiktok", "old");
  // "old" is queued at 0 ms, "on time" at 60000 and "new" at 60001. When "a" is released the clock
  // reads 60001, so their ages are 60001, 1 and 0 ms, and "old" alone is past the limit.
  rig.stage->clock_ms += 60'000;  // exactly the limit is still in time
  rig.engine->speak("tiktok", "on time");
  rig.stage->clock_ms += 1;
  rig.engine->speak("tiktok", "new");
  rig.stage->release("a");
  EXPECT_EQ(rig.played_after(3), (std::vector<std::string>{"a", "on time", "new"}));
  const auto counts = rig.engine->counts();
  EXPECT_EQ(counts.too_old, 1u);
  EXPECT_EQ(counts.overflow, 0u);
}

TEST(QueueControls, ZeroLiftsBothBounds) {
  QueueRig rig("unbounded");
  rig.engine->set_limits({0, 0});
  rig.hold_play("a");
  rig.engine->speak("tiktok", "a");
  ASSERT_TRUE(rig.rendered("a"));
  // Five more than SPEECH_MAX_QUEUE wait here; with "a" that makes the SPEECH_MAX_QUEUE + 6
  // phrases played in the end. The clock then moves on by an hour to test the age bound as well.
  for (int i = 0; i < SPEECH_MAX_QUEUE + 5; ++i) rig.engine->speak("tiktok", "p" + std::to_string(i));
  rig.stage->clock_ms += 3'600'000;
  EXPECT_EQ(rig.engine->counts().waiting, static_cast<std::size_t>(SPEECH_MAX_QUEUE + 5));
  rig.stage->release("a");
  EXPECT_EQ(rig.played_after(SPEECH_MAX_QUEUE + 6).size(), static_cast<std::size_t>(SPEECH_MAX_QUEUE + 6));
  const auto counts = rig.engine->counts();
  EXPECT_EQ(counts.too_old + counts.overflow, 0u);
}

// A voice heard on request comes before the chat, paused or not; the chat phrase it cuts
// is said again whole, and a newer preview takes the place of one still sounding.
TEST(QueueControls, APreviewIsHeardFirstEvenWhilePausedAndTheChatPhraseItCutsComesBackWhole) {
  QueueRig rig("preview");
  rig.engine->set_paused(true);
  rig.engine->speak("tiktok", "a");
  rig.engine->speak("tiktok", "b");
  rig.engine->preview("tiktok", "sample");
  EXPECT_EQ(rig.played_after(1), std::vector<std::string>{"sample"});
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(rig.played_after(1), std::vector<std::string>{"sample"});  // the queue stays paused
  EXPECT_EQ(rig.engine->counts().waiting, 2u);

  rig.hold_play("a");
  rig.engine->set_paused(false);
  ASSERT_TRUE(rig.playing("a"));
  rig.hold_play("first");
  rig.engine->preview("tiktok", "first");
  ASSERT_TRUE(rig.playing("first"));
  rig.engine->preview("tiktok", "second");  // the streamer picked another voice meanwhile
  rig.stage->release("a");
  EXPECT_EQ(rig.played_after(4), (std::vector<std::string>{"sample", "second", "a", "b"}));
  EXPECT_EQ(rig.cut(), (std::vector<std::string>{"a", "first"}));
  const auto counts = rig.engine->counts();
  EXPECT_EQ(counts.waiting, 0u);
  EXPECT_EQ(counts.too_old + counts.overflow, 0u);
}

}  // namespace
}  // namespace vocarel
