// YouTubeSource with the real HTTP client and reader against the fake site: whatever the
// card was given, the right page is read; a chat is opened only for a video that is live
// now; and every reason for waiting (not live, chat off, consent page, failures of the
// read) is said in the card, in the interface language, on the normal page rhythm.
#include <gtest/gtest.h>

#include "core/i18n.h"
#include "core/youtube_source.h"
#include "platform/http/curl_http_client.h"
#include "platform/youtube_chat/youtube_chat.h"
#include "platform/youtube_chat/youtube_site.h"
#include "tests/youtube/fake_youtube.h"
#include "tests/youtube/fixture_files.h"
#include "tests/youtube/source_fakes.h"

namespace vocarel::testing {
namespace {

constexpr const char* CHANNEL = "UCxkOLgdNumvVIQqn5ps_bJA";

std::string replaced(std::string page, const std::string& from, const std::string& to) {
  const size_t at = page.find(from);
  if (at != std::string::npos) page.replace(at, from.size(), to);
  return page;
}

class YouTubeLiveDetectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_language("pt");
    site.set_chat_timeout_ms(50);
  }
  void TearDown() override {
    source.reset();
    set_language("pt");
  }

  YouTubeSource& make(std::string base_url = {}) {
    if (base_url.empty()) base_url = site.base_url();
    YouTubeSourceDeps deps;
    deps.base_url = base_url;
    deps.http_factory = [](const HttpOptions& options) { return make_http_client(options); };
    deps.chat_factory = make_youtube_chat_factory(base_url);
    deps.cookies = youtube_consent_cookies(base_url);
    source = std::make_unique<YouTubeSource>(rec.callbacks(false), fast_timings(), deps);
    return *source;
  }
  // Requests that open a chat: the reader's watch page and the chat endpoint.
  size_t chat_requests() const { return site.count("/watch") + site.count(FakeYouTube::CHAT_PATH); }
  // Every "aguardando" after the first one (which names the target) carries this detail.
  void expect_waiting_with(const std::string& detail) {
    const auto waiting = rec.statuses("aguardando");
    ASSERT_GE(waiting.size(), 2u);
    for (size_t i = 1; i < waiting.size(); ++i) EXPECT_EQ(waiting[i].detail, detail);
    EXPECT_EQ(rec.count("erro"), 0u);
    EXPECT_EQ(rec.count("conectado"), 0u);
  }
  FakeYouTube site;
  Recorder rec;
  std::unique_ptr<YouTubeSource> source;
};

TEST_F(YouTubeLiveDetectionTest, EveryInputFormReadsItsPageAndConnects) {
  const std::string page = read_youtube_fixture(LIVE_WATCH_PAGE);
  site.serve_live("@canal", page);  // also serves /watch?v=qT5OTDvJK1Q
  site.set_page(std::string("/channel/") + CHANNEL + "/live", FakeYouTube::Reply::html(page));
  struct Case {
    std::string typed, first_target, label;
  };
  const std::string watch = std::string("/watch?v=") + LIVE_VIDEO_ID;
  const Case cases[] = {
      {"canal", "/@canal/live", "@canal"},
      {"https://www.youtube.com/@canal/streams?view=2", "/@canal/live", "@canal"},
      {std::string("https://www.youtube.com/channel/") + CHANNEL,
       std::string("/channel/") + CHANNEL + "/live", std::string("channel/") + CHANNEL},
      {CHANNEL, std::string("/channel/") + CHANNEL + "/live", std::string("channel/") + CHANNEL},
      {std::string("https://youtu.be/") + LIVE_VIDEO_ID + "?si=x", watch,
       std::string("watch?v=") + LIVE_VIDEO_ID},
      {std::string("https://www.youtube.com/live/") + LIVE_VIDEO_ID, watch,
       std::string("watch?v=") + LIVE_VIDEO_ID},
      {LIVE_VIDEO_ID, watch, std::string("watch?v=") + LIVE_VIDEO_ID},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const size_t before = site.requests().size();
    const size_t connected = rec.count("conectado");
    auto& s = make();
    s.start(c.typed);
    ASSERT_TRUE(eventually([&] { return rec.count("conectado") > connected; }));
    EXPECT_EQ(site.requests()[before].target, c.first_target);
    EXPECT_EQ(rec.statuses("conectado").back().detail, c.label + " (" + LIVE_VIDEO_ID + ")");
    EXPECT_EQ(s.current_name(), c.label);
    s.stop();
    source.reset();
  }
  EXPECT_EQ(site.rejected_continuations(), 0u);
  EXPECT_EQ(rec.count("erro"), 0u);
}

