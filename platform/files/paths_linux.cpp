/*
 * Turns an environment variable into a path and finds the home folder through a chain of
 * fallbacks: HOME first, then the password database entry of the real user id, and at last the
 * current working directory.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/files/paths.h"

namespace vocarel {

std::optional<std::filesystem::path> environment_folder(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::filesystem::path(value);
}

std::filesystem::path home_dir() {
  if (auto home = environment_folder("HOME")) return *home;
  // A service or a stripped environment may lack HOME; the password database still knows.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no limit to report; 16384 bytes are used then.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r also returns 0 when no entry matches, leaving found null, so both are checked.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && *found->pw_dir != '\0') {
    return std::filesystem::path(found->pw_dir);
  }
  return std::filesystem::current_path();
}

}  // namespace vocarel
