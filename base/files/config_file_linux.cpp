/*
 * Saves, reads and re-times a settings file through POSIX calls. A save fills an exclusive
 * temporary sibling, syncs it and renames it over the target that link_target resolved; a read
 * checks the name, opens it, checks the descriptor again and returns an outcome. Writing reports
 * failure by throwing through fail, reading by a refused result that carries the reason.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

#include "base/files/config_file.h"

namespace vocarel {

namespace {

// The error comes in as a parameter because clean-up calls made before the throw may overwrite
// errno.
[[noreturn]] void fail(const char* action, const std::filesystem::path& path, int error) {
  throw std::runtime_error(std::string("cannot ") + action + " " + path_text(path) + ": " +
                           std::system_category().message(error));
}

}  // namespace

void write_file_atomically(const std::filesystem::path& requested, std::string_view bytes) {
  const std::filesystem::path target = link_target(requested);
  std::filesystem::path temp;
  int fd = -1;
  // Only a name already taken leads to another round, with a fresh name from temporary_sibling;
  // any other error throws at once.
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp = temporary_sibling(target);
    // The settings hold API keys: readable by the user alone, from the first byte on.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) fail("write", target, errno);
  }
  if (fd < 0) fail("write", target, EEXIST);

  // Clean-up for failures while fd is still open. The error is passed by value, so close and
  // unlink cannot change what gets reported.
  auto abandon = [&](const char* action, int error) {
    ::close(fd);
    ::unlink(temp.c_str());
    fail(action, target, error);
  };

  const char* data = bytes.data();
  std::size_t left = bytes.size();
  // write may take fewer bytes than asked: of 5000 bytes it may accept 4096, and the next round
  // sends the other 904. A call interrupted by a signal before writing anything is repeated.
  while (left > 0) {
    ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      abandon("write", errno);
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  // Synced before the rename, so the target's name is not moved to contents that have yet to reach
  // the disk.
  if (::fsync(fd) != 0) abandon("write", errno);
  // Not through abandon, which would close fd a second time: Linux releases the descriptor even
  // when close reports an error.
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

namespace {

std::string kind_refused(mode_t mode) {
  if (S_ISFIFO(mode)) return "a named pipe, not a regular file";
  if (S_ISDIR(mode)) return "a folder, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a regular file";
  if (S_ISSOCK(mode)) return "a socket, not a regular file";
  return "not a regular file";
}

SettingsFileRead refused(std::string reason, bool through_link) {
  SettingsFileRead result;
  result.outcome = SettingsFileRead::Outcome::refused;
  result.reason = std::move(reason);
  result.through_link = through_link;
  return result;
}

std::string system_reason(int error) { return std::system_category().message(error); }

}  // namespace

SettingsFileRead read_settings_file(const std::filesystem::path& path, std::size_t max_bytes) {
  // lstat looks at the name itself, so a dangling link is told apart from nothing there. Only
  // ENOENT counts as missing; a folder without search permission, say, gives a refusal.
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0) {
    if (errno == ENOENT) return {};
    return refused(system_reason(errno), false);
  }
  const bool through_link = S_ISLNK(named.st_mode);
  struct stat target = named;
  if (through_link && ::stat(path.c_str(), &target) != 0) {
    return refused(errno == ENOENT ? "a symbolic link to a file that does not exist" : system_reason(errno),
                   true);
  }
  // Decided before opening: opening a pipe waits for a writer, and opening some devices acts.
  if (!S_ISREG(target.st_mode)) return refused(kind_refused(target.st_mode), through_link);
  // O_NONBLOCK still: whatever took the file's place since the check must not block either.
  const int fd =
      ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (through_link ? 0 : O_NOFOLLOW));
  if (fd < 0) return refused(system_reason(errno), through_link);
  // Asks about the descriptor, not the name, so the answer holds for the very file that will be
  // read.
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    return refused(kind_refused(opened.st_mode), through_link);
  }
  // The limit is inclusive: with the default, 1048576 bytes pass and 1048577 are refused before
  // any is read.
  if (static_cast<unsigned long long>(opened.st_size) > max_bytes) {
    ::close(fd);
    return refused("larger than " + std::to_string(max_bytes) + " bytes", through_link);
  }
  SettingsFileRead result;
  result.outcome = SettingsFileRead::Outcome::read;
  result.through_link = through_link;
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return refused(system_reason(error), through_link);
    }
    if (got == 0) break;
    // The size is tested after each append, so the text exceeds max_bytes by at most one buffer
    // before the read is refused.
    result.bytes.append(buffer, static_cast<std::size_t>(got));
    if (result.bytes.size() > max_bytes) {  // grew since fstat
      ::close(fd);
      return refused("larger than " + std::to_string(max_bytes) + " bytes", through_link);
    }
  }
  ::close(fd);
  return result;
}

void replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) fail("replace", to, errno);
}

// stat follows a symbolic link, so these are the times of the file it leads to.
std::optional<FileTimes> read_file_times(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return FileTimes{status.st_atim.tv_sec, status.st_atim.tv_nsec, status.st_mtim.tv_sec,
                   status.st_mtim.tv_nsec};
}

bool apply_file_times(const std::filesystem::path& path, const FileTimes& times) {
  // utimensat expects the access time first and the modification time second; flag 0 makes it
  // follow links, as read_file_times does.
  const timespec values[2] = {
      {static_cast<time_t>(times.accessed_seconds), static_cast<long>(times.accessed_nanoseconds)},
      {static_cast<time_t>(times.modified_seconds), static_cast<long>(times.modified_nanoseconds)},
  };
  return ::utimensat(AT_FDCWD, path.c_str(), values, 0) == 0;
}

std::string_view native_line_ending() { return "\n"; }

}  // namespace vocarel