TEST_F(YouTubeLiveDetectionTest, ChannelPageWithoutALiveIsWaitingWithoutAChatRequest) {
  site.set_page("/@canal/live",
                FakeYouTube::Reply::html(read_youtube_fixture("channel-live-not-live-2021-11.html")));
  make().start("@canal");
  ASSERT_TRUE(eventually([&] { return site.count("/@canal/live") >= 3; }));
  expect_waiting_with("@canal");
  EXPECT_EQ(chat_requests(), 0u);
}

TEST_F(YouTubeLiveDetectionTest, ScheduledAndEndedStreamsAreWaitingWithoutAChatRequest) {
  const std::string page = read_youtube_fixture(LIVE_WATCH_PAGE);
  const std::string live_now = "\"isLiveNow\":true";
  for (const auto& [name, variant] :
       {std::pair{"scheduled", replaced(page, live_now, "\"isLiveNow\":false")},
        std::pair{"ended", replaced(page, live_now, "\"isLiveNow\":false,\"isReplay\":true")}}) {
    SCOPED_TRACE(name);
    FakeYouTube scheduled_site;
    scheduled_site.set_page("/@canal/live", FakeYouTube::Reply::html(variant));
    Recorder case_rec;
    YouTubeSourceDeps deps{[](const HttpOptions& options) { return make_http_client(options); },
                           make_youtube_chat_factory(scheduled_site.base_url()), scheduled_site.base_url(),
                           nullptr};
    YouTubeSource s(case_rec.callbacks(false), fast_timings(), deps);
    s.start("@canal");
    ASSERT_TRUE(eventually([&] { return scheduled_site.count("/@canal/live") >= 3; }));
    for (const auto& status : case_rec.statuses("aguardando")) EXPECT_EQ(status.detail, "@canal");
    EXPECT_EQ(case_rec.count("erro"), 0u);
    EXPECT_EQ(scheduled_site.count("/watch") + scheduled_site.count(FakeYouTube::CHAT_PATH), 0u);
  }
}

TEST_F(YouTubeLiveDetectionTest, ChatSwitchedOffShowsThePagesReasonOnThePageRhythm) {
  const std::string bar =
      R"("conversationBar":{"liveChatRenderer":{"continuations":[{"reloadContinuationData":{"continuation":"tok"}}],)"
      R"("isReplay":false}})";
  const std::string off =
      R"("conversationBar":{"conversationBarRenderer":{"availabilityMessage":{"messageRenderer":{"text":{"runs":[)"
      R"({"text":"Die Chatfunktion ist für diesen Livestream deaktiviert."}]}}}}})";
  site.set_page("/@canal/live", FakeYouTube::Reply::html(replaced(
                                    FakeYouTube::minimal_watch_page("abcdefghijk", "tok", ""), bar, off)));
  make().start("@canal");
  ASSERT_TRUE(eventually([&] { return site.count("/@canal/live") >= 3; }));
  expect_waiting_with("chat indisponível: Die Chatfunktion ist für diesen Livestream deaktiviert.");
  EXPECT_EQ(chat_requests(), 0u);
  // Not a tight loop: the reads come the normal page wait apart.
  const auto reports = rec.statuses("aguardando");
  for (size_t i = 2; i < reports.size(); ++i)
    EXPECT_GE(reports[i].at - reports[i - 1].at, fast_timings().no_live_wait);
}

