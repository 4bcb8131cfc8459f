// File operations under the settings store: a write that readers see whole or not at all,
// the platform's text line ending, and the copy of a file's times.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vocarel {

// Writes bytes to a new file beside the requested one, flushes it to the disk and renames it
// over that target, so an interrupted save leaves the previous file intact instead of a
// cut-off one. The file is readable and writable by the user alone (an existing target's
// wider mode is tightened: it holds API keys). A requested path that is a symbolic link is
// followed only to an existing regular file, whose place the new file takes; a link to
// anything else (a missing file, a device, a folder) is refused, so a planted link never
// leads the write elsewhere. On Windows a target that another program holds open without
// delete sharing is waited for up to 2 s, then rewritten in place. Throws
// std::runtime_error naming the path and the system's reason when any step fails; the
// temporary file is removed on every path.
void write_file_atomically(const std::filesystem::path& requested, std::string_view bytes);

// The file that writing through path reaches: a symbolic link's final target (so a settings
// file linked from elsewhere stays linked), else path itself. Throws std::runtime_error when
// path is a link that does not end at an existing regular file.
std::filesystem::path link_target(const std::filesystem::path& path);

// Far above any settings a person keeps (the file is a kilobyte or two), and small enough
// that reading and rewriting it whole never holds the interface up.
inline constexpr std::size_t MAX_SETTINGS_FILE_BYTES = 1 << 20;

// What stood at a settings file's name when it was read.
struct SettingsFileRead {
  enum class Outcome {
    missing,  // nothing there (not even a dangling link)
    read,     // bytes holds the whole file
    refused,  // something there that must not be read or written over; reason says why
  };
  Outcome outcome = Outcome::missing;
  std::string bytes;
  std::string reason;         // the system's words, or what stands there instead of a file
  bool through_link = false;  // path is a symbolic link to the file read
};

// Reads a settings file without blocking and without trusting what stands at its name:
// only a regular file (directly or as the end of a symbolic link) of at most max_bytes is
// read. A named pipe, a device or a folder is refused without being opened; a file that
// exists but cannot be read (no permission, an I/O error) is refused with the reason,
// never taken for a missing one. Never throws.
SettingsFileRead read_settings_file(const std::filesystem::path& path,
                                    std::size_t max_bytes = MAX_SETTINGS_FILE_BYTES);

// Renames from over to, replacing to when it exists. Throws std::runtime_error on failure.
void replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// A file's access and modification times, in the platform's own precision.
struct FileTimes {
  long long accessed_seconds = 0;
  long long accessed_nanoseconds = 0;
  long long modified_seconds = 0;
  long long modified_nanoseconds = 0;
};

// The times of a file, or nothing when they cannot be read. Read them before reading the
// file itself, which may move its access time.
std::optional<FileTimes> read_file_times(const std::filesystem::path& path);

// Gives a file those times; false on failure.
bool apply_file_times(const std::filesystem::path& path, const FileTimes& times);

// "\r\n" on Windows, "\n" elsewhere.
std::string_view native_line_ending();

// A name for a temporary file in target's folder that no other file there is likely to
// have: callers still create it exclusively and try another name when it exists.
std::filesystem::path temporary_sibling(const std::filesystem::path& target);

// Removes from target's folder the temporary files of write_file_atomically for target that
// a process killed mid-save left behind (names temporary_sibling gives: "." target's name
// "." 16 hexadecimal digits ".tmp"), each a full copy of the settings. Nothing else is
// touched, the folder is not searched below its top; failures are ignored.
void remove_stale_temporaries(const std::filesystem::path& target);

// A path as UTF-8 text, for messages (never throws for names outside the ANSI code page).
std::string path_text(const std::filesystem::path& path);

}  // namespace vocarel
