#include "base/files/paths.h"

namespace vocarel {

std::filesystem::path data_dir() {
  auto appdata = environment_folder("APPDATA");
  std::filesystem::path base = appdata ? *appdata : home_dir();
  std::filesystem::path folder = base / APP_DATA_DIRNAME;
  // create_directories throws filesystem_error when it cannot create the folder, and also
  // when something that is not a folder already stands at that name.
  std::filesystem::create_directories(folder);
  if (!std::filesystem::is_directory(folder)) {
    throw std::filesystem::filesystem_error("data folder is not a directory", folder,
                                            std::make_error_code(std::errc::not_a_directory));
  }
  restrict_folder_to_user(folder);
  return folder;
}

std::filesystem::path temp_dir() { return std::filesystem::temp_directory_path(); }

}  // namespace vocarel
