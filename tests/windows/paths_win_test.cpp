// The data folder under %APPDATA% (or the user's profile), and the copy of a legacy
// config.json with its times, on Windows.
#include <gtest/gtest.h>

#include "base/files/config_file.h"
#include "base/files/paths.h"
#include "core/config.h"
#include "win_test_support.h"

namespace vocarel {
namespace {

using testing::folder_entries;
using testing::read_bytes;
using testing::ScopedEnv;
using testing::ScratchFolder;
using testing::write_bytes;
namespace fs = std::filesystem;

TEST(WindowsDataDir, UsesAppdataElseTheUserProfile) {
  ScratchFolder scratch;
  // Set for both cases, so the first one also shows that APPDATA wins over the profile.
  ScopedEnv profile{L"USERPROFILE", (scratch / "profile").wstring()};
  struct Case {
    const char* name;
    // With nothing here, ScopedEnv removes the variable for that round.
    std::optional<std::wstring> appdata;
    fs::path expected;
  };
  const Case cases[] = {
      {"set", (scratch / "Roaming" / fs::path(u8"Jo\u00e3o")).wstring(),
       scratch / "Roaming" / fs::path(u8"Jo\u00e3o") / "Zephra42Vocarel"},
      {"unset", std::nullopt, scratch / "profile" / "Zephra42Vocarel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv appdata{L"APPDATA", c.appdata};
    EXPECT_EQ(data_dir(), c.expected);
    // Neither "Roaming" nor "profile" was created beforehand, so data_dir has to make the missing
    // parents too.
    EXPECT_TRUE(fs::is_directory(c.expected));
    EXPECT_EQ(data_dir(), c.expected);  // an existing folder is fine too
  }
}

TEST(WindowsDataDir, WithoutAProfileTheHomeDriveAndPathServe) {
  ScratchFolder scratch;
  const std::wstring folder = scratch.path().wstring();  // "C:\users\...\Temp\vocarel-win-..."
  ScopedEnv appdata{L"APPDATA", std::nullopt};
  ScopedEnv profile{L"USERPROFILE", std::nullopt};
  // Cuts the scratch path into "C:" and the rest, so that only the two joined again lead back to
  // the scratch folder.
  ScopedEnv drive{L"HOMEDRIVE", folder.substr(0, 2)};
  ScopedEnv rest{L"HOMEPATH", folder.substr(2)};
  EXPECT_EQ(data_dir(), scratch / "Zephra42Vocarel");
}

TEST(WindowsDataDir, ThrowsWhenAFileStandsInTheWay) {
  ScratchFolder scratch;
  write_bytes(scratch / APP_DATA_DIRNAME, "a file where the folder belongs");
  ScopedEnv appdata{L"APPDATA", scratch.path().wstring()};
  EXPECT_THROW(data_dir(), fs::filesystem_error);
}

TEST(WindowsTempDir, HonoursTmp) {
  ScratchFolder scratch;
  // GetTempPathW looks at TMP before TEMP and USERPROFILE, so this one override is enough.
  ScopedEnv tmp{L"TMP", scratch.path().wstring()};
  // GetTempPathW ends the folder with a separator.
  EXPECT_EQ((temp_dir() / "").make_preferred(), (scratch.path() / "").make_preferred());
}

class WindowsMigration : public ::testing::Test {
 protected:
  // Must stay the first member: the ones below are built from it in order of declaration.
  // Destruction runs the other way, so APPDATA is restored before the folder is removed.
  ScratchFolder scratch;
  ScopedEnv appdata{L"APPDATA", (scratch / "appdata").wstring()};
  fs::path program = scratch / "program";
  fs::path old_file = program / "config.json";
  fs::path new_file = scratch / "appdata" / APP_DATA_DIRNAME / "config.json";

  // Makes only the program's folder. The data folder is left out because the migration has to
  // create it.
  void SetUp() override { fs::create_directories(program); }
};

FILETIME file_time(unsigned long long ticks) {
  // Low 32 bits first, then the high ones; ticks_of is the inverse.
  return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFull), static_cast<DWORD>(ticks >> 32)};
}

unsigned long long ticks_of(const FILETIME& time) {
  // The cast comes before the shift because a 32-bit DWORD cannot be shifted by 32.
  return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

TEST_F(WindowsMigration, CopiesTheOldFileWithItsTimes) {
  write_bytes(old_file, "{\r\n  \"rate\": 111\r\n}");
  // 2001 and 2004, with sub-second parts, in FILETIME's 100-nanosecond steps.
  const unsigned long long accessed = 126275328001234567ull, modified = 127204416009876543ull;
  {
    // The handle shares nothing, so it must be closed before the migration opens the file.
    HANDLE file = CreateFileW(old_file.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const FILETIME a = file_time(accessed), m = file_time(modified);
    // The null leaves the creation time as it is, and the test makes no claim about it.
    ASSERT_TRUE(SetFileTime(file, nullptr, &a, &m));
    CloseHandle(file);
  }

  _migrate_old_config(program);

  // The times are read before any content, since reading the copy could move its access time.
  // Opening it for attributes alone does not.
  HANDLE copy = CreateFileW(new_file.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            0, nullptr);
  ASSERT_NE(copy, INVALID_HANDLE_VALUE);
  FILETIME a{}, m{};
  ASSERT_TRUE(GetFileTime(copy, nullptr, &a, &m));
  CloseHandle(copy);
  // Compared to the tick: the modified time ends in 9876543 ticks, or 0.9876543 s, which a copy
  // rounded to whole seconds would lose.
  EXPECT_EQ(ticks_of(m), modified);
  EXPECT_EQ(ticks_of(a), accessed);
  EXPECT_EQ(read_bytes(new_file), read_bytes(old_file));
  EXPECT_EQ(folder_entries(new_file.parent_path()), std::vector<std::string>{"config.json"});
  EXPECT_EQ(ConfigManager(new_file.parent_path()).get({"rate"}), 111);
}

TEST_F(WindowsMigration, AnExistingNewFileOrNoOldFileLeavesEverythingAlone) {
  _migrate_old_config(program);  // no old file: only the data folder appears
  EXPECT_TRUE(fs::is_directory(new_file.parent_path()));
  EXPECT_FALSE(fs::exists(new_file));

  write_bytes(old_file, "old");
  // write_bytes creates no folders; this works because the first migration call already made the
  // data folder.
  write_bytes(new_file, "new");
  _migrate_old_config(program);
  EXPECT_EQ(read_bytes(new_file), "new");
  EXPECT_EQ(read_bytes(old_file), "old");
}

TEST_F(WindowsMigration, AFailedCopyIsIgnored) {
  fs::create_directory(old_file);  // copying a folder fails
  EXPECT_NO_THROW(_migrate_old_config(program));
  // The failure must leave nothing behind, neither a config.json nor a half-made copy under
  // another name, though the data folder itself is there.
  EXPECT_FALSE(fs::exists(new_file));
  EXPECT_TRUE(folder_entries(new_file.parent_path()).empty());
}

}  // namespace
}  // namespace vocarel
