// Where Vocarel keeps its per-user files (the data folder) and where it puts
// throw-away files (the temporary folder).
#pragma once

#include <filesystem>
#include <optional>

namespace vocarel {

inline constexpr const char* APP_DATA_DIRNAME = "Zephra42Vocarel";

// base / APP_DATA_DIRNAME, where base is APPDATA when it is set and not empty, else the
// user's home folder. Created with its parents when missing, on every call (nothing is
// cached, so a folder deleted while the program runs comes back at the next call).
// Throws std::filesystem::filesystem_error when the folder cannot be created.
std::filesystem::path data_dir();

// The system's temporary folder (honours TMPDIR on POSIX, TMP/TEMP on Windows).
std::filesystem::path temp_dir();

// The value of an environment variable as a path, or nothing when it is unset or empty.
// On Windows it is read as UTF-16, so a user name outside the ANSI code page survives.
std::optional<std::filesystem::path> environment_folder(const char* name);

// The user's home folder.
std::filesystem::path home_dir();

}  // namespace vocarel
