// Global shortcuts through RegisterHotKey, pressed with synthesized keyboard input.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/hotkeys/system_hotkeys.h"

namespace vocarel {
namespace {

using namespace std::chrono_literals;

// Plays the part of the interface thread's queue: posted actions are only stored, under a lock
// since they may come from another thread, until the test calls run_all.
class PostedTasks {
 public:
  // The returned function keeps a pointer to this object, so a test must declare its PostedTasks
  // before the hotkeys that use it; they are then destroyed first.
  PostToInterface post() {
    return [this](std::function<void()> task) {
      std::lock_guard lock(_mutex);
      _tasks.push_back(std::move(task));
    };
  }
  std::size_t waiting() {
    std::lock_guard lock(_mutex);
    return _tasks.size();
  }
  // Waits until at least expected tasks are posted, then a little longer, so a surplus shows.
  std::size_t waiting_after(std::size_t expected) {
    auto deadline = std::chrono::steady_clock::now() + 3s;
    // The lock is taken anew for each look and is free during the sleep, so a post can get in.
    // With expected 0 the loop ends at once and the pause below is the whole wait.
    while (waiting() < expected && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(150ms);
    return waiting();
  }
  void run_all() {
    std::deque<std::function<void()>> tasks;
    {
      std::lock_guard lock(_mutex);
      // Tasks are moved out under the lock and run without it: a task that posts again would
      // otherwise block on the mutex. What it posts waits for the next run_all.
      tasks.swap(_tasks);
    }
    for (auto& task : tasks) task();
  }

 private:
  std::mutex _mutex;
  std::deque<std::function<void()>> _tasks;
};

KeyCombination keys(const char* text) { return parse_key_combination(text).value(); }

INPUT key_input(WORD virtual_key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtual_key;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return input;
}

// Presses the modifiers, taps the key, releases the modifiers.
void press(std::initializer_list<WORD> modifiers, WORD key) {
  std::vector<INPUT> inputs;
  for (WORD modifier : modifiers) inputs.push_back(key_input(modifier, false));
  inputs.push_back(key_input(key, false));
  inputs.push_back(key_input(key, true));
  // Ctrl+Alt+S becomes six events: Ctrl down, Alt down, S down, S up, Alt up, Ctrl up. One
  // SendInput call keeps other input from slipping in between.
  for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it)
    inputs.push_back(key_input(*it, true));
  ASSERT_EQ(SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)), inputs.size());
}

TEST(WindowsHotkeys, APressPostsItsActionOnceAndUnbindingStopsIt) {
  PostedTasks tasks;
  auto hotkeys = make_global_hotkeys(tasks.post());
  int skips = 0;
  ASSERT_EQ(hotkeys->bind(keys("Ctrl+Alt+S"), [&] { ++skips; }), HotkeyBinding::bound);
  ASSERT_EQ(hotkeys->bind(keys("Ctrl+Shift+F9"), [] {}), HotkeyBinding::bound);

  press({VK_CONTROL, VK_MENU}, 'S');
  EXPECT_EQ(tasks.waiting_after(1), 1u);
  EXPECT_EQ(skips, 0) << "the action runs where the post function puts it";
  tasks.run_all();
  EXPECT_EQ(skips, 1);

  // Ctrl+S without Alt must not count as Ctrl+Alt+S. run_all has emptied the queue, so zero is the
  // right count from here on.
  press({VK_CONTROL}, 'S');
  EXPECT_EQ(tasks.waiting_after(0), 0u);

  hotkeys->unbind_all();
  press({VK_CONTROL, VK_MENU}, 'S');
  EXPECT_EQ(tasks.waiting_after(0), 0u);
}

TEST(WindowsHotkeys, ACombinationRegisteredElsewhereIsReportedTaken) {
  PostedTasks tasks;
  auto hotkeys = make_global_hotkeys(tasks.post());
  constexpr int OTHER_ID = 0x77;
  // A null window ties the registration to this thread, which therefore also has to be the one
  // that removes it below.
  ASSERT_TRUE(RegisterHotKey(nullptr, OTHER_ID, MOD_CONTROL | MOD_ALT, 'T'));
  EXPECT_EQ(hotkeys->bind(keys("Ctrl+Alt+T"), [] {}), HotkeyBinding::taken);
  EXPECT_EQ(hotkeys->bind(keys("Ctrl+Alt+Y"), [] {}), HotkeyBinding::bound);
  EXPECT_EQ(hotkeys->bind(keys("alt+ctrl+y"), [] {}), HotkeyBinding::taken) << "one action per combination";
  ASSERT_TRUE(UnregisterHotKey(nullptr, OTHER_ID));
  // The refused attempt left nothing behind: once the other registration is gone, the same object
  // can bind the combination.
  EXPECT_EQ(hotkeys->bind(keys("Ctrl+Alt+T"), [] {}), HotkeyBinding::bound);
}

TEST(WindowsHotkeys, StoppingReleasesEveryCombination) {
  PostedTasks tasks;
  auto first = make_global_hotkeys(tasks.post());
  ASSERT_EQ(first->bind(keys("Ctrl+Alt+1"), [] {}), HotkeyBinding::bound);
  ASSERT_EQ(first->bind(keys("Super+F12"), [] {}), HotkeyBinding::bound);
  // Destroying the object must have released its combinations by the time reset returns, as the
  // second one binds them straight away.
  first.reset();
  auto second = make_global_hotkeys(tasks.post());
  EXPECT_EQ(second->bind(keys("Ctrl+Alt+1"), [] {}), HotkeyBinding::bound);
  EXPECT_EQ(second->bind(keys("Super+F12"), [] {}), HotkeyBinding::bound);
}

}  // namespace
}  // namespace vocarel
