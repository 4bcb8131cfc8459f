/*
 * These tests check where the data and temporary folders land for given environment variables, and
 * that the data folder is created on demand. Each test works in its own scratch folder, declared
 * before the overrides so that the variables are restored before the folder is removed.
 */
#include "platform/files/paths.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace vocarel {
namespace {

using testing::ScopedEnv;
using testing::ScratchFolder;
using testing::write_bytes;
namespace fs = std::filesystem;

TEST(DataDir, UsesAppdataWhenSetElseTheHomeFolder) {
  ScratchFolder scratch;
  ScopedEnv home{"HOME", (scratch / "home").string()};
  struct Case {
    const char* name;
    std::optional<std::string> appdata;
    fs::path expected;
  };
  // Neither "roaming" nor "home" exists beforehand, so missing parent folders must be created as
  // well.
  const Case cases[] = {
      {"set", (scratch / "roaming" / "deeper").string(), scratch / "roaming" / "deeper" / "Zephra42Vocarel"},
      {"empty", "", scratch / "home" / "Zephra42Vocarel"},
      {"unset", std::nullopt, scratch / "home" / "Zephra42Vocarel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv appdata{"APPDATA", c.appdata};
    EXPECT_EQ(data_dir(), c.expected);
    EXPECT_TRUE(fs::is_directory(c.expected));
    EXPECT_EQ(data_dir(), c.expected);  // an existing folder is fine too
  }
}

TEST(DataDir, ThrowsWhenTheFolderCannotBeCreated) {
  ScratchFolder scratch;
  // A plain file stands where the parent folder should be; further down, one takes the place of
  // the data folder itself.
  write_bytes(scratch / "file", "x");
  {
    ScopedEnv appdata{"APPDATA", (scratch / "file").string()};
    EXPECT_THROW(data_dir(), fs::filesystem_error);
  }
  write_bytes(scratch / APP_DATA_DIRNAME, "a file where the folder belongs");
  ScopedEnv appdata{"APPDATA", scratch.path().string()};
  EXPECT_THROW(data_dir(), fs::filesystem_error);
}

TEST(TempDir, HonoursTmpdir) {
  ScratchFolder scratch;
  ScopedEnv tmpdir{"TMPDIR", scratch.path().string()};
  EXPECT_EQ(temp_dir(), scratch.path());
}

}  // namespace
}  // namespace vocarel
