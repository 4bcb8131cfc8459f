// The live-dropped bookkeeping: which status reports arm a check, and which checks are still
// due when their time comes.
#include "core/live_drop_watch.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace vocarel {
namespace {

using S = SourceStatus;

struct Report {
  std::string platform;
  SourceStatus status;
};

// Plays the reports in order, each against the platform's previous status (stopped at
// first, as the window starts), and gives the platforms whose armed checks are due after
// the last report.
std::vector<std::string> due_after(const std::vector<Report>& reports) {
  LiveDropWatch watch;
  std::map<std::string, SourceStatus> last;
  std::vector<std::pair<std::string, long long>> armed;
  for (const auto& [platform, status] : reports) {
    const auto previous = last.contains(platform) ? last[platform] : S::stopped;
    if (const auto epoch = watch.on_status(platform, previous, status)) armed.emplace_back(platform, *epoch);
    last[platform] = status;
  }
  std::vector<std::string> due;
  for (const auto& [platform, epoch] : armed) {
    if (watch.is_due(platform, epoch)) due.push_back(platform);
  }
  return due;
}

TEST(LiveDropWatch, OnlyAConnectedLiveThatNothingFollowedIsDue) {
  struct Case {
    std::string name;
    std::vector<Report> reports;
    std::vector<std::string> due;
  };
  const std::vector<Case> cases = {
      {"connected then waiting", {{"tiktok", S::connected}, {"tiktok", S::waiting}}, {"tiktok"}},
      {"connected then error", {{"youtube", S::connected}, {"youtube", S::error}}, {"youtube"}},
      {"came back in time", {{"tiktok", S::connected}, {"tiktok", S::error}, {"tiktok", S::connected}}, {}},
      {"re-reported waiting lapses the first check and arms none",
       {{"youtube", S::connected}, {"youtube", S::waiting}, {"youtube", S::waiting}},
       {}},
      {"stopped after the drop lapses it",
       {{"tiktok", S::connected}, {"tiktok", S::waiting}, {"tiktok", S::stopped}},
       {}},
      {"a stop of a connected live is no drop", {{"tiktok", S::connected}, {"tiktok", S::stopped}}, {}},
      {"never connected", {{"tiktok2", S::waiting}, {"tiktok2", S::error}}, {}},
      {"a repeated connected arms nothing", {{"tiktok", S::connected}, {"tiktok", S::connected}}, {}},
      {"platforms keep their own epochs",
       {{"tiktok2", S::connected}, {"tiktok2", S::error}, {"youtube", S::connected}, {"youtube", S::waiting}},
       {"tiktok2", "youtube"}},
      {"another platform's report does not lapse a check",
       {{"tiktok", S::connected}, {"tiktok", S::waiting}, {"youtube", S::connected}, {"youtube", S::stopped}},
       {"tiktok"}},
  };
  for (const auto& c : cases) EXPECT_EQ(due_after(c.reports), c.due) << c.name;
}

TEST(LiveDropWatch, EveryReportMovesTheEpochByOne) {
  LiveDropWatch watch;
  EXPECT_EQ(watch.epoch("youtube"), 0);
  watch.on_status("tiktok", S::stopped, S::connected);
  EXPECT_EQ(watch.epoch("tiktok"), 1);
  EXPECT_EQ(watch.on_status("tiktok", S::connected, S::waiting), 2);
  watch.on_status("tiktok", S::waiting, S::waiting);
  EXPECT_EQ(watch.epoch("tiktok"), 3);
  EXPECT_FALSE(watch.is_due("tiktok", 2));
  EXPECT_EQ(watch.epoch("youtube"), 0);
}

}  // namespace
}  // namespace vocarel
