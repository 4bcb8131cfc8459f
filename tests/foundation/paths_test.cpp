/*
 * Exercises the choice of data and temporary folders, and the writing of private files, on a real
 * file system inside scratch folders. Environment variables are replaced through ScopedEnv
 * objects, which have to be in place before the function under test is called. The table-driven
 * tests lay out a folder, link or file, make the call and then look at the disk, including at the
 * places that must have stayed untouched.
 */
#include "base/files/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "base/files/private_file.h"
#include "core/append_file.h"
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
  // Neither "roaming" nor "home" is made beforehand, so data_dir has to create missing parents
  // too. An empty APPDATA counts as unset and leads to the home folder.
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
  // Two ways to fail follow: first the parent is a regular file, then the parent is fine but the
  // program's own folder name is taken by a file.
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

// Uses lstat so that a link to a private folder does not pass as one. The mask 07777 takes in the
// setuid, setgid and sticky bits, so the mode must be exactly 0700.
bool private_to_us(const fs::path& folder) {
  struct stat status {};
  return lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == geteuid() &&
         (status.st_mode & 07777) == 0700;
}

TEST(PrivateTempDir, IsAFolderOfTheUsersAloneAndNeverOneSomeoneElseLaidOut) {
  ScratchFolder scratch;
  ScopedEnv tmpdir{"TMPDIR", (scratch / "shared").string()};
  fs::create_directories(scratch / "shared");
  // World-writable with the sticky bit, the usual mode of a shared temporary folder; this is where
  // the fallback has to make its own folder.
  fs::permissions(scratch / "shared", fs::perms(01777));
  fs::create_directories(scratch / "elsewhere");
  struct Case {
    const char* name;
    // Runs inside the loop, just before the call; each case uses a folder of its own, so modes and
    // links do not carry over.
    std::function<std::optional<std::string>()> runtime;  // XDG_RUNTIME_DIR, laid out
    bool uses_runtime;
  };
  const Case cases[] = {
      {"a private runtime folder",
       [&] {
         fs::create_directories(scratch / "run1");
         // Set explicitly because the mode of a newly created folder depends on the umask.
         fs::permissions(scratch / "run1", fs::perms(0700));
         return (scratch / "run1").string();
       },
       true},
      {"no runtime folder", [] { return std::nullopt; }, false},
      {"a runtime folder others may enter",
       [&] {
         fs::create_directories(scratch / "run2");
         // Others can enter and list but not write, and that alone is enough to have the folder
         // passed over.
         fs::permissions(scratch / "run2", fs::perms(0755));
         return (scratch / "run2").string();
       },
       false},
      {"a link planted at the program's name",
       [&] {
         fs::create_directories(scratch / "run3");
         fs::permissions(scratch / "run3", fs::perms(0700));
         // The runtime folder itself qualifies here; only the entry inside it is wrong. The
         // fallback must be taken instead of following the link.
         fs::create_directory_symlink(scratch / "elsewhere", scratch / "run3" / APP_DATA_DIRNAME);
         return (scratch / "run3").string();
       },
       false},
      {"a relative runtime folder", [] { return std::string("run"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto runtime = c.runtime();
    ScopedEnv xdg{"XDG_RUNTIME_DIR", runtime};
    const fs::path folder = private_temp_dir();
    EXPECT_TRUE(private_to_us(folder)) << folder;
    if (c.uses_runtime) {
      EXPECT_EQ(folder, fs::path(*runtime) / APP_DATA_DIRNAME);
    } else {
      // Under a private runtime folder the name is fixed, but in a shared one a fixed name could
      // already belong to someone else, so only its prefix is known.
      EXPECT_EQ(folder.parent_path(), scratch / "shared");  // a folder of its own made there
      EXPECT_TRUE(folder.filename().string().starts_with("vocarel-")) << folder;
    }
  }
  // Shows that the planted link was not followed to create anything behind it.
  EXPECT_TRUE(fs::is_empty(scratch / "elsewhere"));
}

TEST(PrivateFile, IsWrittenAsTheUsersAloneAndNeverThroughWhatSomeoneLaidOut) {
  ScratchFolder scratch;
  const std::string theirs = "echo planted >> ~/.bashrc\n";
  struct Case {
    const char* name;
    std::function<void(const fs::path& phrase)> lay_out;
    bool written;
  };
  // A hard link looks like an ordinary file, yet writing to it would change the target, as both
  // names share one content. Opening a pipe for writing can block until a reader comes, so that
  // case has to throw and not hang.
  const Case cases[] = {
      {"nothing there", [](const fs::path&) {}, true},
      {"an older phrase, once open to others",
       [](const fs::path& phrase) {
         // Longer than the 8 bytes written later, so a tail left over from the old content would
         // show; the mode has to be tightened from 0644 to 0600 as well.
         write_bytes(phrase, std::string(100, 'x'));
         fs::permissions(phrase, fs::perms(0644));
       },
       true},
      {"a link to another file",
       [&](const fs::path& phrase) { fs::create_symlink(scratch / "target", phrase); }, false},
      {"a second name of another file",
       [&](const fs::path& phrase) { fs::create_hard_link(scratch / "target", phrase); }, false},
      {"a named pipe", [](const fs::path& phrase) { mkfifo(phrase.c_str(), 0600); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_bytes(scratch / "target", theirs);
    const fs::path phrase = scratch / "_vocarel_tiktok.wav";
    // Clears the entry of the previous case, since creating a link fails on an existing name.
    // Removing a link leaves its target alone.
    fs::remove(phrase);
    c.lay_out(phrase);
    if (c.written) {
      write_private_file(phrase, {"RIFF", "...."});
      EXPECT_EQ(testing::read_bytes(phrase), "RIFF....");
      EXPECT_EQ(fs::status(phrase).permissions(), fs::perms(0600));
    } else {
      EXPECT_THROW(write_private_file(phrase, {"RIFF", "...."}), std::runtime_error);
    }
    // Checked after successful writes too, so no case may touch the target.
    EXPECT_EQ(testing::read_bytes(scratch / "target"), theirs);
  }

  // The speech debug log is appended the same way: never through a link.
  fs::remove(scratch / "debug.log");
  fs::create_symlink(scratch / "target", scratch / "debug.log");
  AppendFile log(scratch / "debug.log");
  log.append("[TTS] a viewer's words\n");
  log.flush();
  // Where write_private_file throws, the log reports its refusal through this flag, and append and
  // flush return normally.
  EXPECT_TRUE(log.failing());
  EXPECT_EQ(testing::read_bytes(scratch / "target"), theirs);
}

}  // namespace
}  // namespace vocarel
