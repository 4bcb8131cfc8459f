#include <cstdio>
#include <stdexcept>
#include <string>

#include "base/files/config_file.h"
#include "base/files/private_file.h"

namespace vocarel {

// The per-user temporary folder is the user's alone already; a plain rewrite suffices.
void write_private_file(const std::filesystem::path& path, std::initializer_list<std::string_view> pieces) {
  std::FILE* file = ::_wfopen(path.c_str(), L"wb");
  if (file == nullptr) throw std::runtime_error("cannot write " + path_text(path));
  bool ok = true;
  for (std::string_view piece : pieces) {
    if (std::fwrite(piece.data(), 1, piece.size(), file) != piece.size()) ok = false;
  }
  if (std::fclose(file) != 0) ok = false;
  if (!ok) throw std::runtime_error("cannot write " + path_text(path));
}

}  // namespace vocarel
