// The settings file as a streamer's editor or a crash may leave it: the loader must fall
// back to the defaults or keep what it can read, and whatever it holds must save and
// load again unchanged. Every input goes through the loader in memory; one in FILE_SHARE
// (chosen by its bytes, so a replay takes the same path) also goes through a real file,
// where the store keeps an unreadable file's copy before its first save.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/config.h"
#include "tests/fuzz/fuzz_check.h"

using nlohmann::ordered_json;

namespace {

// Disk round trips cost milliseconds (two renames and their syncs); in-memory ones microseconds.
constexpr std::uint32_t FILE_SHARE = 256;

// One folder per process: libFuzzer's workers run in parallel in the same directory. Never
// destroyed, so the clean-up at exit can still read it.
const std::filesystem::path& settings_folder() {
  static const std::filesystem::path* folder = [] {
    auto* path = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                           ("vocarel_fuzz_config_" + std::to_string(getpid())));
    std::filesystem::create_directories(*path);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(settings_folder(), ignored);
    });
    return path;
  }();
  return *folder;
}

std::uint32_t fnv1a(std::string_view bytes) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : bytes) hash = (hash ^ c) * 16777619u;
  return hash;
}

std::string read_all(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Each tree goes through one of the two line endings: that is all the converter does to
// the bytes, and a second dump and parse would halve the executions a second.
void check_round_trip(const ordered_json& tree, std::string_view line_ending) {
  const std::string text = vocarel::config_file_text(tree, line_ending);
  const auto again = vocarel::parse_config_text(text);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(*again == tree);
}

// What holds for any loaded tree: the defaults' members all there, first and in order
// (whatever the file replaced them with), and the reads the program makes at start-up
// working through members of any type.
void check_loaded(const ordered_json& data, const std::optional<ordered_json>& tree) {
  FUZZ_CHECK(data.is_object());
  if (!tree) {
    // The defaults alone: nothing of the input reached them.
    FUZZ_CHECK(data == vocarel::DEFAULTS);
    return;
  }
  auto member = data.begin();
  for (auto expected = vocarel::DEFAULTS.begin(); expected != vocarel::DEFAULTS.end(); ++expected, ++member) {
    FUZZ_CHECK(member != data.end());
    FUZZ_CHECK(member.key() == expected.key());
  }
  check_round_trip(data, "\r\n");
}

void through_a_file(std::string_view bytes, const ordered_json& in_memory, bool readable) {
  const auto folder = settings_folder();
  const auto file = folder / vocarel::CONFIG_FILENAME;
  const auto bad_copy = folder / vocarel::UNREADABLE_CONFIG_FILENAME;
  std::error_code ignored;
  std::filesystem::remove(bad_copy, ignored);
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // A disk that refused the bytes (full for a moment on a busy machine) says nothing about
    // the store; only a file that holds the input is worth loading.
    if (!out || read_all(file) != bytes) return;
  }
  vocarel::ConfigManager config(folder);
  FUZZ_CHECK(config.data == in_memory);
  (void)config.get({"tiktok", "handle"}, "");
  (void)config.get({"youtube", "enabled"}, true);
  (void)config.get({"overlay_geometry"}, "");
  const bool blank = bytes.find_first_not_of(" \t\r\n") == std::string_view::npos;
  FUZZ_CHECK(config.unreadable_copy().empty() == (readable || blank));
  FUZZ_CHECK(config.unreadable_copy().empty() || config.unreadable_copy() == bad_copy);

  // The first save keeps an unreadable file byte for byte, and what it writes loads back.
  config.set({"rate"}, 200);
  if (readable || blank) {
    FUZZ_CHECK(!std::filesystem::exists(bad_copy));
  } else {
    FUZZ_CHECK(read_all(bad_copy) == bytes);
  }
  const vocarel::ConfigManager again(folder);
  FUZZ_CHECK(again.data == config.data);
  FUZZ_CHECK(again.unreadable_copy().empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = vocarel::fuzz::as_text(data, size);
  const auto tree = vocarel::parse_config_text(bytes);
  if (tree) {
    FUZZ_CHECK(tree->is_object());
    check_round_trip(*tree, "\n");
  }
  const ordered_json loaded = vocarel::loaded_settings(bytes);
  check_loaded(loaded, tree);
  if (fnv1a(bytes) % FILE_SHARE == 0) through_a_file(bytes, loaded, tree.has_value());
  return 0;
}
