// The rule that keeps both TikTok cards off one account, over names as the window
// normalises them.
#include "core/tiktok_accounts.h"

#include <gtest/gtest.h>

namespace vocarel {
namespace {

// Checks which TikTok card is refused when both hold the same name, then the helpers that map one
// card's key to the other. The rule is lopsided: the second card yields as soon as the first is
// switched on with that name, while the first yields only when the second is already running it.
// Without that, two cards sharing a name at launch could each refuse.
TEST(DuplicateAccount, WhoGivesWay) {
  struct Case {
    std::string name;
    std::string key;
    std::string handle;
    OtherAccount other;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"second gives way to the first's entry at launch", "tiktok2", "fulano", {"fulano", true, ""}, true},
      {"first starts when the second has no name yet", "tiktok", "fulano", {"fulano", true, ""}, false},
      {"first gives way to a second that runs the name", "tiktok", "x", {"x", true, "x"}, true},
      {"second gives way even while it runs the name", "tiktok2", "x", {"x", true, "x"}, true},
      {"other switch off", "tiktok2", "x", {"x", false, "x"}, false},
      {"first takes a name the second's entry holds while it runs another",
       "tiktok",
       "y",
       {"y", true, "z"},
       false},
      {"a different name", "tiktok2", "x", {"y", true, "y"}, false},
      {"an empty name is never a duplicate", "tiktok2", "", {"", true, ""}, false},
  };
  // The row named "first takes a name" passes because the second runs "z", though its entry says
  // "y".
  for (const auto& c : cases)
    EXPECT_EQ(refuses_duplicate_account(c.key, c.handle, c.other), c.refused) << c.name;
}

TEST(DuplicateAccount, TheOtherCard) {
  EXPECT_EQ(other_tiktok_key("tiktok"), "tiktok2");
  EXPECT_EQ(other_tiktok_key("tiktok2"), "tiktok");
  EXPECT_TRUE(is_tiktok_key("tiktok2"));
  EXPECT_FALSE(is_tiktok_key("youtube"));
}

}  // namespace
}  // namespace vocarel
