/*
 * Writes a throw-away file through one descriptor: it opens an existing file and checks it, or
 * creates a new one, then writes the pieces and cuts the file to their total length.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

#include "base/files/config_file.h"
#include "base/files/private_file.h"

namespace vocarel {

namespace {

[[noreturn]] void fail(const std::filesystem::path& path, const std::string& reason) {
  throw std::runtime_error("cannot write " + path_text(path) + ": " + reason);
}

std::string reason_of(int error) { return std::system_category().message(error); }

}  // namespace

void write_private_file(const std::filesystem::path& path, std::initializer_list<std::string_view> pieces) {
  // O_NONBLOCK keeps a named pipe from stalling the open. O_TRUNC is left out on purpose: nothing
  // may be changed before the checks below have passed.
  constexpr int FLAGS = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = ::open(path.c_str(), FLAGS);
  if (fd >= 0) {
    struct stat status {};
    // A link count above 1 means the same file has another name, whose contents would change too.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid() ||
        status.st_nlink != 1) {
      ::close(fd);
      fail(path, "it is not a file of this user's alone");
    }
    if ((status.st_mode & 077) != 0) ::fchmod(fd, 0600);
  } else if (errno == ENOENT) {
    // O_EXCL makes this fail if something appeared at the name since the first open.
    fd = ::open(path.c_str(), FLAGS | O_CREAT | O_EXCL, 0600);
    if (fd < 0) fail(path, reason_of(errno));
  } else if (errno == ELOOP) {
    fail(path, "it is a symbolic link");
  } else {
    fail(path, reason_of(errno));
  }
  // Counts the bytes written: pieces of 44 and 1000 bytes give 1044, where the file is then cut.
  off_t size = 0;
  for (std::string_view piece : pieces) {
    while (!piece.empty()) {
      const ssize_t written = ::write(fd, piece.data(), piece.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        ::close(fd);
        fail(path, reason_of(error));
      }
      piece.remove_prefix(static_cast<std::size_t>(written));
      size += written;
    }
  }
  // An older, longer phrase must not leave its tail behind.
  if (::ftruncate(fd, size) != 0) {
    const int error = errno;
    ::close(fd);
    fail(path, reason_of(error));
  }
  if (::close(fd) != 0) fail(path, reason_of(errno));
}

}  // namespace vocarel
