#include <gtest/gtest.h>

#include <optional>

#include "base/net/url.h"
#include "platform/edge_tts/edge_tts_protocol.h"

namespace vocarel::edge_tts {
namespace {

TEST(SecMsGec, MatchesTheTokensObservedFromTheService) {
  // A token holds for 300 seconds, aligned to multiples of 300: 1730733600 is 5769112 * 300 and
  // opens the window, 1730733612 lies 12 seconds in, 1730733899 is the last second, and 1730733900
  // needs a new token.
  const char* window = "2FD7FBB316546A4A4D9D2647A42D3A7FDC192655EF6B87ED618C1592A14DB93B";
  EXPECT_EQ(sec_ms_gec(1730733612), window);
  EXPECT_EQ(sec_ms_gec(1730733600), window);
  EXPECT_EQ(sec_ms_gec(1730733899), window);
  EXPECT_EQ(sec_ms_gec(1730733900), "ED7C76D2D41562AF565F09243178D7C6B373AC644D27FAEFA45176BB223E2E97");
}

TEST(SecMsGec, VersionAndUserAgentComeFromOneBrowserVersion) {
  EXPECT_EQ(sec_ms_gec_version(1, "143.0.3650.75"), "1-143.0.3650.75");
  EXPECT_EQ(sec_ms_gec_version(2, "143.0.3650.75"), "2-143.0.3650.75");
  EXPECT_EQ(user_agent("143.0.3650.75"),
            "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
            "Chrome/143.0.0.0 Safari/537.36 Edg/143.0.0.0");
  EXPECT_EQ(user_agent("150.1.2.3"), user_agent("150.9.9.9"));
}

TEST(SecMsGec, AVersionMayNameItsTokenSchemeAndNothingElseGetsThrough) {
  const struct {
    const char* text;
    std::optional<int> scheme;
    const char* version;  // nullptr: refused
  } cases[] = {
      {"143.0.3650.75", std::nullopt, "143.0.3650.75"},
      {"2-143.0.3650.75", 2, "143.0.3650.75"},
      {"12-150.1", 12, "150.1"},
      {"-143.0.3650.75", std::nullopt, nullptr},
      {"2-", std::nullopt, nullptr},
      {"a-143.0", std::nullopt, nullptr},
      {"2-143.0&x=1", std::nullopt, nullptr},  // it goes into the address
      {"1-2-143.0", std::nullopt, nullptr},
      {"143.", std::nullopt, nullptr},
      {"", std::nullopt, nullptr},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_browser_version(c.text);
    if (!c.version) {
      EXPECT_FALSE(parsed) << c.text;
      continue;
    }
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(parsed->scheme, c.scheme) << c.text;
    EXPECT_EQ(parsed->version, c.version) << c.text;
  }
}

TEST(Ssml, ChatTextIsEscapedAndControlCharactersBecomeSpaces) {
  // The split literals matter: a \x escape swallows every hex digit after it, so the letters b, c
  // and d must start new literals. The NUL is added as a char because a string built from a plain
  // literal ends at the first NUL.
  const std::pair<std::string, std::string> cases[] = {
      {"a < b & c > d", "a &lt; b &amp; c &gt; d"},
      {"<&", "&lt;&amp;"},
      {"\"quoted\" 'single'", "&quot;quoted&quot; &apos;single&apos;"},
      {"&amp;", "&amp;amp;"},  // already-escaped text is still text
      {std::string("a\x0b"
                   "b\x01"
                   "c\x1f"
                   "d") +
           '\0' + "e",
       "a b c d e"},
      {"tab\tlf\ncr\r", "tab\tlf\ncr\r"},
      {"olá, você 😀", "olá, você 😀"},
      {"</prosody><voice name='x'>", "&lt;/prosody&gt;&lt;voice name=&apos;x&apos;&gt;"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(escape_ssml_text(in), out) << in;
}

TEST(Ssml, VoiceNamesAreExpandedAsEdgeSendsThem) {
  EXPECT_EQ(long_voice_name("pt-BR-AntonioNeural"),
            "Microsoft Server Speech Text to Speech Voice (pt-BR, AntonioNeural)");
  // The last hyphen divides locale from name, so the extra part liaoning stays with the locale.
  EXPECT_EQ(long_voice_name("zh-CN-liaoning-XiaobeiNeural"),
            "Microsoft Server Speech Text to Speech Voice (zh-CN-liaoning, XiaobeiNeural)");
  // Names that do not fit the pattern come back unchanged; the second one below lacks the Neural
  // ending.
  EXPECT_EQ(long_voice_name("not a voice"), "not a voice");
  EXPECT_EQ(long_voice_name("pt-BR-Antonio"), "pt-BR-Antonio");
}

TEST(Ssml, DocumentAndFramesHaveTheServiceLayout) {
  // Voice, rate and text are the only inputs; pitch and volume come out neutral.
  EXPECT_EQ(build_ssml("en-US-AriaNeural", "-42%", "Hi & bye"),
            "<speak version='1.0' xmlns='http://www.w3.org/2001/10/synthesis' xml:lang='en-US'>"
            "<voice name='Microsoft Server Speech Text to Speech Voice (en-US, AriaNeural)'>"
            "<prosody pitch='+0Hz' rate='-42%' volume='+0%'>Hi &amp; bye</prosody></voice></speak>");
  // A voice setting cannot break out of its attribute either.
  EXPECT_NE(build_ssml("x'><evil", "+0%", "").find("name='x&apos;&gt;&lt;evil'"), std::string::npos);

  const std::string ts = js_timestamp(1765463405);
  EXPECT_EQ(ts, "Thu Dec 11 2025 14:30:05 GMT+0000 (Coordinated Universal Time)");
  const auto config = parse_text_frame(speech_config_frame(ts));
  ASSERT_TRUE(config);
  EXPECT_EQ(config->headers.at("Path"), "speech.config");
  EXPECT_EQ(config->headers.at("X-Timestamp"), ts);
  EXPECT_NE(config->body.find(R"("outputFormat":"audio-24khz-48kbitrate-mono-mp3")"), std::string::npos);
  const auto ssml = parse_text_frame(ssml_frame("abc", ts, "<speak/>"));
  ASSERT_TRUE(ssml);
  EXPECT_EQ(ssml->headers.at("Path"), "ssml");
  EXPECT_EQ(ssml->headers.at("X-RequestId"), "abc");
  // The ssml frame adds a Z to the timestamp, while the config frame above carries it as it is.
  EXPECT_EQ(ssml->headers.at("X-Timestamp"), ts + "Z");
  EXPECT_EQ(ssml->headers.at("Content-Type"), "application/ssml+xml");
  EXPECT_EQ(ssml->body, "<speak/>");
}

TEST(HttpDate, Rfc1123DatesAreReadAndAnythingElseIsAbsent) {
  EXPECT_EQ(parse_http_date("Thu, 11 Dec 2025 14:30:05 GMT"), 1765463405);
  // The epoch is a valid date whose value is 0, which must not be confused with a failed parse.
  EXPECT_EQ(parse_http_date("Thu, 01 Jan 1970 00:00:00 GMT"), 0);
  EXPECT_EQ(parse_http_date("Mon, 04 Nov 2024 15:20:12 GMT"), 1730733612);
  EXPECT_EQ(parse_http_date("Sat, 29 Feb 2028 23:59:59 GMT"), 1835481599);
  for (const char* bad :
       {"", "garbage", "Thu, 11 Foo 2025 14:30:05 GMT", "Thu, 11 Dec 2025 14:30:05 CET",
        "Thu, 11 Dec 2025 25:30:05 GMT", "Thu, 11 Dec 2025 14:30:05 GMT trailing", "Thu, 11 Dec"})
    EXPECT_FALSE(parse_http_date(bad)) << bad;
}

TEST(Frames, AudioFramesAreSplitByTheirHeaderLength) {
  const std::string header = "X-RequestId:1\r\nContent-Type:audio/mpeg\r\nPath:audio\r\n";
  // The frame opens with the header length as two bytes, high byte first. This header has 52
  // bytes, so the high byte is 0 and the low byte 52.
  std::string frame = {static_cast<char>(0), static_cast<char>(header.size())};
  frame += header + std::string("\xFF\xF3\xE4\xC4", 4);
  const auto audio = parse_audio_frame(frame);
  ASSERT_TRUE(audio);
  EXPECT_EQ(audio->headers.at("Path"), "audio");
  EXPECT_EQ(audio->headers.at("Content-Type"), "audio/mpeg");
  EXPECT_EQ(audio->payload, std::string("\xFF\xF3\xE4\xC4", 4));

  EXPECT_FALSE(parse_audio_frame(""));
  // One byte is too short to hold even the length prefix.
  EXPECT_FALSE(parse_audio_frame(std::string(1, '\0')));
  EXPECT_FALSE(parse_audio_frame(std::string("\x01\x00", 2) + "short"));  // header longer than the frame
  // A header length of 0 with nothing after it is still a valid frame, with an empty payload.
  const auto empty = parse_audio_frame(std::string("\x00\x00", 2));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->payload.empty());

  EXPECT_FALSE(parse_text_frame("Path:turn.end\r\n"));  // no blank line
  // A header line without a colon does not spoil the frame: Path is still found, and the body
  // starts after the blank line.
  const auto text = parse_text_frame("Path:turn.end\r\nweird line\r\n\r\n{}");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->headers.at("Path"), "turn.end");
  EXPECT_EQ(text->body, "{}");
}

TEST(ServiceAddress, WebSocketAddressesAreSplitAndOthersRefused) {
  const auto prod = parse_websocket_url(PRODUCTION_URL);
  ASSERT_TRUE(prod);
  EXPECT_TRUE(prod->secure());
  EXPECT_EQ(prod->host, "speech.platform.bing.com");
  EXPECT_EQ(prod->port, "443");
  EXPECT_EQ(prod->target, "/consumer/speech/synthesize/readaloud/edge/v1");

  const auto local = parse_websocket_url("ws://127.0.0.1:8123/tts?x=1");
  ASSERT_TRUE(local);
  EXPECT_FALSE(local->secure());
  EXPECT_EQ(local->host, "127.0.0.1");
  EXPECT_EQ(local->port, "8123");
  EXPECT_EQ(local->target, "/tts?x=1");

  // The brackets are stripped from the host and put back by authority(), and a missing path
  // becomes a single slash.
  const auto v6 = parse_websocket_url("ws://[::1]:9000");
  ASSERT_TRUE(v6);
  EXPECT_EQ(v6->host, "::1");
  EXPECT_EQ(v6->port, "9000");
  EXPECT_EQ(v6->target, "/");
  EXPECT_EQ(v6->authority(), "[::1]:9000");  // the Host header of the upgrade

  for (const char* bad : {"", "http://example.invalid/", "wss://", "ws://host:/", "ws://host:12x/",
                          "ws://user@host/", "ws://[::1/", "ws://host:123456/", "ws://[::1]:/"})
    EXPECT_FALSE(parse_websocket_url(bad)) << bad;
}

}  // namespace
}  // namespace vocarel::edge_tts
