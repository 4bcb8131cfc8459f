/*
 * Finds the user's folders on Windows from environment variables, read in their wide form.
 */
#include <cstdlib>
#include <string>

#include "base/files/paths.h"

namespace vocarel {

std::optional<std::filesystem::path> environment_folder(const char* name) {
  // Widens char by char without decoding, so name must be plain ASCII.
  std::wstring wide_name(name, name + std::char_traits<char>::length(name));
  const wchar_t* value = _wgetenv(wide_name.c_str());
  if (value == nullptr || *value == L'\0') return std::nullopt;
  return std::filesystem::path(value);
}

std::filesystem::path home_dir() {
  if (auto profile = environment_folder("USERPROFILE")) return *profile;
  // The two parts are joined as text: "C:" and "\Users\me" give "C:\Users\me".
  auto drive = environment_folder("HOMEDRIVE");
  auto rest = environment_folder("HOMEPATH");
  if (drive && rest) return std::filesystem::path(drive->native() + rest->native());
  return std::filesystem::current_path();
}

std::filesystem::path private_temp_dir() {
  // %TEMP% lies in the user's own profile, closed to other accounts.
  std::filesystem::path folder = temp_dir() / APP_DATA_DIRNAME;
  // An existing folder is no error; a failure throws filesystem_error.
  std::filesystem::create_directories(folder);
  return folder;
}

// Does nothing, so that data_dir can call it on every platform.
void restrict_folder_to_user(const std::filesystem::path&) {}

}  // namespace vocarel
