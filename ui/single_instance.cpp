#include "ui/single_instance.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "platform/instance/instance_channel.h"

namespace vocarel {

SingleInstance::SingleInstance(const std::filesystem::path& data_folder)
    : _lock(QString::fromStdString((data_folder / INSTANCE_LOCK_FILENAME).string())),
      _key(instance_channel_key(data_folder)) {
  // No stale time: a lock is stale only when the process that holds it is gone, which
  // QLockFile checks by its process id; a program running for days keeps its lock.
  _lock.setStaleLockTime(0);
  if (_lock.tryLock(0)) return;
  _first = _lock.error() != QLockFile::LockFailedError;
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::ask_running_to_show(std::chrono::milliseconds patience) const {
  return send_show_request(_key, patience);
}

void SingleInstance::show_on_request(QWidget* window) {
  QPointer<QWidget> target(window);
  _listener = listen_for_show_requests(_key, [target] {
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
