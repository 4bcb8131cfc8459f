#include "ui/single_instance.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <utility>

namespace vocarel {

SingleInstance::SingleInstance(const std::filesystem::path& data_folder,
                               std::unique_ptr<InstanceChannel> channel)
    : _lock(QString::fromStdString((data_folder / INSTANCE_LOCK_FILENAME).string())),
      _channel(std::move(channel)) {
  // No stale time: a lock is stale only when the process that holds it is gone, which
  // QLockFile checks by its process id; a program running for days keeps its lock.
  _lock.setStaleLockTime(0);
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
