#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "platform/files/config_file.h"

namespace vocarel {

namespace {

[[noreturn]] void fail(const char* action, const std::filesystem::path& path, int error) {
  throw std::runtime_error(std::string("cannot ") + action + " " + path_text(path) + ": " +
                           std::system_category().message(error));
}

}  // namespace

void write_file_atomically(const std::filesystem::path& requested, std::string_view bytes) {
  const std::filesystem::path target = link_target(requested);
  std::filesystem::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp = temporary_sibling(target);
    // The settings hold API keys: readable by the user alone, from the first byte on.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) fail("write", target, errno);
  }
  if (fd < 0) fail("write", target, EEXIST);

  auto abandon = [&](const char* action, int error) {
    ::close(fd);
    ::unlink(temp.c_str());
    fail(action, target, error);
  };

  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0 && ::fchmod(fd, existing.st_mode & 07777) != 0) {
    abandon("write", errno);
  }
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      abandon("write", errno);
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  if (::fsync(fd) != 0) abandon("write", errno);
  if (::close(fd) != 0) {
    int error = errno;
    ::unlink(temp.c_str());
    fail("write", target, error);
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    int error = errno;
    ::unlink(temp.c_str());
    fail("replace", target, error);
  }
  // No fsync of the folder: a save runs on the interface thread, and the file's own fsync
  // already means a power cut leaves the old file or the new one whole, never a cut-off one.
  // Whether the rename itself survives is left to the file system, as on Windows.
}

void replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) fail("replace", to, errno);
}

std::optional<FileTimes> read_file_times(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return FileTimes{status.st_atim.tv_sec, status.st_atim.tv_nsec, status.st_mtim.tv_sec,
                   status.st_mtim.tv_nsec};
}

bool apply_file_times(const std::filesystem::path& path, const FileTimes& times) {
  const timespec values[2] = {
      {static_cast<time_t>(times.accessed_seconds), static_cast<long>(times.accessed_nanoseconds)},
      {static_cast<time_t>(times.modified_seconds), static_cast<long>(times.modified_nanoseconds)},
  };
  return ::utimensat(AT_FDCWD, path.c_str(), values, 0) == 0;
}

std::string_view native_line_ending() { return "\n"; }

}  // namespace vocarel
