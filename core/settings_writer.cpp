#include "core/settings_writer.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "base/files/config_file.h"

namespace vocarel {

namespace {

// The copy of an unreadable file is made once, before the first settings written over it:
// a newer snapshot that replaces an older one takes that duty over.
void carry_unreadable_bytes(SettingsSnapshot& from, SettingsSnapshot& to) {
  if (from.unreadable_bytes && !to.unreadable_bytes) to.unreadable_bytes = std::move(from.unreadable_bytes);
  from.unreadable_bytes.reset();
}

}  // namespace

SettingsWriter::SettingsWriter(std::filesystem::path path, Write write)
    : _path(std::move(path)), _write(std::move(write)), _thread([this] { _run(); }) {}

SettingsWriter::~SettingsWriter() {
  try {
    finish();
  } catch (const std::exception&) {
    // Told to on_failure's function already; a destructor has no one else to tell.
  }
  {
    const std::lock_guard lock(_mutex);
    _stopping = true;
  }
  _changed.notify_all();
  _thread.join();
}

void SettingsWriter::on_failure(Failed failed) {
  const std::lock_guard lock(_mutex);
  _failed_callback = std::move(failed);
}

void SettingsWriter::put(SettingsSnapshot snapshot) {
  {
    const std::lock_guard lock(_mutex);
    if (_waiting) carry_unreadable_bytes(*_waiting, snapshot);
    if (_failed) {
      carry_unreadable_bytes(*_failed, snapshot);
      _failed.reset();  // the newer settings are what a retry would write
    }
    _waiting = std::move(snapshot);
  }
  _changed.notify_all();
}

void SettingsWriter::finish() {
  std::unique_lock lock(_mutex);
  _wait_until_idle(lock);
  if (_failed) {
    _waiting = std::move(_failed);
    _failed.reset();
    _changed.notify_all();
    _wait_until_idle(lock);
  }
  if (_failed) throw std::runtime_error(_failure);
}

void SettingsWriter::_wait_until_idle(std::unique_lock<std::mutex>& lock) {
  _changed.wait(lock, [this] { return !_waiting && !_busy; });
}

void SettingsWriter::_run() {
  std::unique_lock lock(_mutex);
  for (;;) {
    _changed.wait(lock, [this] { return _waiting || _stopping; });
    if (!_waiting) return;  // stopping with nothing left to write
    SettingsSnapshot snapshot = std::move(*_waiting);
    _waiting.reset();
    _busy = true;
    lock.unlock();

    std::optional<std::string> failure;
    try {
      _write(_path, snapshot);
    } catch (const std::exception& e) {
      failure = e.what();
    } catch (...) {
      failure = "cannot write " + path_text(_path);
    }

    lock.lock();
    if (!failure) {
      _failed.reset();
      _failure.clear();
    } else {
      _failure = *failure;
      if (_waiting) {
        carry_unreadable_bytes(snapshot, *_waiting);  // the newer one is tried next anyway
      } else {
        _failed = std::move(snapshot);
      }
      if (const Failed told = _failed_callback) {
        // Outside the lock (the function may take locks of its own), and still busy, so
        // that whoever finish()es and then goes knows the function is done with it.
        lock.unlock();
        told(*failure);
        lock.lock();
      }
    }
    _busy = false;
    _changed.notify_all();
  }
}

}  // namespace vocarel
