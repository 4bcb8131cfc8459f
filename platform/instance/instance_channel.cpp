#include "platform/instance/instance_channel.h"

#include <cstdint>
#include <cstdio>

namespace vocarel {

std::string instance_channel_key(const std::filesystem::path& data_folder) {
  // FNV-1a over the path's bytes: stable across runs and builds, which std::hash is not.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  const std::string bytes = data_folder.lexically_normal().generic_string();
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace vocarel
