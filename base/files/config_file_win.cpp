/*
 * Saves, reads and re-times a settings file through Win32 calls. A save writes and flushes a
 * temporary sibling, then tries to move it over the target for a limited time, and rewrites the
 * target in place if another program still holds it. Reading checks what stands at the name before
 * opening it and returns an outcome instead of throwing a Win32 failure. Win32 error codes travel
 * as DWORD values, 0 meaning success, until fail or a refusal turns them into text.
 */
#include <windows.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "base/files/config_file.h"

namespace vocarel {

namespace {

// The system's own wording of a Win32 error code, in UTF-8.
std::string error_text(DWORD error) {
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address here,
  // hence the cast of a pointer to a pointer; LocalFree must release it. IGNORE_INSERTS leaves
  // placeholders such as %1 alone, since no arguments are passed for them.
  wchar_t* buffer = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length > 0 && buffer != nullptr) {
    // System messages end in a line break, which would split the one-line message built by fail.
    while (length > 0 &&
           (buffer[length - 1] == L'\r' || buffer[length - 1] == L'\n' || buffer[length - 1] == L' ')) {
      --length;
    }
    // The first call only measures, the second fills. The length is passed explicitly, so no
    // terminating zero is counted into text.
    int size =
        WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), text.data(), size, nullptr, nullptr);
  }
  if (buffer != nullptr) LocalFree(buffer);
  // A code without system wording still gives a message: 12345 would become "error 12345".
  if (text.empty()) text = "error " + std::to_string(error);
  return text;
}

[[noreturn]] void fail(const char* action, const std::filesystem::path& path, DWORD error) {
  throw std::runtime_error(std::string("cannot ") + action + " " + path_text(path) + ": " +
                           error_text(error));
}

// A scanner, the search indexer or a sync client often holds a just-written file open for a
// moment without delete sharing; the rename fails while it does, so it is tried again.
bool held_by_another_program(DWORD error) {
  // Access denied can also be lasting, as when permissions forbid the change; such a save waits
  // out the full patience too before it goes on.
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED;
}

// Waits double from 10 ms up to the cap: 10, 20, 40, 80, 160, then 200 each. Leaving aside the
// time the moves take, that is 310 ms after five waits and 1910 ms after thirteen, so the last
// wait is cut to 90 ms.
constexpr ULONGLONG REPLACE_PATIENCE_MS = 2000;
constexpr DWORD FIRST_RETRY_WAIT_MS = 10;
constexpr DWORD LONGEST_RETRY_WAIT_MS = 200;

// Renames temp over target, waiting out a holder for up to REPLACE_PATIENCE_MS. 0 on success,
// else the last error.
DWORD replace_with_retries(const std::filesystem::path& temp, const std::filesystem::path& target) {
  const ULONGLONG started = GetTickCount64();
  DWORD wait_ms = FIRST_RETRY_WAIT_MS;
  for (;;) {
    // WRITE_THROUGH makes the call return only once the move is done on the disk.
    if (MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return 0;
    // Fetched before any other call can replace the thread's last error.
    const DWORD error = GetLastError();
    const ULONGLONG waited = GetTickCount64() - started;
    // Testing waited here also keeps the unsigned subtraction below from wrapping round. After the
    // last, shortened wait the move is tried once more.
    if (!held_by_another_program(error) || waited >= REPLACE_PATIENCE_MS) return error;
    Sleep(static_cast<DWORD>(std::min<ULONGLONG>(wait_ms, REPLACE_PATIENCE_MS - waited)));
    wait_ms = std::min(wait_ms * 2, LONGEST_RETRY_WAIT_MS);
  }
}

// Writes every byte through an open handle; 0 on success, else the error.
DWORD write_all(HANDLE file, std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    // WriteFile takes a 32-bit count, so large data goes out in pieces of at most 256 MiB: 600 MiB
    // would be written as 256, 256 and 88.
    DWORD chunk = left > 0x10000000 ? 0x10000000 : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(file, data, chunk, &written, nullptr)) return GetLastError();
    data += written;
    left -= written;
  }
  return 0;
}

// The old way of saving: target rewritten through a handle of its own. A holder that shares
// writing (as scanners do) lets this through where it blocks the rename. 0 on success.
DWORD write_in_place(const std::filesystem::path& target, std::string_view bytes) {
  // OPEN_ALWAYS keeps the old contents on opening and creates the file when it is missing. The new
  // bytes overwrite from the start, and SetEndOfFile then cuts at the position where writing
  // stopped.
  HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD error = write_all(file, bytes);
  // Cut after writing, not before, so a longer old file is never left empty in between.
  if (error == 0 && !SetEndOfFile(file)) error = GetLastError();
  // Each step runs only if the ones before succeeded, so error keeps the first failure, and the
  // handle is closed either way.
  if (error == 0 && !FlushFileBuffers(file)) error = GetLastError();
  CloseHandle(file);
  return error;
}

}  // namespace

