// Which answer each request gets, the event stream's framing, and the stored settings.
#include <gtest/gtest.h>

#include <string>

#include "core/web_overlay.h"
#include "platform/web_overlay/overlay_request.h"
#include "platform/web_overlay/sse_frames.h"

namespace vocarel {
namespace {

const std::string TOKEN = "0123456789abcdef0123456789abcdef";

// The table also fixes which refusal wins when several apply. A wrong host comes before a wrong
// method, as the POST to evil.example shows, and a wrong method before an unknown path, as OPTIONS
// on /nothing shows.
TEST(OverlayRoute, AnswersOnlyOurPathsForOurHostsToGet) {
  struct Case {
    const char* method;
    std::string target;
    const char* host;
    OverlayRoute expected;
  };
  const Case cases[] = {
      {"GET", "/overlay/" + TOKEN, "127.0.0.1:8123", OverlayRoute::page},
      {"GET", "/overlay/" + TOKEN + "?fade=30&size=28", "localhost:8123", OverlayRoute::page},
      {"GET", "/overlay/" + TOKEN + "/events", "LocalHost:8123", OverlayRoute::events},
      {"GET", "/overlay/" + TOKEN + "/", "127.0.0.1:8123", OverlayRoute::not_found},
      {"GET", "/overlay/" + TOKEN + "/events/x", "127.0.0.1:8123", OverlayRoute::not_found},
      {"GET", "/overlay/0123456789abcdef0123456789abcdee", "127.0.0.1:8123", OverlayRoute::not_found},
      {"GET", "/overlay/" + TOKEN.substr(0, 31), "127.0.0.1:8123", OverlayRoute::not_found},
      {"GET", "/overlay/", "127.0.0.1:8123", OverlayRoute::not_found},
      {"GET", "/", "127.0.0.1:8123", OverlayRoute::not_found},
      {"GET", "http://127.0.0.1:8123/overlay/" + TOKEN, "127.0.0.1:8123", OverlayRoute::not_found},
      // DNS rebinding: another name that resolves here, or our name with another port.
      {"GET", "/overlay/" + TOKEN, "evil.example:8123", OverlayRoute::wrong_host},
      {"GET", "/overlay/" + TOKEN, "127.0.0.1.evil.example:8123", OverlayRoute::wrong_host},
      {"GET", "/overlay/" + TOKEN, "127.0.0.1:81234", OverlayRoute::wrong_host},
      {"GET", "/overlay/" + TOKEN, "127.0.0.1", OverlayRoute::wrong_host},
      {"GET", "/overlay/" + TOKEN, "", OverlayRoute::wrong_host},
      {"POST", "/overlay/" + TOKEN, "127.0.0.1:8123", OverlayRoute::wrong_method},
      {"HEAD", "/overlay/" + TOKEN, "127.0.0.1:8123", OverlayRoute::wrong_method},
      {"OPTIONS", "/nothing", "127.0.0.1:8123", OverlayRoute::wrong_method},
      {"POST", "/overlay/" + TOKEN, "evil.example:8123", OverlayRoute::wrong_host},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(route_overlay_request(c.method, c.target, c.host, 8123, TOKEN), c.expected)
        << c.method << " " << c.target << " Host: " << c.host;
  }
  // Without a token nothing is a page, not even the bare prefix.
  EXPECT_EQ(route_overlay_request("GET", "/overlay/", "127.0.0.1:8123", 8123, ""), OverlayRoute::not_found);
}

TEST(OverlayFrames, EachEventIsOneDataLineEndedByABlankLine) {
  // An empty id leaves out the id line altogether; the next check shows where the line goes when
  // there is one.
  EXPECT_EQ(sse_event("viewers", "", R"({"text":"x"})"), "event: viewers\ndata: {\"text\":\"x\"}\n\n");
  EXPECT_EQ(sse_event("line", "17-3", "{}"), "event: line\nid: 17-3\ndata: {}\n\n");
  EXPECT_EQ(sse_retry(1000), "retry: 1000\n\n");
  EXPECT_EQ(SSE_KEEP_ALIVE, ": keep-alive\n\n");

  // Line breaks and markup in a comment stay inside the JSON string of the one data line;
  // bytes that are not UTF-8 do not lose the line.
  WebOverlayLine line{"tiktok",  "[TikTok 1]",        "#fe2c55", RecordKind::comment,
                      "Ana\xff", "<b>oi</b>\r\ntchau"};
  const std::string json = line_json(line, 1700000000123);
  EXPECT_EQ(json.find('\n'), std::string::npos);
  EXPECT_EQ(json.find('\r'), std::string::npos);
  // The invalid byte FF in the author becomes EF BF BD, the UTF-8 form of the replacement
  // character. The carriage return and line feed turn into backslash escapes, while the angle
  // brackets stay as they are. The comparison is textual, so the alphabetical order of the keys
  // counts too.
  EXPECT_EQ(
      json,
      "{\"author\":\"Ana\xEF\xBF\xBD\",\"color\":\"#fe2c55\",\"kind\":\"comment\",\"platform\":\"tiktok\","
      "\"sent_ms\":1700000000123,\"tag\":\"[TikTok 1]\",\"text\":\"<b>oi</b>\\r\\ntchau\"}");
  EXPECT_EQ(viewer_line_json("[TikTok] 1.500  [YouTube] 20"), "{\"text\":\"[TikTok] 1.500  [YouTube] 20\"}");
}

TEST(OverlaySettings, TokenPortAndAddress) {
  EXPECT_TRUE(is_web_overlay_token(TOKEN));
  // The bad tokens include upper-case digits, 31 and 33 characters, and one of the right length,
  // 32, with a space in the middle. Checking the length alone would accept the first and the last
  // of these.
  for (const char* bad : {"", "0123456789ABCDEF0123456789ABCDEF", "0123456789abcdef0123456789abcde",
                          "0123456789abcdef0123456789abcdef0", "../../../../etc/passwd/0123456789ab",
                          "0123456789abcdef 123456789abcdef"}) {
    EXPECT_FALSE(is_web_overlay_token(bad)) << bad;
  }
  EXPECT_EQ(web_overlay_port(8123), 8123);
  EXPECT_EQ(web_overlay_port(65535), 65535);
  // The argument is a double, so a fraction such as 80.5 has to be refused rather than cut to 80.
  // Zero is refused here, although the server's own start takes it as a request for a free port.
  for (double bad : {0.0, -1.0, 65536.0, 80.5}) EXPECT_EQ(web_overlay_port(bad), std::nullopt) << bad;
  // The address uses the numeric loopback host and has the form that the routing test above
  // accepts as a page.
  EXPECT_EQ(web_overlay_url(8123, TOKEN), "http://127.0.0.1:8123/overlay/" + TOKEN);
}

}  // namespace
}  // namespace vocarel
