/*
 * Checks the three functions that turn viewer numbers and names into the overlay's one-line texts.
 * Each is a plain call from value to string, so the cases need no window.
 */
#include "core/overlay_lines.h"

#include <gtest/gtest.h>

#include <climits>

namespace vocarel {
namespace {

// The sign is not counted as a digit, so -999 gets no dot. LLONG_MIN has no positive counterpart
// in long long, so grouping cannot rely on negating the count first.
TEST(ViewerCountFormat, GroupsDigitsByThreesWithDots) {
  const std::pair<long long, const char*> cases[] = {
      {0, "0"},
      {7, "7"},
      {999, "999"},
      {1000, "1.000"},
      {1500, "1.500"},
      {25000, "25.000"},
      {100000, "100.000"},
      {1234567, "1.234.567"},
      {-1500, "-1.500"},
      {-999, "-999"},
      {LLONG_MAX, "9.223.372.036.854.775.807"},
      {LLONG_MIN, "-9.223.372.036.854.775.808"},
  };
  for (const auto& [count, expected] : cases) EXPECT_EQ(format_viewer_count(count), expected) << count;
}

// A count of zero is shown, while an absent one disappears together with its two-space separator.
TEST(ViewerCountsLine, ShowsPresentCountsInFixedOrder) {
  using Counts = std::map<std::string, std::optional<long long>>;
  const std::pair<Counts, const char*> cases[] = {
      {{}, ""},
      {{{"tiktok", std::nullopt}, {"tiktok2", std::nullopt}, {"youtube", std::nullopt}}, ""},
      {{{"tiktok", 1500}}, "[TikTok] 1.500"},
      {{{"tiktok2", 0}}, "[TikTok 2] 0"},
      {{{"tiktok", 1500}, {"tiktok2", std::nullopt}, {"youtube", 20}}, "[TikTok] 1.500  [YouTube] 20"},
      // The map's own order (tiktok, tiktok2, youtube alphabetically) must not matter, nor
      // keys the line does not know.
      {{{"youtube", 3}, {"twitch", 9}, {"elsewhere", 4}, {"tiktok2", 1234567}, {"tiktok", 2}},
       "[TikTok] 2  [TikTok 2] 1.234.567  [YouTube] 3  [Twitch] 9"},
  };
  for (const auto& [counts, expected] : cases) EXPECT_EQ(viewer_counts_line(counts), expected);
}

// An empty list gives an empty line, without the "Top: " prefix.
TEST(TopViewersLine, JoinsNamesAfterPrefix) {
  EXPECT_EQ(top_viewers_line({}), "");
  EXPECT_EQ(top_viewers_line({"TikTok 1: ana"}), "Top: TikTok 1: ana");
  EXPECT_EQ(top_viewers_line({"TikTok 1: ana", "TikTok 1: bia", "TikTok 2: caio"}),
            "Top: TikTok 1: ana, TikTok 1: bia, TikTok 2: caio");
}

}  // namespace
}  // namespace vocarel