void write_file_atomically(const std::filesystem::path& requested, std::string_view bytes) {
  const std::filesystem::path target = link_target(requested);
  std::filesystem::path temp;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temp = temporary_sibling(target);
    // CREATE_NEW fails on an existing name, which is the one error that leads to another try.
    // Share mode 0 keeps other programs from opening the half-written file.
    file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
      fail("write", target, GetLastError());
  }
  if (file == INVALID_HANDLE_VALUE) fail("write", target, ERROR_FILE_EXISTS);

  DWORD error = write_all(file, bytes);
  if (error == 0 && !FlushFileBuffers(file)) error = GetLastError();
  // Must come before the rename: this handle shares nothing, so while open it would itself block
  // the move. The error is already saved, so closing cannot disturb it.
  CloseHandle(file);
  if (error != 0) {
    DeleteFileW(temp.c_str());
    fail("write", target, error);
  }
  error = replace_with_retries(temp, target);
  if (error == 0) return;
  // Still held after the wait: the setting is not lost for it, the file is rewritten in place.
  const bool fall_back = held_by_another_program(error);
  // Removed whether or not the fallback follows, since write_in_place takes its data from bytes
  // and not from this file.
  DeleteFileW(temp.c_str());
  if (fall_back && write_in_place(target, bytes) == 0) return;
  // Reports why the rename failed, even when the rewrite in place was tried and failed as well.
  fail("replace", target, error);
}

namespace {

SettingsFileRead refused(std::string reason, bool through_link) {
  SettingsFileRead result;
  result.outcome = SettingsFileRead::Outcome::refused;
  result.reason = std::move(reason);
  result.through_link = through_link;
  return result;
}

}  // namespace

SettingsFileRead read_settings_file(const std::filesystem::path& path, std::size_t max_bytes) {
  namespace fs = std::filesystem;
  std::error_code error;
  // Looks at the name without following a link. The type is tested before error because a missing
  // file can set an error code too, and must still count as missing.
  const fs::file_status named = fs::symlink_status(path, error);
  if (named.type() == fs::file_type::not_found) return {};
  if (error) return refused(error.message(), false);
  const bool through_link = named.type() == fs::file_type::symlink;
  const fs::file_status target = through_link ? fs::status(path, error) : named;
  if (through_link && target.type() == fs::file_type::not_found)
    return refused("a symbolic link to a file that does not exist", true);
  if (target.type() != fs::file_type::regular) return refused("not a regular file", through_link);
  // Sharing read, write and delete lets other programs write, rename or delete the file while it
  // is being read.
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // A plain file that vanished after the check counts as missing; behind a link the same error
    // is a refusal.
    if (code == ERROR_FILE_NOT_FOUND && !through_link) return {};
    return refused(error_text(code), through_link);
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size) || static_cast<unsigned long long>(size.QuadPart) > max_bytes) {
    CloseHandle(file);
    return refused("larger than " + std::to_string(max_bytes) + " bytes", through_link);
  }
  SettingsFileRead result;
  result.outcome = SettingsFileRead::Outcome::read;
  result.through_link = through_link;
  char buffer[16384];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      const DWORD code = GetLastError();
      CloseHandle(file);
      return refused(error_text(code), through_link);
    }
    if (got == 0) break;
    result.bytes.append(buffer, got);
    // Catches a file that grew after its size was taken.
    if (result.bytes.size() > max_bytes) {
      CloseHandle(file);
      return refused("larger than " + std::to_string(max_bytes) + " bytes", through_link);
    }
  }
  CloseHandle(file);
  return result;
}

void replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  // A single try, without the waiting that a save does. Copying is not allowed by the flags, so a
  // move of a file to another volume fails.
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    fail("replace", to, GetLastError());
  }
}

namespace {

// FILETIME counts 100-nanosecond steps; FileTimes keeps them as seconds and nanoseconds.
void split_file_time(const FILETIME& time, long long& seconds, long long& nanoseconds) {
  // Example: 25000003 ticks give 2 seconds and 500000300 nanoseconds. Seconds count from
  // FILETIME's own start in 1601, not from 1970, so they suit join_file_time but not a comparison
  // with Unix times.
  unsigned long long ticks =
      (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  seconds = static_cast<long long>(ticks / 10000000ull);
  nanoseconds = static_cast<long long>(ticks % 10000000ull) * 100;
}

FILETIME join_file_time(long long seconds, long long nanoseconds) {
  // Reverses split_file_time exactly; from other sources, anything finer than 100 nanoseconds is
  // dropped. Both values must not be negative, as the unsigned casts would wrap them.
  unsigned long long ticks = static_cast<unsigned long long>(seconds) * 10000000ull +
                             static_cast<unsigned long long>(nanoseconds) / 100;
  return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFull), static_cast<DWORD>(ticks >> 32)};
}

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

std::optional<FileTimes> read_file_times(const std::filesystem::path& path) {
  // Asks for attribute access only, and shares everything, so a file in use elsewhere can still be
  // queried. BACKUP_SEMANTICS lets the call open a folder as well.
  HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  FILETIME accessed{}, modified{};
  bool ok = GetFileTime(file, nullptr, &accessed, &modified) != 0;
  CloseHandle(file);
  if (!ok) return std::nullopt;
  FileTimes times;
  split_file_time(accessed, times.accessed_seconds, times.accessed_nanoseconds);
  split_file_time(modified, times.modified_seconds, times.modified_nanoseconds);
  return times;
}

bool apply_file_times(const std::filesystem::path& path, const FileTimes& times) {
  HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  FILETIME accessed = join_file_time(times.accessed_seconds, times.accessed_nanoseconds);
  FILETIME modified = join_file_time(times.modified_seconds, times.modified_nanoseconds);
  // The null pointer stands for the creation time, which stays as it is.
  bool ok = SetFileTime(file, nullptr, &accessed, &modified) != 0;
  CloseHandle(file);
  return ok;
}

std::string_view native_line_ending() { return "\r\n"; }

}  // namespace vocarel
