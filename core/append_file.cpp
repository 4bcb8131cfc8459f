#include "core/append_file.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>

namespace vocarel {

namespace {

// Lines wait for the poll's flush; a flood between two polls is written in pieces.
constexpr std::size_t LARGEST_BUFFER = std::size_t{64} * 1024;

}  // namespace

AppendFile::AppendFile(std::filesystem::path path, std::string_view line_ending)
    : _path(std::move(path)), _line_ending(line_ending) {}

AppendFile::~AppendFile() {
  flush();
  close();
}

void AppendFile::append(std::string_view text) noexcept {
  try {
    _pending.append(text);
  } catch (...) {
    _failing = true;
    return;
  }
  if (_pending.size() >= LARGEST_BUFFER) flush();
}

bool AppendFile::_open() noexcept {
#ifdef _WIN32
  // The CRT opens with full sharing, so other copies of the program append to it too.
  _file = ::_wfopen(_path.c_str(), L"ab");
#else
  // Created exclusively when new; an existing one is taken only as a regular file of its
  // own name (O_NOFOLLOW), and without waiting should a pipe stand there.
  constexpr int FLAGS = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = ::open(_path.c_str(), FLAGS | O_CREAT | O_EXCL, 0600);
  if (fd < 0 && errno == EEXIST) fd = ::open(_path.c_str(), FLAGS);
  if (fd < 0) return false;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return false;
  }
  // A log of chat from an older run, made before logs were the user's alone.
  if ((status.st_mode & 077) != 0 && status.st_uid == ::geteuid()) ::fchmod(fd, 0600);
  _file = ::fdopen(fd, "ab");
  if (_file == nullptr) ::close(fd);
#endif
  if (_file == nullptr) return false;
  // Unbuffered: each flush is one write whose outcome is known byte for byte, so a write
  // cut short is never repeated in part by the C library later.
  std::setvbuf(_file, nullptr, _IONBF, 0);
  return true;
}

void AppendFile::flush() noexcept {
  if (_pending.empty()) return;
  if (_file == nullptr && !_open()) {
    _pending.clear();
    _failing = true;
    return;
  }
  std::string out;
  try {
    out = _cut ? _line_ending + _pending : std::move(_pending);
  } catch (...) {
    out = std::move(_pending);
  }
  _pending.clear();
  const std::size_t written = std::fwrite(out.data(), 1, out.size(), _file);
  if (written == out.size()) {
    _cut = false;
    _failing = false;
    return;
  }
  // A full disk or a vanished file: the rest is lost, and a fresh handle is taken next time.
  if (written > 0) _cut = out[written - 1] != '\n';
  _failing = true;
  close();
}

void AppendFile::close() noexcept {
  if (_file == nullptr) return;
  std::fclose(_file);
  _file = nullptr;
}

}  // namespace vocarel
