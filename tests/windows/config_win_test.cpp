// The settings file as Windows writes it, and the loading rules on Windows paths.
#include <gtest/gtest.h>

#include "core/config.h"
#include "win_test_support.h"

namespace vocarel {
namespace {

using nlohmann::ordered_json;
using testing::folder_entries;
using testing::host_path;
using testing::lf_to_crlf;
using testing::read_bytes;
using testing::ScratchFolder;
using testing::write_bytes;
namespace fs = std::filesystem;

// The shared goldens hold LF line ends; Windows writes the same bytes with CR LF.
std::string windows_golden(const std::string& name) {
  // The golden folder is a path of the build machine, so host_path first turns it into a Z: path.
  // lf_to_crlf puts a CR before each LF without looking for one already there, so the golden
  // itself must hold bare LFs: a CR LF in it would come out as CR CR LF.
  return lf_to_crlf(read_bytes(host_path(FOUNDATION_GOLDEN_DIR) / name));
}

TEST(WindowsConfigFile, IsUtf8WithoutBomAndEndsLinesWithCrLf) {
  ScratchFolder folder;
  ConfigManager config(folder.path());
  // The scratch folder starts empty, so this first set is what creates the file, with the defaults
  // beside the new rate.
  config.set({"rate"}, 200);
  const std::string bytes = read_bytes(config.path);
  // An ASSERT, because back() on an empty string below would be undefined.
  ASSERT_FALSE(bytes.empty());
  EXPECT_FALSE(bytes.starts_with("\xEF\xBB\xBF"));
  EXPECT_EQ(bytes.back(), '}');  // no line break after the last line
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') {
      // The check on i comes first so that a line feed at offset 0 never reads bytes[-1]. The
      // comparison with the golden would fail on a bare LF too, but this one gives its offset.
      ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at " << i;
    }
  }
  EXPECT_EQ(bytes, windows_golden("first_save.json"));
}

TEST(WindowsConfigFile, GoldenTreesAreWrittenWithCrLf) {
  {
    ScratchFolder folder;
    // The file must be in place before the manager is constructed, since construction is what
    // loads it.
    write_bytes(folder / "config.json",
                read_bytes(host_path(FOUNDATION_GOLDEN_DIR) / "extra_member_non_ascii.input.json"));
    ConfigManager config(folder.path());
    config.set({"youtube", "handle"}, "@canal_ñ");
    EXPECT_EQ(read_bytes(config.path), windows_golden("extra_member_non_ascii.json"));
  }
  {
    // Line feeds inside strings stay escapes: only the lines' own ends become CR LF.
    ScratchFolder folder;
    ConfigManager config(folder.path());
    // Mixes what JSON must escape (the quote, the backslash, control characters below 0x20) with
    // what it may leave as it is: the slash, 0x7F and UTF-8 sequences of two, three and four
    // bytes.
    config.set({"tiktok", "handle"}, "a\"b\\c/d\x01\x1f\b\f\n\r\t \x7f é€😀");
    config.set({"rate"}, "fast");
    config.set({"volume"}, 1e-05);
    config.set({"overlay_alpha"}, 0.2);
    // Neither "a" nor "a.b" exists yet, so set has to build both maps on the way. The sum is
    // 0.30000000000000004 as a double, which needs all 17 digits to read back as the same value.
    config.set({"a", "b", "c"}, 0.1 + 0.2);
    config.set({"empty_list"}, ordered_json::array());
    config.set({"empty_map"}, ordered_json::object());
    // This is 2^53 + 1, the first whole number a double cannot hold: a detour through double would
    // write 9007199254740992.
    config.set({"big"}, 9007199254740993LL);
    config.set({"negative"}, -12);
    config.set({"huge"}, 1e300);
    config.set({"tiny"}, 0.0001);
    config.set({"whole"}, 100.0);
    // Only the bytes can tell 100.0 from 100, as the JSON library compares the two as equal. The
    // reload below then shows that the text reads back to the same tree.
    EXPECT_EQ(read_bytes(config.path), windows_golden("odd_values.json"));
    EXPECT_EQ(ConfigManager(folder.path()).data, config.data);
  }
}

