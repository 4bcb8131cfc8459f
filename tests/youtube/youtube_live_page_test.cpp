// Whether a live page shows a live with a chat, on the captures and on pages that differ
// from the live capture in the one flag each case turns on.
#include <gtest/gtest.h>

#include "base/net/url.h"
#include "base/youtube_page/youtube_page.h"
#include "platform/youtube_chat/youtube_site.h"
#include "tests/youtube/fake_youtube.h"
#include "tests/youtube/fixture_files.h"

namespace vocarel::testing {
namespace {

using Kind = LivePageState::Kind;

std::string replaced(std::string page, const std::string& from, const std::string& to) {
  const size_t at = page.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) page.replace(at, from.size(), to);
  return page;
}

const std::string& live_capture() {
  static const std::string page = read_youtube_fixture(LIVE_WATCH_PAGE);
  return page;
}

TEST(YouTubeLivePage, CapturedPages) {
  const LivePageState live = live_page_state(live_capture());
  EXPECT_EQ(live.kind, Kind::live);
  EXPECT_EQ(live.video_id, LIVE_VIDEO_ID);

  // The 2021 channel page names 36 other videos; none of them is the channel's live.
  const LivePageState channel = live_page_state(read_youtube_fixture("channel-live-not-live-2021-11.html"));
  EXPECT_EQ(channel.kind, Kind::no_video);
  EXPECT_EQ(channel.video_id, "");
}

TEST(YouTubeLivePage, FlagsOfTheLive) {
  const std::string live_now = "\"isLiveNow\":true";
  struct Case {
    std::string name;
    std::string page;
    Kind kind;
    std::string video_id, reason;
  };
  const std::string chat_off_bar =
      R"("conversationBar":{"conversationBarRenderer":{"availabilityMessage":{"messageRenderer":{"text":{"runs":[)"
      R"({"text":"Die Chatfunktion ist für diesen Livestream deaktiviert."}]}}}}})";
  const std::string minimal = FakeYouTube::minimal_watch_page("abcdefghijk", "tok", "");
  const std::string minimal_bar =
      R"("conversationBar":{"liveChatRenderer":{"continuations":[{"reloadContinuationData":{"continuation":"tok"}}],)"
      R"("isReplay":false}})";
  const Case cases[] = {
      {"scheduled", replaced(live_capture(), live_now, "\"isLiveNow\":false"), Kind::not_live, LIVE_VIDEO_ID,
       ""},
      {"no live flag at all", replaced(live_capture(), live_now, "\"isLive\":true"), Kind::not_live,
       LIVE_VIDEO_ID, ""},
      {"ended, chat replay", replaced(live_capture(), live_now, live_now + ",\"isReplay\":true"), Kind::ended,
       LIVE_VIDEO_ID, ""},
      {"chat switched off", replaced(minimal, minimal_bar, chat_off_bar), Kind::chat_off, "abcdefghijk",
       "Die Chatfunktion ist für diesen Livestream deaktiviert."},
      {"members only, reason from the player",
       replaced(replaced(minimal, minimal_bar, R"("conversationBar":{})"), "\"status\":\"OK\"",
                "\"status\":\"UNPLAYABLE\",\"reason\":\"Join this channel to get access\""),
       Kind::chat_off, "abcdefghijk", "Join this channel to get access"},
      {"id from updatedMetadataEndpoint alone",
       replaced(minimal, "<link rel=\"canonical\" href=\"https://www.youtube.com/watch?v=abcdefghijk\">",
                R"(<script>{"updatedMetadataEndpoint":{"videoId":"zyxwvutsrqp"}}</script>)"),
       Kind::live, "zyxwvutsrqp", ""},
      {"consent page",
       R"(<html><title>Before you continue to YouTube</title><form action="https://consent.youtube.com/save">)"
       R"("videoId":"abcdefghijk"</form></html>)",
       Kind::consent_wall, "", ""},
      {"other video ids only", R"(<html>"videoId":"abcdefghijk" "isLiveNow":true</html>)", Kind::no_video, "",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LivePageState state = live_page_state(c.page);
    EXPECT_EQ(state.kind, c.kind);
    EXPECT_EQ(state.video_id, c.video_id);
    EXPECT_EQ(state.reason, c.reason);
  }
}

// YouTube's own site gets the cookie on every one of its hosts, over TLS only; a local fake
// site on its own host.
TEST(YouTubeConsentCookie, GoesWhereYouTubeIs) {
  auto header = [](const std::shared_ptr<CookieStore>& cookies, const char* url) {
    return cookies->header_for(*parse_url(url));
  };
  const auto youtube = youtube_consent_cookies("https://www.youtube.com");
  EXPECT_EQ(header(youtube, "https://www.youtube.com/@canal/live"), "SOCS=CAI");
  EXPECT_EQ(header(youtube, "https://m.youtube.com/watch?v=x"), "SOCS=CAI");
  EXPECT_EQ(header(youtube, "http://www.youtube.com/"), "");
  EXPECT_EQ(header(youtube, "https://consent.example.com/"), "");
  const auto fake = youtube_consent_cookies("http://127.0.0.1:8123");
  EXPECT_EQ(header(fake, "http://127.0.0.1:8123/@canal/live"), "SOCS=CAI");
  EXPECT_EQ(header(fake, "https://www.youtube.com/"), "");
}

}  // namespace
}  // namespace vocarel::testing
