// What each form a streamer types or pastes into a TikTok card names, and what is refused.
#include "core/tiktok_target.h"

#include <gtest/gtest.h>

namespace vocarel::testing {
namespace {

using Problem = TikTokInputProblem;

// The name comes back in lower case, with outer blanks (the no-break space too) and leading @
// signs removed. In a link the host may have any case and the scheme may be absent; whatever
// follows the @name segment, such as /live, a video path, a query or a fragment, is dropped.
// Percent escapes are decoded, so ana%2Emaria gives ana.maria. The longest name here has 24
// characters.
TEST(TikTokInput, EveryFormOfAnAccountGivesItsName) {
  const std::pair<std::string, std::string> cases[] = {
      {"fulano", "fulano"},
      {"@Fulano", "fulano"},
      {"@@fulano", "fulano"},
      {" \u00A0@fulano\t", "fulano"},
      {"ana.maria_01", "ana.maria_01"},
      {"x", "x"},
      {"abcdefghijklmnopqrstuvwx", "abcdefghijklmnopqrstuvwx"},
      {"https://www.tiktok.com/@fulano", "fulano"},
      {"https://www.tiktok.com/@Fulano/live", "fulano"},
      {"https://www.tiktok.com/@fulano/live?lang=pt-BR&is_from_webapp=1", "fulano"},
      {"https://m.tiktok.com/@fulano/video/7312345678901234567?_r=1#top", "fulano"},
      {"HTTP://TIKTOK.COM/@fulano/", "fulano"},
      {"tiktok.com/@fulano", "fulano"},
      {"www.tiktok.com/@fulano/live", "fulano"},
      {"https://www.tiktok.com//@fulano", "fulano"},
      {"https://www.tiktok.com/@ana%2Emaria", "ana.maria"},
  };
  for (const auto& [typed, name] : cases) {
    SCOPED_TRACE(typed);
    const TikTokInput input = tiktok_input(typed);
    // ASSERT, not EXPECT: std::get on the other alternative would throw instead of reporting a
    // failed case.
    ASSERT_TRUE(std::holds_alternative<std::string>(input));
    EXPECT_EQ(std::get<std::string>(input), name);
  }
}

TEST(TikTokInput, TextsThatNameNoAccountSayWhy) {
  const std::pair<std::string, Problem> cases[] = {
      {"", Problem::empty},
      {" @@ ", Problem::empty},
      {"abcdefghijklmnopqrstuvwxy", Problem::not_a_name},  // 25 characters
      {std::string(32767, 'a'), Problem::not_a_name},
      {"fulano de tal", Problem::not_a_name},
      {"@ fulano", Problem::not_a_name},
      {"fulano\U0001F525", Problem::not_a_name},
      {"caf\u00E9", Problem::not_a_name},
      {"a/b", Problem::not_a_name},
      {"https://www.tiktok.com/@caf%C3%A9", Problem::not_a_name},
      // Whatever a pasted segment decodes to, it is checked as a name and refused.
      {"https://www.tiktok.com/@a%2F..%2Fb%3Fx", Problem::not_a_name},
      {"https://www.tiktok.com/@", Problem::not_profile},
      {"https://www.tiktok.com/", Problem::not_profile},
      {"https://www.tiktok.com/live/fulano", Problem::not_profile},
      {"https://www.tiktok.com/search?q=fulano", Problem::not_profile},
      {"https://vm.tiktok.com/ZMabc123/", Problem::not_profile},
      {"https://www.youtube.com/@fulano", Problem::other_site},
      {"https://www.tiktok.com.evil.test/@fulano", Problem::other_site},
      {"http://127.0.0.1/@fulano", Problem::other_site},
      {"instagram.com/fulano", Problem::other_site},
  };
  for (const auto& [typed, problem] : cases) {
    // Cut to 60 characters so that the 32767-letter case does not flood a failure report.
    SCOPED_TRACE(typed.substr(0, 60));
    const TikTokInput input = tiktok_input(typed);
    ASSERT_TRUE(std::holds_alternative<Problem>(input));
    EXPECT_EQ(std::get<Problem>(input), problem);
  }
}

}  // namespace
}  // namespace vocarel::testing
