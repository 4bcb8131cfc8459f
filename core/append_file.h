// A text file kept open for appending: lines are buffered and reach the disk at flush(),
// so a burst of lines costs one write instead of one open, write and close each.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace vocarel {

class AppendFile {
 public:
  explicit AppendFile(std::filesystem::path path);
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Opens the file on first use. A file that cannot be opened drops the text; the next
  // call tries again, so a folder that appears later is written from then on. Never throws.
  void append(std::string_view text) noexcept;
  // Hands what is buffered to the system, so other programs read every line so far.
  void flush() noexcept;
  void close() noexcept;

  const std::filesystem::path& path() const { return _path; }
  bool is_open() const { return _file != nullptr; }
  // Whether the latest append or flush lost text (the file could not be opened or written).
  bool failing() const { return _failing; }

 private:
  std::filesystem::path _path;
  std::FILE* _file = nullptr;
  bool _failing = false;
};

}  // namespace vocarel
