// What each form a streamer types or pastes into the YouTube card watches, and the page
// that is read for it.
#include "core/youtube_target.h"

#include <gtest/gtest.h>

namespace vocarel::testing {
namespace {

using Kind = YouTubeTarget::Kind;

// "UC" and 22 more characters, the form in which a bare id is taken for a channel and not for a
// handle.
constexpr const char* CHANNEL = "UCxkOLgdNumvVIQqn5ps_bJA";
// Eleven characters with upper-case letters among them. The capitals matter: typed alone, an id
// without them is read as a handle.
constexpr const char* VIDEO = "qT5OTDvJK1Q";

// The value is the decoded name, page_target() the encoded path to request and label() the
// readable form. "/c/Caf%C3%A9" thus gives the value "Café", the page "/c/Caf%C3%A9/live" and the
// label "c/Café".
TEST(YouTubeTarget, EveryFormReachesItsPage) {
  struct Case {
    std::string typed;
    Kind kind;
    std::string value, page, label;
  };
  // Handles, channels and custom names are watched through their "/live" page. A video names the
  // broadcast itself, so its watch page is read directly.
  const std::string channel_page = std::string("/channel/") + CHANNEL + "/live";
  const std::string channel_label = std::string("channel/") + CHANNEL;
  const std::string video_page = std::string("/watch?v=") + VIDEO;
  const std::string video_label = std::string("watch?v=") + VIDEO;
  // What follows the naming segment, such as "/live", "/streams", "/featured", a query or a
  // fragment, is dropped. Scheme and host match in either case and may be left out, while the case
  // of the name is kept. In a watch address "v" is found wherever it stands in the query.
  const Case cases[] = {
      {"canal", Kind::handle, "@canal", "/@canal/live", "@canal"},
      {"@canal", Kind::handle, "@canal", "/@canal/live", "@canal"},
      {" \u00A0@canal\t", Kind::handle, "@canal", "/@canal/live", "@canal"},
      {"@@canal", Kind::handle, "@@canal", "/@@canal/live", "@@canal"},
      {"https://www.youtube.com/@canal", Kind::handle, "@canal", "/@canal/live", "@canal"},
      {"https://www.youtube.com/@Canal/live", Kind::handle, "@Canal", "/@Canal/live", "@Canal"},
      {"https://www.youtube.com/@canal/streams?view=2#x", Kind::handle, "@canal", "/@canal/live", "@canal"},
      {"HTTP://M.YOUTUBE.COM/@canal/", Kind::handle, "@canal", "/@canal/live", "@canal"},
      {"youtube.com/@canal?si=abc", Kind::handle, "@canal", "/@canal/live", "@canal"},
      {"/@canal/live", Kind::handle, "@canal", "/@canal/live", "@canal"},
      // Browsers copy a non-ASCII handle percent-encoded; it is encoded again for the request.
      {"https://www.youtube.com/@caf%C3%A9", Kind::handle, "@caf\u00E9", "/@caf%C3%A9/live", "@caf\u00E9"},
      // Whatever a pasted segment decodes to, it stays one segment of the request.
      {"https://www.youtube.com/@a%2F..%2Fb%3Fx", Kind::handle, "@a/../b?x", "/@a%2F..%2Fb%3Fx/live",
       "@a/../b?x"},
      {std::string("https://www.youtube.com/channel/") + CHANNEL, Kind::channel, CHANNEL, channel_page,
       channel_label},
      {std::string("https://www.youtube.com/channel/") + CHANNEL + "/live", Kind::channel, CHANNEL,
       channel_page, channel_label},
      {std::string("/channel/") + CHANNEL, Kind::channel, CHANNEL, channel_page, channel_label},
      {std::string("channel/") + CHANNEL + "/featured", Kind::channel, CHANNEL, channel_page, channel_label},
      {CHANNEL, Kind::channel, CHANNEL, channel_page, channel_label},
      {"https://www.youtube.com/c/MeuCanal", Kind::custom, "MeuCanal", "/c/MeuCanal/live", "c/MeuCanal"},
      {"youtube.com/c/MeuCanal/live?si=x", Kind::custom, "MeuCanal", "/c/MeuCanal/live", "c/MeuCanal"},
      {"/c/Caf%C3%A9", Kind::custom, "Caf\u00E9", "/c/Caf%C3%A9/live", "c/Caf\u00E9"},
      {"c/MeuCanal", Kind::custom, "MeuCanal", "/c/MeuCanal/live", "c/MeuCanal"},
      {std::string("https://www.youtube.com/watch?v=") + VIDEO, Kind::video, VIDEO, video_page, video_label},
      {std::string("https://www.youtube.com/watch?feature=share&v=") + VIDEO + "&t=10s", Kind::video, VIDEO,
       video_page, video_label},
      {std::string("https://youtu.be/") + VIDEO + "?si=Ab_1", Kind::video, VIDEO, video_page, video_label},
      {std::string("youtu.be/") + VIDEO, Kind::video, VIDEO, video_page, video_label},
      {std::string("https://www.youtube.com/live/") + VIDEO + "?feature=share", Kind::video, VIDEO,
       video_page, video_label},
      {VIDEO, Kind::video, VIDEO, video_page, video_label},
      // Eleven id characters without an upper-case letter read as a handle; "@" always does.
      {"canalteste1", Kind::handle, "@canalteste1", "/@canalteste1/live", "@canalteste1"},
      {std::string("@") + VIDEO, Kind::handle, std::string("@") + VIDEO, std::string("/@") + VIDEO + "/live",
       std::string("@") + VIDEO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::optional<YouTubeTarget> target = youtube_target_from_input(c.typed);
    // The checks below read through the optional, so an unrecognised form ends the test here, with
    // the typed text named by the trace.
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->kind, c.kind);
    EXPECT_EQ(target->value, c.value);
    EXPECT_EQ(target->page_target(), c.page);
    EXPECT_EQ(target->label(), c.label);
  }
}

// An address with no target is refused outright and not turned into a handle. Compare "canal",
// which becomes "@canal", with "/channel/not-an-id", which becomes nothing.
TEST(YouTubeTarget, AddressesThatNameNothingToWatch) {
  for (const std::string typed :
       {"", "   ", "https://example.com/@canal", "http://www.youtube.com.evil.test/@canal",
        "https://www.youtube.com/", "https://www.youtube.com/watch?v=short",
        "https://www.youtube.com/watch?list=PL1", "https://youtu.be/",
        "https://www.youtube.com/feed/subscriptions", "https://www.youtube.com/channel/UCshort",
        "/channel/not-an-id", "https://www.youtube.com/c/", "https://www.youtube.com/c"}) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(youtube_target_from_input(typed), std::nullopt);
  }
}

}  // namespace
}  // namespace vocarel::testing