TEST(WindowsConfigFile, AccentedHandleIsStoredAsUtf8InAFolderWithAnAccentedName) {
  ScratchFolder scratch;
  // The u8 literal makes the path from UTF-8; a plain literal would be read in the process's ANSI
  // code page.
  const fs::path folder = scratch / fs::path(u8"Usuário João");
  fs::create_directories(folder);
  ConfigManager config(folder);
  config.set({"tiktok", "handle"}, "Ação");
  // Read through the folder rather than config.path, which also proves that the file landed in the
  // accented folder.
  const std::string bytes = read_bytes(folder / "config.json");
  EXPECT_NE(bytes.find("\"handle\": \"A\xC3\xA7\xC3\xA3o\""), std::string::npos);
  EXPECT_EQ(bytes.find("\\u"), std::string::npos);
  EXPECT_EQ(ConfigManager(folder).get({"tiktok", "handle"}), "Ação");
}

// Every edge case of the store's loading, each from the file it starts with.
TEST(WindowsConfigLoad, EdgeCasesOfTheFileOnDisk) {
  struct Case {
    const char* name;
    // Not the same as an empty string, which puts a file of zero bytes on disk.
    std::optional<std::string> file;  // nothing: no config.json at all
    std::string key;
    std::optional<std::string> member;  // a member of key's object
    // Handed to get as its fallback. Where it is null and 175 is still expected, the value can
    // only come from the manager's own defaults.
    ordered_json default_value;
    ordered_json expected;
  };
  // A file that cannot be used is dropped whole: in the invalid UTF-8 case the bad byte sits in
  // "x", yet the well-formed rate of 200 is lost with it and 175 comes back. A file of the right
  // shape is merged member by member instead, so a stored handle leaves "enabled" at its default.
  const Case cases[] = {
      {"no file", std::nullopt, "rate", std::nullopt, 175, 175},
      {"empty object", "{}", "tiktok", "enabled", nullptr, true},
      {"partial nested object: default kept", R"({"tiktok": {"handle": "abc"}})", "tiktok", "enabled",
       nullptr, true},
      {"partial nested object: value read", R"({"tiktok": {"handle": "abc"}})", "tiktok", "handle", nullptr,
       "abc"},
      {"extra member held", R"({"foo": 1})", "foo", std::nullopt, nullptr, 1},
      {"stored null is not the default", R"({"language": null})", "language", std::nullopt, "pt", nullptr},
      {"number where a map belongs", R"({"tiktok": 5})", "tiktok", "handle", "", ""},
      {"other type replaces the default", R"({"rate": "fast"})", "rate", std::nullopt, 175, "fast"},
      {"not JSON", R"({"rate": 200,)", "rate", std::nullopt, nullptr, 175},
      {"byte-order mark of an editor, skipped", "\xEF\xBB\xBF{\"rate\": 200}", "rate", std::nullopt, nullptr,
       200},
      {"CR LF file of an earlier save", "{\r\n  \"rate\": 200\r\n}", "rate", std::nullopt, nullptr, 200},
      {"invalid UTF-8", "{\"rate\": 200, \"x\": \"\xFF\"}", "rate", std::nullopt, nullptr, 175},
      {"top-level array", "[{\"rate\": 200}]", "rate", std::nullopt, nullptr, 175},
      {"empty file", "", "rate", std::nullopt, nullptr, 175},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    if (c.file) write_bytes(folder / "config.json", *c.file);
    ConfigManager config(folder.path());
    const ordered_json value =
        c.member ? config.get({c.key, *c.member}, c.default_value) : config.get({c.key}, c.default_value);
    EXPECT_EQ(value, c.expected);
    // Loading never writes: the folder holds what it held.
    EXPECT_EQ(folder_entries(folder.path()),
              c.file ? std::vector<std::string>{"config.json"} : std::vector<std::string>{});
    if (c.file) {
      EXPECT_EQ(read_bytes(folder / "config.json"), *c.file);
    }
  }
}

