#include "base/files/config_file.h"

#include <atomic>
#include <cstdint>
#include <random>
#include <stdexcept>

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
  // Writing through a link to a device or to a file not there yet would put settings
  // wherever the link's maker chose, under this user's rights.
  if (error ||
      std::filesystem::symlink_status(resolved, error).type() != std::filesystem::file_type::regular) {
    throw std::runtime_error("cannot write " + path_text(path) +
                             ": a symbolic link that does not lead to a regular file");
  }
  return resolved;
}

namespace {

bool is_temporary_name_of(const std::string& name, const std::string& target_name) {
  constexpr std::size_t DIGITS = 16;
  const std::string prefix = "." + target_name + ".";
  const std::string suffix = ".tmp";
  if (name.size() != prefix.size() + DIGITS + suffix.size()) return false;
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  if (name.compare(prefix.size() + DIGITS, suffix.size(), suffix) != 0) return false;
  for (std::size_t i = prefix.size(); i < prefix.size() + DIGITS; ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

void remove_stale_temporaries(const std::filesystem::path& target) {
  std::error_code error;
  const std::string target_name = path_text(target.filename());
  std::filesystem::directory_iterator entries(target.parent_path().empty() ? "." : target.parent_path(),
                                              error);
  if (error) return;
  for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    if (error) return;
    const std::filesystem::path& entry = entries->path();
    if (!is_temporary_name_of(path_text(entry.filename()), target_name)) continue;
    // A folder that happens to carry such a name is not ours to empty.
    if (entries->symlink_status(error).type() == std::filesystem::file_type::directory) continue;
    std::filesystem::remove(entry, error);
  }
}

std::string path_text(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace vocarel
