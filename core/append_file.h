// A text file kept open for appending: lines are buffered and reach the disk at flush(),
// so a burst of lines costs one write instead of one open, write and close each.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace vocarel {

class AppendFile {
 public:
  // line_ending is what starts a fresh line after a write that a full disk cut short.
  explicit AppendFile(std::filesystem::path path, std::string_view line_ending = "\n");
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Buffers text; a large buffer is written at once. Never throws.
  void append(std::string_view text) noexcept;
  // Hands what is buffered to the system, so other programs read every line so far. The
  // file is opened on first use: readable by the user alone when created, never through a
  // symbolic link, never anything but a regular file. Text that cannot be written (the
  // file cannot be opened, the disk is full) is dropped; the next flush tries again, so a
  // folder that appears later is written from then on, and a line a failed write cut off
  // is ended before the next one.
  void flush() noexcept;
  void close() noexcept;

  const std::filesystem::path& path() const { return _path; }
  bool is_open() const { return _file != nullptr; }
  // Whether the latest flush lost text (the file could not be opened or written).
  bool failing() const { return _failing; }

 private:
  bool _open() noexcept;

  std::filesystem::path _path;
  std::string _line_ending;
  std::string _pending;
  std::FILE* _file = nullptr;
  bool _failing = false;
  bool _cut = false;  // the file ends inside a line that a failed write left
};

}  // namespace vocarel
