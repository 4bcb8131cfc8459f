// One running program per data folder, which is one per user: a second launch brings the
// running program's window to the front and ends, so no live is read (and no comment spoken)
// twice. The lock is a QLockFile in the data folder, which a crashed run does not keep: the
// next launch finds its process gone and takes the lock over.
#pragma once

#include <QLockFile>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <memory>

#include "core/instance_channel.h"

namespace vocarel {

inline constexpr const char* INSTANCE_LOCK_FILENAME = "vocarel.lock";

class SingleInstance {
 public:
  // `channel` reaches the other launches of this data folder.
  SingleInstance(const std::filesystem::path& data_folder, std::unique_ptr<InstanceChannel> channel);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // False when another launch for this data folder runs. A lock that cannot be made at all
  // (a read-only folder) lets this launch run: one window too many beats none.
  bool is_first() const { return _first; }

  // Asks the running launch to show its window, waiting up to `patience` for it to answer
  // (it may still be building its window); true once it did.
  bool ask_running_to_show(std::chrono::milliseconds patience = std::chrono::seconds(10)) const;

  // From now on, each later launch brings window to the front (on the interface thread):
  // shown, restored when minimised, raised and activated. Needs the QApplication.
  void show_on_request(QWidget* window);

  // Whether later launches can reach this one (the channel opened); for tests.
  bool listening() const { return _listener != nullptr; }

 private:
  QLockFile _lock;
  std::unique_ptr<InstanceChannel> _channel;
  bool _first = true;
  std::unique_ptr<ShowRequestListener> _listener;
};

// What a request does to the main window: back from the taskbar, in front, with the focus.
void bring_to_front(QWidget* window);

}  // namespace vocarel