TEST(WindowsConfigLoad, MalformedOrEmptyFilesAreReplacedWholeByTheNextSet) {
  struct Case {
    std::string bytes;
    // True only for bytes that do not parse. "{}" and the file with a byte-order mark both load,
    // so no copy of them is set aside.
    bool kept_as_bad_copy;
    // False for the file with the mark: its rate of 200 is read, so the data differs from the
    // defaults, where the rate is 175.
    bool loads_defaults = true;
  };
  for (const Case& c : {Case{"{}", false}, Case{"{\"rate\": 200,", true},
                        Case{"\xEF\xBB\xBF{\"rate\": 200}", false, false}}) {
    SCOPED_TRACE(c.bytes);
    ScratchFolder folder;
    write_bytes(folder / "config.json", c.bytes);
    ConfigManager config(folder.path());
    if (c.loads_defaults) EXPECT_EQ(config.data, DEFAULTS);
    config.set({"rate"}, 200);
    // All three starting files must end in the same bytes as a first save, so neither the
    // byte-order mark nor any broken text survives.
    EXPECT_EQ(read_bytes(config.path), windows_golden("first_save.json"));
    if (c.kept_as_bad_copy) {
      EXPECT_EQ(folder_entries(folder.path()), (std::vector<std::string>{"config.json", "config.json.bad"}));
      EXPECT_EQ(read_bytes(folder / "config.json.bad"), c.bytes);
    } else {
      EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"config.json"});
    }
  }
}

TEST(WindowsConfigLoad, ExtraMemberIsWrittenBackAfterTheDefaults) {
  ScratchFolder folder;
  // "foo" stands first here, so keeping the order of the file would fail the check of the tail.
  write_bytes(folder / "config.json", R"({"foo": "bar", "rate": 120})");
  ConfigManager config(folder.path());
  config.set({"language", "x"}, 1);  // through a string: replaced by a map
  const std::string bytes = read_bytes(config.path);
  // The extra member closes the file, after every default member, whichever was added last.
  const std::string tail = ",\r\n  \"foo\": \"bar\"\r\n}";
  // Without this, the unsigned subtractions below would wrap round on a file shorter than the
  // tail.
  ASSERT_GE(bytes.size(), tail.size()) << bytes;
  EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail) << bytes;
  for (const auto& member : DEFAULTS.items()) {
    // The line break and exactly two spaces match only top-level members, as nested ones are
    // indented further. A missing member gives npos, the largest value, and so fails the
    // comparison as well.
    const auto at = bytes.find("\r\n  \"" + member.key() + "\": ");
    EXPECT_LT(at, bytes.size() - tail.size()) << member.key();
  }
  EXPECT_EQ(ConfigManager(folder.path()).get({"language", "x"}), 1);
}

TEST(WindowsConfigLoad, AFolderNamedConfigJsonGivesDefaults) {
  ScratchFolder folder;
  fs::create_directory(folder / "config.json");
  EXPECT_EQ(ConfigManager(folder.path()).data, DEFAULTS);
}

TEST(WindowsConfigSave, FailureNamesThePathAndKeepsTheValue) {
  ScratchFolder folder;
  // Neither folder exists. Construction stands outside the try block, so it has to accept that;
  // only the save may fail.
  ConfigManager config(folder / "missing" / "sub");
  try {
    config.set({"rate"}, 222);
    FAIL() << "set did not throw";
  } catch (const std::runtime_error& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find((folder / "missing" / "sub" / "config.json").string()), std::string::npos)
        << message;
    // "config.json: " is 13 characters long, so the message must go on for at least one character
    // after it.
    EXPECT_GT(message.size(), message.find("config.json: ") + 13) << "no reason given: " << message;
  }
  // The failed save does not roll the value back in memory.
  EXPECT_EQ(config.get({"rate"}), 222);
}

TEST(WindowsConfigSave, AFolderInTheWayFailsAndLeavesNoTemporaryFile) {
  ScratchFolder folder;
  fs::create_directory(folder / "config.json");
  ConfigManager config(folder.path());
  EXPECT_THROW(config.set({"rate"}, 1), std::runtime_error);
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"config.json"});
  EXPECT_TRUE(fs::is_directory(folder / "config.json"));
}

}  // namespace
}  // namespace vocarel
