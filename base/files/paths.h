// Where Vocarel keeps its per-user files (the data folder) and where it puts
// throw-away files (the temporary folder).
#pragma once

#include <filesystem>
#include <optional>

namespace vocarel {

inline constexpr const char* APP_DATA_DIRNAME = "Zephra42Vocarel";

// base / APP_DATA_DIRNAME, where base is APPDATA when it is set and not empty, else the
// user's home folder. Created with its parents when missing, on every call (nothing is
// cached, so a folder deleted while the program runs comes back at the next call), and
// kept readable by the user alone: it holds the settings' API keys and the chat logs.
// Throws std::filesystem::filesystem_error when the folder cannot be created.
std::filesystem::path data_dir();

// The system's temporary folder (honours TMPDIR on POSIX, TMP/TEMP on Windows). Shared
// with every other account on POSIX: nothing of the program's goes there directly.
std::filesystem::path temp_dir();

// A folder of this user's alone for the program's throw-away files (phrase audio, the
// speech debug log). On POSIX: APP_DATA_DIRNAME in XDG_RUNTIME_DIR when that is a folder
// of this user's with no access for others; else a 0700 folder made by mkdtemp in
// temp_dir() once per run and removed when the program exits (made anew should it vanish
// or change owner or mode meanwhile). A folder that is a link, another account's, or open
// to others is never used. On Windows: APP_DATA_DIRNAME in the per-user temporary folder.
// Throws std::filesystem::filesystem_error when no such folder can be made.
std::filesystem::path private_temp_dir();

// Takes group and other access away from a folder this user owns (POSIX; nothing on
// Windows, where the profile's folders are the user's already). Failures are ignored.
void restrict_folder_to_user(const std::filesystem::path& folder);

// The value of an environment variable as a path, or nothing when it is unset or empty.
// On Windows it is read as UTF-16, so a user name outside the ANSI code page survives.
std::optional<std::filesystem::path> environment_folder(const char* name);

// The user's home folder.
std::filesystem::path home_dir();

}  // namespace vocarel
