/*
 * Derives a channel name from a data folder and wraps that name in an object, which passes it to
 * the platform's listen and send functions on every call. Two launches meet only if their folder
 * paths give the same key.
 */
#include "platform/instance/instance_channel.h"

#include <cstdint>
#include <cstdio>
#include <utility>

namespace vocarel {

namespace {

class NamedInstanceChannel : public InstanceChannel {
 public:
  explicit NamedInstanceChannel(std::string key) : _key(std::move(key)) {}

  std::unique_ptr<ShowRequestListener> listen_for_show_requests(std::function<void()> on_request) override {
    return vocarel::listen_for_show_requests(_key, std::move(on_request));
  }

  bool send_show_request(std::chrono::milliseconds patience) override {
    return vocarel::send_show_request(_key, patience);
  }

 private:
  std::string _key;
};

}  // namespace

std::string instance_channel_key(const std::filesystem::path& data_folder) {
  // FNV-1a over the path's bytes: stable across runs and builds, which std::hash is not.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  // Normalising is purely textual, so "/data/./x" and "/data/x" share a key, while a relative path
  // and its absolute form do not.
  const std::string bytes = data_folder.lexically_normal().generic_string();
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  // 16 digits, zero-padded, plus the terminating NUL.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

std::unique_ptr<InstanceChannel> make_instance_channel(const std::filesystem::path& data_folder) {
  return std::make_unique<NamedInstanceChannel>(instance_channel_key(data_folder));
}

}  // namespace vocarel
