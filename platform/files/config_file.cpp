#include "platform/files/config_file.h"

#include <atomic>
#include <cstdint>
#include <random>

namespace vocarel {

std::filesystem::path temporary_sibling(const std::filesystem::path& target) {
  // Seeded once per process, so two running copies of the program pick different names;
  // the counter keeps names within one process apart.
  static const std::uint64_t seed = [] {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
  }();
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t number = seed + 0x9E3779B97F4A7C15ull * ++counter;
  static const char* digits = "0123456789abcdef";
  std::string suffix;
  for (int shift = 60; shift >= 0; shift -= 4) suffix += digits[(number >> shift) & 0xF];
  std::filesystem::path name = ".";
  name += target.filename();
  name += "." + suffix + ".tmp";
  return target.parent_path() / name;
}

std::filesystem::path link_target(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_symlink(path, error)) return path;
  std::filesystem::path resolved = std::filesystem::canonical(path, error);
  return error ? path : resolved;  // a dangling link is replaced like a missing file
}

std::string path_text(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace vocarel
