/*
 * Drives global X11 hotkeys on a private X display: xdotool presses keys there and the tests count
 * what reaches a queue. A press goes from the grab to the post function, which only queues it; the
 * bound action runs when a test drains the queue on its own thread. One display serves the whole
 * suite, while each fixture test gets its own queue and hotkeys object. The final test uses
 * neither and checks the outcome when no display can be opened.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/hotkeys/system_hotkeys.h"
#include "platform/hotkeys/x11_hotkeys_linux.h"
#include "tests/hotkeys/private_display.h"
#include "tests/voice/test_wait.h"

namespace vocarel {
namespace {

using namespace std::chrono_literals;
using testing::PrivateDisplay;
using testing::wait_until;

// Stands in for the window's event loop: posted tasks wait here until the test runs them.
class PostedTasks {
 public:
  PostToInterface post() {
    // The returned function keeps a pointer to this queue, so the queue must outlive whatever
    // holds the function.
    return [this](std::function<void()> task) {
      std::lock_guard lock(_mutex);
      _tasks.push_back(std::move(task));
    };
  }
  std::size_t waiting() {
    std::lock_guard lock(_mutex);
    return _tasks.size();
  }
  void run_all() {
    std::deque<std::function<void()>> tasks;
    {
      std::lock_guard lock(_mutex);
      // Swapping under the lock and running outside it lets a task post again without deadlocking
      // on the mutex. Whatever is posted meanwhile waits for the next call.
      tasks.swap(_tasks);
    }
    for (auto& task : tasks) task();
  }

 private:
  std::mutex _mutex;
  std::deque<std::function<void()>> _tasks;
};

// Text that does not parse makes value() throw, so a typo fails the test instead of binding
// another combination.
KeyCombination keys(const char* text) { return parse_key_combination(text).value(); }

class X11Hotkeys : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { display = std::make_unique<PrivateDisplay>(170, 179); }
  static void TearDownTestSuite() { display.reset(); }

  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with a null
    // hotkeys object.
    if (!display->running()) GTEST_FAIL() << "no Xvfb could start on :170 to :179";
    hotkeys = make_x11_hotkeys(display->name().c_str(), tasks.post());
    ASSERT_NE(hotkeys, nullptr);
  }

  // Presses and waits until as many tasks are posted as expected, then a little longer, so a
  // surplus one would show.
  std::size_t posted_after(const std::string& xdotool_arguments, std::size_t expected) {
    EXPECT_TRUE(display->xdotool(xdotool_arguments)) << xdotool_arguments;
    // With 0 expected this returns at once, and only the pause below gives an unwanted press time
    // to show. The count covers the whole queue, so tasks left undrained by an earlier call are
    // included.
    wait_until([&] { return tasks.waiting() >= expected; }, 3000ms);
    std::this_thread::sleep_for(150ms);
    return tasks.waiting();
  }

  static std::unique_ptr<PrivateDisplay> display;
  PostedTasks tasks;
  // Declared after the queue and therefore destroyed before it, because the post function given to
  // it points into that queue.
  std::unique_ptr<GlobalHotkeys> hotkeys;
};

std::unique_ptr<PrivateDisplay> X11Hotkeys::display;

TEST_F(X11Hotkeys, APressPostsItsActionOnceAndOnlyForItsOwnModifiers) {
  int skips = 0;
  int clears = 0;
  ASSERT_EQ(hotkeys->bind(keys("Ctrl+Alt+S"), [&] { ++skips; }), HotkeyBinding::bound);
  ASSERT_EQ(hotkeys->bind(keys("Ctrl+Shift+F9"), [&] { ++clears; }), HotkeyBinding::bound);

  EXPECT_EQ(posted_after("key ctrl+alt+s", 1), 1u);
  EXPECT_EQ(skips, 0) << "the action runs where the post function puts it, not on the grab's thread";
  tasks.run_all();
  EXPECT_EQ(skips, 1);
  EXPECT_EQ(clears, 0);

  // One modifier too few and one too many: neither press may match the Ctrl+Alt+S grab.
  EXPECT_EQ(posted_after("key ctrl+s", 0), 0u);
  EXPECT_EQ(posted_after("key ctrl+alt+shift+s", 0), 0u);

  EXPECT_EQ(posted_after("key ctrl+shift+F9", 1), 1u);
  tasks.run_all();
  EXPECT_EQ(clears, 1);
  EXPECT_EQ(skips, 1);
}

TEST_F(X11Hotkeys, ACombinationWorksWithNumLockAndCapsLockOn) {
  int presses = 0;
  ASSERT_EQ(hotkeys->bind(keys("Super+Pause"), [&] { ++presses; }), HotkeyBinding::bound);
  // Each press toggles its lock, so the third one switches Num Lock off again and leaves Caps Lock
  // alone on.
  const char* locks[] = {"Num_Lock", "Caps_Lock", "Num_Lock"};  // num, num+caps, caps
  for (const char* lock : locks) {
    SCOPED_TRACE(lock);
    ASSERT_TRUE(display->xdotool(std::string("key ") + lock));
    EXPECT_EQ(posted_after("key super+Pause", 1), 1u);
    tasks.run_all();
  }
  // Caps Lock is still on after the loop. The display is shared by the suite, so leaving it on
  // would carry over into later tests.
  ASSERT_TRUE(display->xdotool("key Caps_Lock"));
  EXPECT_EQ(presses, 3);
}

TEST_F(X11Hotkeys, AHeldCombinationCountsAsOnePress) {
  int presses = 0;
  ASSERT_EQ(hotkeys->bind(keys("Ctrl+Alt+H"), [&] { ++presses; }), HotkeyBinding::bound);
  // Holding the key for over a second gives auto-repeat time to produce surplus tasks if repeats
  // were counted as presses.
  ASSERT_TRUE(display->xdotool("keydown ctrl+alt+h sleep 1.2 keyup h"));
  ASSERT_TRUE(display->xdotool("keyup alt keyup ctrl"));
  // The queue was not drained after the hold, so 2 means one task for the hold and one for this
  // new press.
  EXPECT_EQ(posted_after("key ctrl+alt+h", 2), 2u);
}

TEST_F(X11Hotkeys, UnbindingStopsTheActionsAndFreesTheCombinations) {
  ASSERT_EQ(hotkeys->bind(keys("Ctrl+Alt+U"), [] {}), HotkeyBinding::bound);
  hotkeys->unbind_all();
  EXPECT_EQ(posted_after("key ctrl+alt+u", 0), 0u);

  auto other = make_x11_hotkeys(display->name().c_str(), tasks.post());
  // A second client getting the combination shows that the grab itself was released, not just the
  // action dropped. That client must go before the first one can bind it again.
  EXPECT_EQ(other->bind(keys("Ctrl+Alt+U"), [] {}), HotkeyBinding::bound);
  other.reset();

  ASSERT_EQ(hotkeys->bind(keys("Ctrl+Alt+U"), [] {}), HotkeyBinding::bound);
  EXPECT_EQ(posted_after("key ctrl+alt+u", 1), 1u);
}

TEST_F(X11Hotkeys, ACombinationHeldElsewhereIsReportedTakenAndTheConnectionGoesOn) {
  PostedTasks elsewhere_tasks;
  auto elsewhere = make_x11_hotkeys(display->name().c_str(), elsewhere_tasks.post());
  ASSERT_EQ(elsewhere->bind(keys("Ctrl+Alt+T"), [] {}), HotkeyBinding::bound);

  EXPECT_EQ(hotkeys->bind(keys("Ctrl+Alt+T"), [] {}), HotkeyBinding::taken);
  EXPECT_EQ(posted_after("key ctrl+alt+t", 0), 0u);
  EXPECT_EQ(elsewhere_tasks.waiting(), 1u) << "the other client keeps its grab";

  ASSERT_EQ(hotkeys->bind(keys("Ctrl+Alt+Y"), [] {}), HotkeyBinding::bound);
  // Order and letter case differ, but the combination is the one bound just above.
  EXPECT_EQ(hotkeys->bind(keys("alt+ctrl+y"), [] {}), HotkeyBinding::taken) << "one action per combination";
  EXPECT_EQ(posted_after("key ctrl+alt+y", 1), 1u);

  elsewhere.reset();
  EXPECT_EQ(hotkeys->bind(keys("Ctrl+Alt+T"), [] {}), HotkeyBinding::bound)
      << "a refusal left nothing grabbed";
}

TEST_F(X11Hotkeys, AKeyTheKeyboardLacksIsReportedAsSuch) {
  // Xvfb's built-in keyboard stops at F12... except where its map says otherwise.
  auto missing = keys("Ctrl+F24");
  HotkeyBinding outcome = hotkeys->bind(missing, [] {});
  if (outcome == HotkeyBinding::bound) GTEST_SKIP() << "this server's keyboard has an F24";
  EXPECT_EQ(outcome, HotkeyBinding::unknown_key);
}

TEST_F(X11Hotkeys, StoppingWithGrabsAndAPressInFlightEndsCleanly) {
  std::atomic<int> presses = 0;
  for (const char* text : {"Ctrl+Alt+1", "Ctrl+Alt+2", "Ctrl+Alt+3"}) {
    ASSERT_EQ(hotkeys->bind(keys(text), [&] { ++presses; }), HotkeyBinding::bound);
  }
  ASSERT_TRUE(display->xdotool("key ctrl+alt+1 key ctrl+alt+2"));
  hotkeys.reset();
  tasks.run_all();
  // Two presses were sent, but how many were posted before the reset depends on timing, so only
  // the upper bound holds. Tasks already queued run after the hotkeys object is gone and must not
  // depend on it.
  EXPECT_LE(presses.load(), 2);
}

TEST(GlobalHotkeysFactory, WithoutAnXDisplayEveryBindIsUnavailable) {
  // The environment belongs to the whole process, so the value is put back afterwards. The
  // optional tells an unset variable, which stays unset, from an empty one.
  std::optional<std::string> saved;
  if (const char* value = std::getenv("DISPLAY")) saved = value;
  unsetenv("DISPLAY");
  auto hotkeys = make_global_hotkeys([](std::function<void()>) {});
  EXPECT_EQ(hotkeys->bind(keys("Ctrl+Alt+S"), [] {}), HotkeyBinding::unavailable);
  hotkeys->unbind_all();
  if (saved) setenv("DISPLAY", saved->c_str(), 1);
  // Here the X11 factory answers with null, while the general factory above still gives an object
  // whose binds report unavailable.
  EXPECT_EQ(make_x11_hotkeys(":178.5", [](std::function<void()>) {}), nullptr);
}

}  // namespace
}  // namespace vocarel
