// Helpers for the tests that run under Windows (or Wine): a scratch folder per test,
// environment overrides that undo themselves, whole-file reads and writes, and paths of the
// source tree as Windows sees them.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace vocarel::testing {

namespace fs = std::filesystem;

class ScratchFolder {
 public:
  ScratchFolder() {
    static std::atomic<unsigned> counter{0};
    for (;;) {
      _path = fs::temp_directory_path() /
              ("vocarel-win-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter));
      if (CreateDirectoryW(_path.c_str(), nullptr)) return;
      if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("cannot make a scratch folder");
    }
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(_path, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const fs::path& path() const { return _path; }
  fs::path operator/(const fs::path& name) const { return _path / name; }

 private:
  fs::path _path;
};

// Sets (or, with nothing, removes) an environment variable until the end of the scope, in the
// C runtime's copy that _wgetenv reads and in the process's own.
class ScopedEnv {
 public:
  ScopedEnv(const wchar_t* name, std::optional<std::wstring> value) : _name(name) {
    if (const wchar_t* old = _wgetenv(name)) _old = old;
    apply(value);
  }
  ~ScopedEnv() { apply(_old); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void apply(const std::optional<std::wstring>& value) {
    // An empty value removes the variable on Windows: the C runtime offers no way to store one.
    _wputenv_s(_name.c_str(), value ? value->c_str() : L"");
  }
  std::wstring _name;
  std::optional<std::wstring> _old;
};

inline std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

inline void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::vector<std::string> folder_entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A path of the build machine handed over by CMake ("/work/x"), as a Windows program under
// Wine reaches it (Z: is the root of the host's file system).
inline fs::path host_path(const char* unix_path) {
  std::string text(unix_path);
  if (!text.empty() && text.front() == '/') text = "Z:" + text;
  return fs::path(text).make_preferred();
}

inline std::string lf_to_crlf(const std::string& lf) {
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return crlf;
}

}  // namespace vocarel::testing
