// The settings file as a streamer's editor or a crash may leave it: the loader must fall
// back to the defaults or keep what it can read, and whatever it holds must save and
// load again unchanged.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/config.h"
#include "tests/fuzz/fuzz_check.h"

using nlohmann::ordered_json;

namespace {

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

void check_round_trip(const ordered_json& tree) {
  for (const char* line_ending : {"\n", "\r\n"}) {
    const std::string text = vocarel::config_file_text(tree, line_ending);
    const auto again = vocarel::parse_config_text(text);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == tree);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = vocarel::fuzz::as_text(data, size);
  const auto tree = vocarel::parse_config_text(bytes);
  if (tree) {
    FUZZ_CHECK(tree->is_object());
    check_round_trip(*tree);
  }

  const auto file = settings_folder() / vocarel::CONFIG_FILENAME;
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  const vocarel::ConfigManager config(settings_folder());
  FUZZ_CHECK(config.data.is_object());
  // An unreadable file leaves the defaults whole; a readable one is merged over them, so
  // every default member is still there, in its place, whatever the file replaced it with.
  if (!tree) FUZZ_CHECK(config.data == vocarel::DEFAULTS);
  auto member = config.data.begin();
  for (auto expected = vocarel::DEFAULTS.begin(); expected != vocarel::DEFAULTS.end(); ++expected, ++member) {
    FUZZ_CHECK(member != config.data.end());
    FUZZ_CHECK(member.key() == expected.key());
  }
  // The reads the program makes at start-up, through members of any type.
  (void)config.get({"tiktok", "handle"}, "");
  (void)config.get({"youtube", "enabled"}, true);
  (void)config.get({"overlay_geometry"}, "");
  check_round_trip(config.data);
  return 0;
}