TEST_F(YouTubeLiveDetectionTest, ConsentWallIsSaidWhetherRedirectedOrShown) {
  // The redirect is seen and not followed: nothing leaves this machine.
  site.set_page("/@canal/live", FakeYouTube::Reply::redirect(
                                    "https://consent.youtube.com/m?continue=https%3A%2F%2Fwww.youtube.com"));
  site.set_page("/@wall/live",
                FakeYouTube::Reply::html("<html><title>Before you continue to YouTube</title></html>"));
  auto& s = make();
  s.start("@canal");
  ASSERT_TRUE(eventually([&] { return site.count("/@canal/live") >= 2; }));
  expect_waiting_with("o YouTube pede o consentimento de cookies (consent.youtube.com)");

  s.start("@wall");
  ASSERT_TRUE(eventually([&] { return site.count("/@wall/live") >= 2; }));
  ASSERT_TRUE(eventually([&] { return rec.statuses().back().detail != "@wall"; }));
  EXPECT_EQ(rec.statuses().back().detail, "o YouTube pede o consentimento de cookies (consent.youtube.com)");
  EXPECT_EQ(chat_requests(), 0u);
}

TEST_F(YouTubeLiveDetectionTest, RequestsCarryTheConsentCookieAndTheInterfaceLanguage) {
  // A redirect within the site is followed hop by hop, with the cookie on each hop.
  site.serve_live("@canal", FakeYouTube::minimal_watch_page("abcdefghijk", "tok", ""));
  site.set_page("/@moved/live", FakeYouTube::Reply::redirect("/@canal/live"));
  set_language("de");
  make().start("@moved");
  ASSERT_TRUE(eventually([&] { return rec.count("conectado") >= 1; }));
  EXPECT_EQ(rec.statuses("conectado").front().detail, "@moved (abcdefghijk)");
  const auto requests = site.requests();
  ASSERT_GE(requests.size(), 4u);  // two hops, the reader's watch page, a chat request
  EXPECT_EQ(requests[0].target, "/@moved/live");
  EXPECT_EQ(requests[1].target, "/@canal/live");
  for (const auto& request : requests) {
    SCOPED_TRACE(request.target);
    ASSERT_TRUE(request.headers.count("cookie"));
    EXPECT_NE(request.headers.at("cookie").find("SOCS=CAI"), std::string::npos);
  }
  EXPECT_EQ(requests[0].headers.at("accept-language"), "de;q=1.0,en;q=0.5");
  EXPECT_EQ(requests[1].headers.at("accept-language"), "de;q=1.0,en;q=0.5");
}

TEST_F(YouTubeLiveDetectionTest, FailedReadsAreToldInTheInterfaceLanguage) {
  set_language("en");
  make("http://127.0.0.1:" + std::to_string(unused_port())).start("@canal");
  ASSERT_TRUE(eventually([&] { return rec.count("aguardando") >= 3; }));
  expect_waiting_with("connection refused");

  // A page that is not there: a handle with a typing slip.
  set_language("pt");
  Recorder missing_rec;
  YouTubeSourceDeps deps{[](const HttpOptions& options) { return make_http_client(options); },
                         make_youtube_chat_factory(site.base_url()), site.base_url(), nullptr};
  YouTubeSource s(missing_rec.callbacks(false), fast_timings(), deps);
  s.start("@cnal");
  ASSERT_TRUE(eventually([&] { return missing_rec.count("aguardando") >= 2; }));
  EXPECT_EQ(missing_rec.statuses("aguardando")[1].detail, "canal ou vídeo não encontrado");
}

TEST_F(YouTubeLiveDetectionTest, ReopenedChatsGoOnFromThePagesTokenForAsLongAsTheLiveRuns) {
  site.serve_live("@canal", read_youtube_fixture(LIVE_WATCH_PAGE));
  make().start("@canal");
  // fast_timings reopens the chat every 360 ms: three openings, comments throughout.
  for (int opening = 1; opening <= 3; ++opening) {
    ASSERT_TRUE(eventually([&] { return rec.count("conectado") >= static_cast<size_t>(opening); }));
    site.push_comment("Ana", "mensagem " + std::to_string(opening));
    ASSERT_TRUE(eventually([&] { return rec.comments().size() >= static_cast<size_t>(opening); }));
  }
  EXPECT_EQ(site.rejected_continuations(), 0u);
  EXPECT_EQ(rec.count("erro"), 0u);
}

}  // namespace
}  // namespace vocarel::testing
