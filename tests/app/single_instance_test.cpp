// One launch per data folder: a second one finds the lock taken and shows the running
// window; a lock left by a process that is gone does not count, nor does another folder.
#include "ui/single_instance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QSysInfo>
#include <QTest>
#include <QWidget>
#include <fstream>

#include "platform/instance/instance_channel.h"
#include "tests/foundation/test_support.h"

namespace vocarel::testing {
namespace {

// A launch for a data folder, over the channel the program uses.
SingleInstance launch(const std::filesystem::path& data_folder) {
  return SingleInstance(data_folder, make_instance_channel(data_folder));
}

TEST(SingleInstance, ASecondLaunchShowsTheRunningWindow) {
  ScratchFolder data;
  SingleInstance running = launch(data.path());
  ASSERT_TRUE(running.is_first());
  QWidget window;
  window.showMinimized();
  window.hide();
  running.show_on_request(&window);
  ASSERT_TRUE(running.listening());

  SingleInstance second = launch(data.path());
  EXPECT_FALSE(second.is_first());
  EXPECT_TRUE(second.ask_running_to_show(std::chrono::seconds(5)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }, 5000));
  EXPECT_FALSE(window.isMinimized());

  // A third launch is answered as well: the channel serves one request after another.
  SingleInstance third = launch(data.path());
  EXPECT_FALSE(third.is_first());
  EXPECT_TRUE(third.ask_running_to_show(std::chrono::seconds(5)));

  // Another data folder (another user) runs a program of its own.
  ScratchFolder other;
  EXPECT_TRUE(launch(other.path()).is_first());
}

// The lock file's permission bits, under the usual mask that lets others read new files.
mode_t lock_mode(const ScratchFolder& data) {
  struct stat status {};
  if (stat((data / INSTANCE_LOCK_FILENAME).c_str(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

TEST(SingleInstance, TheLockGoesWithItsLaunchAndWithAProcessThatIsGone) {
  const mode_t old_mask = umask(022);
  ScratchFolder data;
  {
    SingleInstance first = launch(data.path());
    ASSERT_TRUE(first.is_first());
    EXPECT_EQ(lock_mode(data), 0600u);  // the user's alone, like every file of the program's
  }
  EXPECT_TRUE(launch(data.path()).is_first());

  // A run that was killed leaves its lock file behind, naming a process that is no more.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  waitpid(child, nullptr, 0);
  {
    std::ofstream lock(data / INSTANCE_LOCK_FILENAME);
    lock << child << "\nvocarel\n" << QSysInfo::machineHostName().toStdString() << "\n";
  }
  SingleInstance after_crash = launch(data.path());
  EXPECT_TRUE(after_crash.is_first());
  EXPECT_EQ(lock_mode(data), 0600u);
  umask(old_mask);
}

TEST(SingleInstance, NobodyAnsweringIsReportedAfterThePatience) {
  ScratchFolder data;
  SingleInstance running = launch(data.path());  // holds the lock but never listens
  SingleInstance second = launch(data.path());
  ASSERT_FALSE(second.is_first());
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_FALSE(second.ask_running_to_show(std::chrono::milliseconds(300)));
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(3));
}

}  // namespace
}  // namespace vocarel::testing
