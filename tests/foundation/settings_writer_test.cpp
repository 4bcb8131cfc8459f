// Saves written on the writer's thread: the interface never waits on the disk, the newest
// settings are what the file holds at the end, and nothing a failed write carried is lost.
#include "core/settings_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/settings.h"
#include "test_support.h"

namespace vocarel {
namespace {

using namespace std::chrono_literals;
using testing::read_bytes;
using testing::ScratchFolder;
using testing::write_bytes;
namespace fs = std::filesystem;

// A disk that the test holds up (the first write waits until released) or makes refuse
// (each write while refusing throws), and that notes the volume of every write it gets.
struct SlowDisk {
  std::mutex mutex;
  std::condition_variable changed;
  bool hold_first = false;
  bool entered = false;
  bool released = false;
  int refusals_left = 0;
  std::vector<double> volumes;

  SettingsWriter::Write write() {
    return [this](const fs::path& path, SettingsSnapshot& snapshot) {
      std::unique_lock lock(mutex);
      volumes.push_back(nlohmann::json::parse(snapshot.text)["volume"].get<double>());
      if (hold_first && !entered) {
        entered = true;
        changed.notify_all();
        changed.wait(lock, [this] { return released; });
      }
      if (refusals_left > 0) {
        --refusals_left;
        throw std::runtime_error("cannot write " + path.string() + ": No space left on device");
      }
      lock.unlock();
      write_settings_snapshot(path, snapshot);
    };
  }
  void wait_until_entered() {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 5s, [this] { return entered; }));
  }
  void release() {
    const std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
};

double stored_volume(const ScratchFolder& folder) { return Settings(folder.path()).get(setting::VOLUME); }

TEST(SettingsWriter, SetsReturnWhileTheDiskHoldsAWriteUpAndTheFileEndsWithTheNewestValue) {
  ScratchFolder folder;
  SlowDisk disk;
  disk.hold_first = true;
  {
    Settings settings(folder.path());
    settings.write_in_background({}, disk.write());
    settings.set(setting::VOLUME, 0.1);
    disk.wait_until_entered();
    // The interface's side, while the first write is held: each set must come back.
    auto interface = std::async(std::launch::async, [&] {
      for (double volume : {0.2, 0.3, 0.4}) settings.set(setting::VOLUME, volume);
    });
    const bool returned = interface.wait_for(5s) == std::future_status::ready;
    disk.release();
    interface.get();
    ASSERT_TRUE(returned) << "a set waited for the disk";
  }  // the close: everything handed over is written before the settings go
  EXPECT_DOUBLE_EQ(stored_volume(folder), 0.4);
  // In order, and the steps that waited behind the held write were replaced by the newest.
  EXPECT_EQ(disk.volumes, (std::vector<double>{0.1, 0.4}));
}

TEST(SettingsWriter, AFailedWriteIsToldAndTriedAgainAtTheEndWithoutLosingTheUnreadableFilesCopy) {
  ScratchFolder folder;
  write_bytes(folder / "config.json", "{\"volume\": 0.5,");  // a hand edit cut short
  SlowDisk disk;
  disk.refusals_left = 2;
  std::mutex told_mutex;
  std::vector<std::string> told;
  Settings settings(folder.path());
  settings.write_in_background(
      [&](const std::string& reason) {
        const std::lock_guard lock(told_mutex);
        told.push_back(reason);
      },
      disk.write());
  settings.set(setting::VOLUME, 0.25);
  try {
    settings.finish_saves();  // the write and its retry both refused
    ADD_FAILURE() << "finish_saves() hid a failed write";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos) << e.what();
  }
  {
    const std::lock_guard lock(told_mutex);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_NE(told[0].find("No space left on device"), std::string::npos) << told[0];
  }
  EXPECT_EQ(read_bytes(folder / "config.json"), "{\"volume\": 0.5,");

  // A newer value takes over the copy still to be made; its write fails once more, and the
  // retry at the end, with room again, writes the copy first, then the newest settings.
  {
    const std::lock_guard lock(disk.mutex);
    disk.refusals_left = 1;
  }
  settings.set(setting::VOLUME, 0.3);
  settings.finish_saves();
  EXPECT_EQ(read_bytes(folder / "config.json.bad"), "{\"volume\": 0.5,");
  EXPECT_DOUBLE_EQ(stored_volume(folder), 0.3);
  const std::lock_guard lock(told_mutex);
  EXPECT_EQ(told.size(), 3u);
}

// A refusal and settings too large for the file are thrown by the set itself, as when the
// file is written in place, and never reach the disk.
TEST(SettingsWriter, WhatMayNotBeWrittenIsStillRefusedAtOnce) {
  const std::string profile = "export PATH=$HOME/bin:$PATH\n";
  for (const bool linked : {true, false}) {
    SCOPED_TRACE(linked ? "config.json links to a file that holds no settings" : "settings over 1 MiB");
    ScratchFolder folder;
    if (linked) {
      write_bytes(folder / "profile", profile);
      fs::create_symlink(folder / "profile", folder / "config.json");
    }
    SlowDisk disk;
    Settings settings(folder.path());
    settings.write_in_background({}, disk.write());
    EXPECT_THROW(settings.set(setting::OVERLAY_GEOMETRY, std::string(linked ? 8 : 2 << 20, 'x')),
                 std::runtime_error);
    settings.finish_saves();
    EXPECT_TRUE(disk.volumes.empty());
    if (linked) {
      EXPECT_EQ(read_bytes(folder / "profile"), profile);
    }
  }
}

}  // namespace
}  // namespace vocarel
