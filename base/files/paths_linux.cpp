#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "base/files/paths.h"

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
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && *found->pw_dir != '\0') {
    return std::filesystem::path(found->pw_dir);
  }
  return std::filesystem::current_path();
}

namespace {

// A folder, not a link to one, of this user's, closed to everyone else.
bool is_private_folder(const std::filesystem::path& folder) {
  struct stat status {};
  return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
         (status.st_mode & 077) == 0;
}

std::optional<std::filesystem::path> runtime_folder() {
  const auto runtime = environment_folder("XDG_RUNTIME_DIR");
  if (!runtime || !runtime->is_absolute() || !is_private_folder(*runtime)) return std::nullopt;
  std::filesystem::path folder = *runtime / APP_DATA_DIRNAME;
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  if (!is_private_folder(folder)) return std::nullopt;
  return folder;
}

std::filesystem::path made_folder;  // by mkdtemp, for removal at exit

void remove_made_folder() {
  std::error_code ignored;
  if (!made_folder.empty()) std::filesystem::remove_all(made_folder, ignored);
}

}  // namespace

std::filesystem::path private_temp_dir() {
  if (auto runtime = runtime_folder()) return *runtime;
  static std::mutex guard;
  std::lock_guard lock(guard);
  // Checked again at every call: a folder removed (a tmp cleaner) or replaced meanwhile is
  // not written into.
  if (!made_folder.empty() && is_private_folder(made_folder)) return made_folder;
  std::string pattern = (temp_dir() / "vocarel-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::filesystem::filesystem_error("cannot make a private temporary folder", temp_dir(),
                                            std::error_code(errno, std::system_category()));
  }
  if (made_folder.empty()) std::atexit(remove_made_folder);
  remove_made_folder();  // the one before, which the tmp cleaner may have half emptied
  made_folder = pattern;
  return made_folder;
}

void restrict_folder_to_user(const std::filesystem::path& folder) {
  struct stat status {};
  if (::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
      (status.st_mode & 077) != 0) {
    ::chmod(folder.c_str(), status.st_mode & 07700);
  }
}

}  // namespace vocarel
