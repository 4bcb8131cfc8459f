#include "ui/single_instance.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <utility>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace vocarel {

namespace {

// QLockFile makes its file under the process's file-creation mask, which usually lets every
// account read it; like every other file of the program's it is the user's alone. The mask
// is narrowed only while the lock is taken (at start, before the program's threads), and
// only ever narrowed, so a file another thread makes meanwhile is never opened wider.
class OwnerOnlyFiles {
 public:
#ifdef _WIN32
  OwnerOnlyFiles() = default;  // the data folder's access list keeps others out
#else
  // The old mask can only be read by setting a new one: 077 in between opens nothing to
  // others either.
  OwnerOnlyFiles() : _old(umask(077)) { umask(_old | 077); }
  ~OwnerOnlyFiles() { umask(_old); }
#endif
  OwnerOnlyFiles(const OwnerOnlyFiles&) = delete;
  OwnerOnlyFiles& operator=(const OwnerOnlyFiles&) = delete;

#ifndef _WIN32
 private:
  mode_t _old;
#endif
};

}  // namespace

SingleInstance::SingleInstance(const std::filesystem::path& data_folder,
                               std::unique_ptr<InstanceChannel> channel)
    : _lock(QString::fromStdString((data_folder / INSTANCE_LOCK_FILENAME).string())),
      _channel(std::move(channel)) {
  // No stale time: a lock is stale only when the process that holds it is gone, which
  // QLockFile checks by its process id; a program running for days keeps its lock.
  _lock.setStaleLockTime(0);
  const OwnerOnlyFiles owner_only;
  if (_lock.tryLock(0)) return;
  _first = _lock.error() != QLockFile::LockFailedError;
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::ask_running_to_show(std::chrono::milliseconds patience) const {
  return _channel->send_show_request(patience);
}

void SingleInstance::show_on_request(QWidget* window) {
  QPointer<QWidget> target(window);
  _listener = _channel->listen_for_show_requests([target] {
    // On the listener's thread: the window is shown by the interface thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [target] {
          if (target) bring_to_front(target);
        },
        Qt::QueuedConnection);
  });
}

void bring_to_front(QWidget* window) {
  window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace vocarel
