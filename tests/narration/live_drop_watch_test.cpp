// The live-dropped bookkeeping: which status reports arm a check, which disarm it, and
// which checks are still due when their time comes.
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
// the last report, in the order the checks were armed.
std::vector<std::string> due_after(const std::vector<Report>& reports) {
  LiveDropWatch watch;
  std::map<std::string, SourceStatus> last;
  std::vector<std::pair<std::string, long long>> armed;
  for (const auto& [platform, status] : reports) {
    const auto previous = last.contains(platform) ? last[platform] : S::stopped;
    if (const auto id = watch.on_status(platform, previous, status)) armed.emplace_back(platform, *id);
    last[platform] = status;
  }
  std::vector<std::string> due;
  for (const auto& [platform, id] : armed) {
    if (watch.take_due(platform, id)) due.push_back(platform);
  }
  return due;
}

TEST(LiveDropWatch, AConnectedLiveThatDoesNotComeBackIsDueWhateverItPassedThrough) {
  struct Case {
    std::string name;
    std::vector<Report> reports;
    std::vector<std::string> due;
  };
  const std::vector<Case> cases = {
      {"connected then waiting", {{"tiktok", S::connected}, {"tiktok", S::waiting}}, {"tiktok"}},
      {"connected then error", {{"youtube", S::connected}, {"youtube", S::error}}, {"youtube"}},
      // The TikTok source after a dropped live: waiting, then each retry's error and waiting.
      {"tiktok retries keep the check",
       {{"tiktok", S::connected},
        {"tiktok", S::waiting},
        {"tiktok", S::error},
        {"tiktok", S::waiting},
        {"tiktok", S::error}},
       {"tiktok"}},
      // The YouTube source: waiting after the chat ended, then no chat found, waiting again.
      {"youtube retries keep the check",
       {{"youtube", S::connected}, {"youtube", S::waiting}, {"youtube", S::error}, {"youtube", S::waiting}},
       {"youtube"}},
      {"re-reported waiting keeps the check",
       {{"youtube", S::connected}, {"youtube", S::waiting}, {"youtube", S::waiting}},
       {"youtube"}},
      {"came back in time", {{"tiktok", S::connected}, {"tiktok", S::error}, {"tiktok", S::connected}}, {}},
      {"came back after retries",
       {{"tiktok", S::connected}, {"tiktok", S::waiting}, {"tiktok", S::error}, {"tiktok", S::connected}},
       {}},
      {"stopped after the drop disarms it",
       {{"tiktok", S::connected}, {"tiktok", S::waiting}, {"tiktok", S::stopped}},
       {}},
      {"a stop of a connected live is no drop", {{"tiktok", S::connected}, {"tiktok", S::stopped}}, {}},
      {"never connected", {{"tiktok2", S::waiting}, {"tiktok2", S::error}}, {}},
      {"a repeated connected arms nothing", {{"tiktok", S::connected}, {"tiktok", S::connected}}, {}},
      {"a second drop after a recovery is its own",
       {{"tiktok", S::connected}, {"tiktok", S::error}, {"tiktok", S::connected}, {"tiktok", S::waiting}},
       {"tiktok"}},
      {"platforms keep their own checks",
       {{"tiktok2", S::connected}, {"tiktok2", S::error}, {"youtube", S::connected}, {"youtube", S::waiting}},
       {"tiktok2", "youtube"}},
      {"another platform's report does not disarm a check",
       {{"tiktok", S::connected}, {"tiktok", S::waiting}, {"youtube", S::connected}, {"youtube", S::stopped}},
       {"tiktok"}},
  };
  for (const auto& c : cases) EXPECT_EQ(due_after(c.reports), c.due) << c.name;
}

TEST(LiveDropWatch, OneDropIsDueOnceAndACancelDisarmsIt) {
  LiveDropWatch watch;
  watch.on_status("tiktok", S::stopped, S::connected);
  const auto id = watch.on_status("tiktok", S::connected, S::waiting);
  ASSERT_TRUE(id);
  EXPECT_FALSE(watch.on_status("tiktok", S::waiting, S::error));  // a retry arms no second check
  EXPECT_TRUE(watch.take_due("tiktok", *id));
  EXPECT_FALSE(watch.take_due("tiktok", *id));

  watch.on_status("youtube", S::stopped, S::connected);
  const auto youtube = watch.on_status("youtube", S::connected, S::error);
  ASSERT_TRUE(youtube);
  EXPECT_TRUE(watch.is_armed("youtube"));
  watch.cancel("youtube");
  EXPECT_FALSE(watch.is_armed("youtube"));
  EXPECT_FALSE(watch.take_due("youtube", *youtube));
}

}  // namespace
}  // namespace vocarel
