#include "core/append_file.h"

namespace vocarel {

AppendFile::AppendFile(std::filesystem::path path) : _path(std::move(path)) {}

AppendFile::~AppendFile() { close(); }

void AppendFile::append(std::string_view text) noexcept {
  if (_file == nullptr) {
#ifdef _WIN32
    // The CRT opens with full sharing, so other copies of the program append to it too.
    _file = ::_wfopen(_path.c_str(), L"ab");
#else
    _file = std::fopen(_path.c_str(), "ab");
#endif
    if (_file == nullptr) {
      _failing = true;
      return;
    }
  }
  if (std::fwrite(text.data(), 1, text.size(), _file) != text.size()) {
    // A full disk or a vanished file: start over with a fresh handle next time.
    _failing = true;
    close();
  }
}

void AppendFile::flush() noexcept {
  if (_file == nullptr) return;
  if (std::fflush(_file) != 0) {
    _failing = true;
    close();
  } else {
    _failing = false;
  }
}

void AppendFile::close() noexcept {
  if (_file == nullptr) return;
  std::fclose(_file);
  _file = nullptr;
}

}  // namespace vocarel
