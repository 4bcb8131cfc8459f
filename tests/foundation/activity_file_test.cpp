// The activity files: one per local day, named by the date, old ones pruned by name alone.
#include "core/activity_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>

#include "test_support.h"

namespace vocarel::testing {
namespace {

using namespace std::chrono;

// Directory iteration has no fixed order, so the names are sorted before they are compared.
// Subfolders are listed too, without going into them.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ActivityFileName, OnlyTheExactFormIsADay) {
  EXPECT_EQ(activity_file_name(2026y / December / 1d), "activity-2026-12-01.log");
  EXPECT_EQ(activity_file_day("activity-2026-02-28.log"), 2026y / February / 28d);
  // The first two names have the right shape but name no real day: 30 February and month 13. The
  // others break the form itself, with a missing digit, extra text, a capital letter, a letter
  // among the digits or other separators.
  for (const char* other :
       {"activity-2026-02-30.log", "activity-2026-13-01.log", "activity-2026-1-01.log",
        "activity-2026-01-01.log.bak", "activity-2026-01-01 (1).log", "Activity-2026-01-01.log",
        "activity-2026-01-0a.log", "activity-2026_01_01.log", "config.json"}) {
    EXPECT_FALSE(activity_file_day(other)) << other;
  }
}

TEST(ActivityFile, PruningKeepsFourteenDaysAndEveryOtherFile) {
  ScratchFolder folder;
  for (const char* name : {"activity-2026-12-07.log", "activity-2026-12-08.log", "activity-2026-12-21.log",
                           "activity-2026-12-22.log", "activity-2025-01-01.log",
                           "activity-2025-01-01.log.txt", "activity-notes.log", "config.json"}) {
    // Every file gets the same content and is written now, so only the date in its name can decide
    // which ones go.
    write_bytes(folder / name, "x\n");
  }
  fs::create_directory(folder / "activity-2020-01-01.log");  // a folder of that name is not ours to remove

  // With 21 December as today the window starts on 21 - 13 = 8 December, so the files of the 7th
  // and of January 2025 go.
  prune_activity_files(folder.path(), 2026y / December / 21d);
  // 2026-12-08 is the fourteenth day counting today; a future-dated file stays.
  EXPECT_EQ(names_in(folder.path()),
            (std::vector<std::string>{"activity-2020-01-01.log", "activity-2025-01-01.log.txt",
                                      "activity-2026-12-08.log", "activity-2026-12-21.log",
                                      "activity-2026-12-22.log", "activity-notes.log", "config.json"}));
}

TEST(ActivityFile, RotatesAtMidnightAndPrunesOnTheNewDay) {
  ScratchFolder folder;
  // On 31 December the window starts on the 18th and both files are inside it. On 1 January it
  // starts on the 19th, and only the first falls out.
  write_bytes(folder / "activity-2026-12-18.log", "old\n");
  write_bytes(folder / "activity-2026-12-19.log", "kept\n");
  year_month_day today = 2026y / December / 31d;
  {
    // The clock captures today by reference, so assigning the variable later moves the file's day.
    ActivityFile file(folder.path(), [&] { return today; });
    file.append("[23:59:59] (tiktok/comentario) Ana: a\n");
    file.flush();
    EXPECT_EQ(read_bytes(folder / "activity-2026-12-31.log"), "[23:59:59] (tiktok/comentario) Ana: a\n");
    file.append("[23:59:59] (youtube/comentario) Bia: b\n");  // buffered, not yet flushed
    today = 2027y / January / 1d;
    // The first call made on the new date. The switch of files shows right after it, with no
    // explicit flush in between.
    file.append("[00:00:00] (tiktok/comentario) Caio: c\n");
    EXPECT_EQ(file.current_path(), folder / "activity-2027-01-01.log");
    // The old day's buffered line went to the old day's file when the day turned.
    EXPECT_EQ(read_bytes(folder / "activity-2026-12-31.log"),
              "[23:59:59] (tiktok/comentario) Ana: a\n[23:59:59] (youtube/comentario) Bia: b\n");
  }
  // The new day's line was never flushed explicitly; it is on disk because destroying the object
  // at the end of the block writes the buffer.
  EXPECT_EQ(read_bytes(folder / "activity-2027-01-01.log"), "[00:00:00] (tiktok/comentario) Caio: c\n");
  EXPECT_FALSE(fs::exists(folder / "activity-2026-12-18.log"));
  EXPECT_TRUE(fs::exists(folder / "activity-2026-12-19.log"));
}

TEST(ActivityFile, AppendsToTheDaysFileAcrossRunsAndSurvivesAMissingFolder) {
  ScratchFolder folder;
  const auto today = [] { return 2026y / June / 5d; };
  // Each pass builds and destroys its own ActivityFile, as two runs of the program would. The
  // second must append, not truncate.
  for (const char* text : {"one\n", "two\n"}) {
    ActivityFile file(folder.path(), today);
    file.append(text);
  }
  EXPECT_EQ(read_bytes(folder / "activity-2026-06-05.log"), "one\ntwo\n");

  ActivityFile lost(folder / "missing", today);
  lost.append("nowhere\n");  // dropped quietly
  lost.flush();
  fs::create_directory(folder / "missing");
  lost.append("three\n");  // the folder is back: written from here on
  lost.flush();
  // Only the later line is there: text dropped while the folder was missing is not kept for a
  // retry.
  EXPECT_EQ(read_bytes(folder / "missing" / "activity-2026-06-05.log"), "three\n");
}

// A full disk cuts a write short; the file-size limit does the same to this process alone.
TEST(ActivityFile, ALineAFullDiskCutIsEndedBeforeTheNextAndTheFileIsTheUsersAlone) {
  ScratchFolder folder;
  const auto today = [] { return 2026y / June / 5d; };
  ActivityFile file(folder.path(), today);
  file.append("one\n");
  file.flush();
  const fs::path path = folder / "activity-2026-06-05.log";
  EXPECT_EQ(fs::status(path).permissions(), fs::perms(0600));

  rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit full = old_limit;
  full.rlim_cur = 4 + 6;  // room for "one\n" and six bytes more
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
  file.append("two is cut here\n");
  file.append("and so is this\n");
  file.flush();
  const bool failed = file.failing();
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_TRUE(failed);

  file.append("three\n");  // space is back
  file.flush();
  EXPECT_FALSE(file.failing());
  EXPECT_EQ(read_bytes(path), "one\ntwo is\nthree\n");
}

}  // namespace
}  // namespace vocarel::testing
