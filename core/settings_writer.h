// Writes the settings file on a thread of its own, so that a save costs the interface no
// more than handing over the new bytes: a slow disk, a network home folder or the flush to
// the disk of every save never holds up the window. One thread writes, so the file goes
// through the saves in the order they were made and never back to an older one; a save
// handed over while another is being written replaces any that still waits (only the
// newest settings are worth a write). finish() waits until the newest is on the disk.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/config.h"

namespace vocarel {

class SettingsWriter {
 public:
  // Writes one snapshot to the settings file at path; throws std::runtime_error with the
  // reason when it cannot. It clears snapshot.unreadable_bytes once their copy is kept.
  using Write = std::function<void(const std::filesystem::path& path, SettingsSnapshot& snapshot)>;
  // Told the reason of every write that failed, on the writer's thread.
  using Failed = std::function<void(const std::string& reason)>;

  explicit SettingsWriter(std::filesystem::path path, Write write = write_settings_snapshot);
  // Finishes (a failure is only told to on_failure's function) and ends the thread.
  ~SettingsWriter();
  SettingsWriter(const SettingsWriter&) = delete;
  SettingsWriter& operator=(const SettingsWriter&) = delete;

  // Replaces the function told of failures (none: failures are only thrown by finish).
  void on_failure(Failed failed);

  // Hands a snapshot over and returns at once. The copy of an unreadable file that a
  // snapshot carries is kept for the next write until it has been made, whatever replaces
  // the snapshot meanwhile.
  void put(SettingsSnapshot snapshot);

  // Waits until every snapshot handed over has been written or has failed. A write that
  // failed and was not followed by a newer snapshot is tried once more, so that what a full
  // disk refused during a session is still written when room came back before the end.
  // Throws std::runtime_error with the reason when the newest snapshot is not on the disk.
  void finish();

 private:
  void _run();
  void _wait_until_idle(std::unique_lock<std::mutex>& lock);

  const std::filesystem::path _path;
  const Write _write;
  std::mutex _mutex;
  std::condition_variable _changed;
  Failed _failed_callback;
  std::optional<SettingsSnapshot> _waiting;  // the newest, not yet taken by the thread
  std::optional<SettingsSnapshot> _failed;   // the last one written, when its write failed
  std::string _failure;                      // its reason
  bool _busy = false;
  bool _stopping = false;
  std::thread _thread;  // last: started when everything it uses exists
};

}  // namespace vocarel
