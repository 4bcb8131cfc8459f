// YouTubeSource with the real reader and HTTP client against the fake site serving the
// captured live page: the whole road from a typed handle to comments and counts.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/browser_headers.h"
#include "core/runtime_settings.h"
#include "core/youtube_source.h"
#include "platform/http/curl_http_client.h"
#include "platform/youtube_chat/youtube_chat.h"
#include "tests/youtube/fake_youtube.h"
#include "tests/youtube/fixture_files.h"
#include "tests/youtube/source_fakes.h"

namespace vocarel::testing {
namespace {

// The source under test is a local of each test and not a member, so it is destroyed before the
// recorder its callbacks write to and before the site it reads from.
class YouTubeSourceSiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    site.serve_live("@canal", read_youtube_fixture(LIVE_WATCH_PAGE));
    site.set_chat_timeout_ms(50);
  }
  // The address is moved into deps first and read from there for the chat factory, because the
  // parameter is spent after the move. Pages and chat polls therefore go to the same site.
  std::unique_ptr<YouTubeSource> make(std::string base_url) {
    YouTubeSourceDeps deps;
    deps.base_url = std::move(base_url);
    deps.http_factory = [](const HttpOptions& options) { return make_http_client(options); };
    deps.chat_factory = make_youtube_chat_factory(deps.base_url);
    return std::make_unique<YouTubeSource>(rec.callbacks(), fast_timings(), deps);
  }

  FakeYouTube site;
  Recorder rec;
};

// One comment is waiting before the source starts and one arrives after the connection, so both
// the first batch and a later poll have to deliver.
TEST_F(YouTubeSourceSiteTest, ReadsCommentsAndViewersOfTheCapturedLive) {
  auto source = make(site.base_url());
  // The escapes are one character of four UTF-8 bytes; the comparison below requires it to come
  // through the reader unchanged.
  site.push_comment("Ana", "oi \xF0\x9F\x91\x8F");
  source->start("canal");
  ASSERT_TRUE(eventually([&] { return rec.count("conectado") >= 1; }));
  EXPECT_EQ(rec.statuses("conectado").front().detail, std::string("@canal (") + LIVE_VIDEO_ID + ")");
  site.push_comment("Bia", "tudo bem?");
  // Comments and viewer counts arrive independently, so the wait covers both. It also has to be an
  // ASSERT: the indexing and front() below need two comments and one count.
  ASSERT_TRUE(eventually([&] { return rec.comments().size() >= 2 && !rec.counts().empty(); }));
  EXPECT_EQ(rec.comments()[0], (Recorder::Comment{"Ana", "oi \xF0\x9F\x91\x8F"}));
  EXPECT_EQ(rec.comments()[1], (Recorder::Comment{"Bia", "tudo bem?"}));
  // This number belongs to the captured page served in SetUp; another fixture needs another number
  // here.
  EXPECT_EQ(rec.counts().front().first, 5516);
  EXPECT_EQ(site.rejected_continuations(), 0u);
  EXPECT_EQ(rec.count("erro"), 0u);
  for (const auto& request : site.requests()) {
    // A request without a user-agent makes at() throw, which fails the test just as a wrong value
    // does.
    EXPECT_EQ(request.headers.at("user-agent"), DESKTOP_USER_AGENT);
    EXPECT_EQ(request.headers.count("accept-language"), 1u) << request.target;
  }
}

// The end of a chat is a normal event: the source returns to "aguardando" without an "erro", then
// reads the live page again to find out what is on.
TEST_F(YouTubeSourceSiteTest, ChatThatEndsIsOpenedAgainAfterANewLivePageRead) {
  auto source = make(site.base_url());
  source->start("@canal");
  ASSERT_TRUE(eventually([&] { return rec.count("conectado") >= 1; }));
  site.end_chat();
  // The first "aguardando" was reported before the connection, so the second one can only come
  // after the chat ended.
  ASSERT_TRUE(eventually([&] { return rec.count("aguardando") >= 2; }));
  EXPECT_EQ(rec.statuses().back().status, "aguardando");
  EXPECT_EQ(rec.count("erro"), 0u);
  ASSERT_TRUE(eventually([&] { return site.count("/@canal/live") >= 2; }));
}

TEST_F(YouTubeSourceSiteTest, StopWhileAPollIsInFlight) {
  auto source = make(site.base_url());
  source->start("@canal");
  ASSERT_TRUE(eventually([&] { return rec.count("conectado") >= 1; }));
  FakeYouTube::Reply stall = FakeYouTube::Reply::json("{}");
  stall.delay = std::chrono::milliseconds(4000);
  site.queue_chat_reply(stall);
  // One chat request more than this number means that the poll with the four-second reply is under
  // way.
  const size_t before = site.count(FakeYouTube::CHAT_PATH);
  ASSERT_TRUE(eventually([&] { return site.count(FakeYouTube::CHAT_PATH) > before; }));  // the stalled one
  const auto stopped = Clock::now();
  source->stop();
  // The limit is far below the 4000 ms of the stalled reply, so stop cannot pass by waiting for
  // that poll to finish.
  EXPECT_LT(Clock::now() - stopped, std::chrono::milliseconds(500));
  EXPECT_EQ(rec.statuses().back().status, "parado");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the aborted poll has returned
  EXPECT_EQ(rec.statuses().back().status, "parado");
  EXPECT_EQ(rec.count("erro"), 0u);
  // The stalled poll is the last one: the worker sends no other after the stop.
  EXPECT_EQ(site.count(FakeYouTube::CHAT_PATH), before + 1);
}

TEST_F(YouTubeSourceSiteTest, RefusedConnectionsMeanWaitingForTheLive) {
  // Nothing listens on this port, so each page read fails at once. That counts as no live yet, and
  // three reports show that the source keeps trying.
  auto source = make("http://127.0.0.1:" + std::to_string(unused_port()));
  source->start("@canal");
  ASSERT_TRUE(eventually([&] { return rec.count("aguardando") >= 3; }));
  EXPECT_EQ(rec.count("erro"), 0u);
  EXPECT_EQ(rec.count("conectado"), 0u);
}

TEST_F(YouTubeSourceSiteTest, EnvironmentNamesTheWebsite) {
  // The slash added at the end must not reach the request: the target checked below is
  // "/@canal/live" and not "//@canal/live".
  ASSERT_EQ(setenv(ENV_YOUTUBE_BASE_URL, (site.base_url() + "/").c_str(), 1), 0);
  auto source = make(read_runtime_settings({}).youtube_base_url);
  // The environment belongs to the whole process, so the variable goes away as soon as the
  // settings are read and later tests do not see it.
  unsetenv(ENV_YOUTUBE_BASE_URL);
  source->start("@canal");
  ASSERT_TRUE(eventually([&] { return rec.count("conectado") >= 1; }));
  EXPECT_EQ(site.requests().front().target, "/@canal/live");
}

}  // namespace
}  // namespace vocarel::testing
