// Our live-chat reader over the real HTTP client against the fake site: opening the chat
// from the captured page, following continuations and their waits, and every way a chat
// ends or fails.
#include "platform/youtube_chat/youtube_chat.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/youtube_page/youtube_page.h"
#include "platform/http/curl_http_client.h"
#include "tests/youtube/fake_youtube.h"
#include "tests/youtube/fixture_files.h"

namespace vocarel::testing {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

class YouTubeChatTest : public ::testing::Test {
 protected:
  void SetUp() override { site.set_chat_timeout_ms(100); }

  // Production waits except where a test says otherwise; stalls end after 300 ms, not 10 s.
  std::shared_ptr<YouTubeChat> open(const std::string& video_id, milliseconds max_wait = milliseconds(8000),
                                    long stall_timeout_ms = 300) {
    YouTubeChatOptions options;
    options.base_url = site.base_url();
    options.max_wait = max_wait;
    HttpOptions http_options;
    http_options.stall_timeout_ms = stall_timeout_ms;
    return YouTubeChat::create(video_id, make_http_client(http_options), options);
  }
  void serve_minimal_live() {
    site.serve_live("@canal", FakeYouTube::minimal_watch_page("abcdefghijk", "first-token", ""));
  }
  // Polls until something arrives or the chat stops being alive.
  std::vector<ChatItem> poll_until_items(YouTubeChat& chat, milliseconds timeout = milliseconds(3000)) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline && chat.is_alive()) {
      auto items = chat.poll();
      if (!items.empty()) return items;
      std::this_thread::sleep_for(milliseconds(10));
    }
    return {};
  }
  std::vector<json> chat_bodies() const {
    std::vector<json> bodies;
    for (const auto& request : site.requests())
      if (request.target.rfind(FakeYouTube::CHAT_PATH, 0) == 0) bodies.push_back(json::parse(request.body));
    return bodies;
  }

  FakeYouTube site;
};

TEST_F(YouTubeChatTest, OpensTheCapturedLiveAndFollowsItsContinuations) {
  const std::string page = read_youtube_fixture(LIVE_WATCH_PAGE);
  ASSERT_EQ(site.serve_live("@canal", page), LIVE_VIDEO_ID);
  site.push_comment("Ana", "primeira");  // the backlog of the first answer
  auto chat = open(LIVE_VIDEO_ID);
  ASSERT_TRUE(chat->is_alive());
  auto items = chat->poll();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].author, "Ana");
  EXPECT_EQ(items[0].text, "primeira");

  site.push_comment("Bia", "segunda");
  site.push_comment("Caio", "terceira");
  items = poll_until_items(*chat);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].author, "Bia");
  EXPECT_EQ(items[1].text, "terceira");
  EXPECT_EQ(site.rejected_continuations(), 0u);

  // The first request carries the page's token, key and client settings.
  const auto requests = site.requests();
  EXPECT_EQ(requests[0].target, std::string("/watch?v=") + LIVE_VIDEO_ID);
  const auto& first_chat = requests[1];
  EXPECT_EQ(first_chat.method, "POST");
  EXPECT_EQ(first_chat.target, std::string(FakeYouTube::CHAT_PATH) +
                                   "?prettyPrint=false&key=AIzaSyAO_FJ2SlqU8Q4STEHLGCilw_Y9_11qcW8");
  EXPECT_EQ(first_chat.headers.at("content-type"), "application/json");
  EXPECT_EQ(first_chat.headers.at("x-youtube-client-version"), "2.20260213.01.00");
  const auto bodies = chat_bodies();
  EXPECT_EQ(bodies[0]["continuation"], chat_config_from_page(page).continuation);
  EXPECT_EQ(bodies[0]["context"]["client"]["clientVersion"], "2.20260213.01.00");
  EXPECT_EQ(bodies[0]["context"]["client"]["clientName"], "WEB");
  EXPECT_EQ(bodies[0]["context"]["client"]["hl"], "en-GB");
  EXPECT_EQ(bodies[1]["continuation"], "fake-continuation-1");  // from the first answer
}

TEST_F(YouTubeChatTest, WaitsTheServersSuggestedTimeBetweenRequests) {
  serve_minimal_live();
  site.set_chat_timeout_ms(300);
  auto chat = open("abcdefghijk");
  const auto opened = Clock::now();
  while (Clock::now() - opened < milliseconds(250)) {
    chat->poll();
    std::this_thread::sleep_for(milliseconds(5));
  }
  EXPECT_EQ(site.count(FakeYouTube::CHAT_PATH), 1u);
  std::this_thread::sleep_for(milliseconds(100));
  chat->poll();
  EXPECT_EQ(site.count(FakeYouTube::CHAT_PATH), 2u);
}

TEST_F(YouTubeChatTest, ServerWaitIsCapped) {
  serve_minimal_live();
  site.set_chat_timeout_ms(60000);
  auto chat = open("abcdefghijk", milliseconds(50));
  std::this_thread::sleep_for(milliseconds(80));
  chat->poll();
  EXPECT_EQ(site.count(FakeYouTube::CHAT_PATH), 2u);
}

TEST_F(YouTubeChatTest, CapturedAnswersAndInvalidBytes) {
  serve_minimal_live();
  site.queue_chat_reply(
      FakeYouTube::Reply::json(read_youtube_fixture("get_live_chat-standard-emoji-2022-05.json")));
  site.queue_chat_reply(
      FakeYouTube::Reply::json(read_youtube_fixture("get_live_chat-super-chat-2021-11.json")));
  site.queue_chat_reply(FakeYouTube::Reply::json(
      R"({"continuationContents":{"liveChatContinuation":{"continuations":[{"timedContinuationData":)"
      R"({"timeoutMs":50,"continuation":"after-bytes"}}],"actions":[{"addChatItemAction":{"item":)"
      R"({"liveChatTextMessageRenderer":{"authorName":{"simpleText":"Ana)"
      "\xFF"
      R"("},"message":{"runs":[{"text":"ol\u00e1 )"
      "\xE2\x82"
      R"(mundo"}]}}}}}]}}})"));
  auto chat = open("abcdefghijk", milliseconds(50));  // the captures ask for 10 s
  auto items = chat->poll();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text, "\U0001F44F");
  items = poll_until_items(*chat);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text, "Hello, World!");
  items = poll_until_items(*chat);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].author, "Ana");
  EXPECT_EQ(items[0].text, "ol\xC3\xA1 mundo");
  const auto bodies = chat_bodies();
  ASSERT_EQ(bodies.size(), 3u);
  EXPECT_EQ(bodies[1]["continuation"], "test-continuation:01");  // the capture's own token
}

TEST_F(YouTubeChatTest, PlaceholderResolvedLaterIsOneComment) {
  serve_minimal_live();
  site.push_action(
      {{"addChatItemAction", {{"item", {{"liveChatPlaceholderItemRenderer", {{"id", "p1"}}}}}}}});
  auto chat = open("abcdefghijk");
  EXPECT_TRUE(chat->poll().empty());
  const json message = {
      {"liveChatTextMessageRenderer",
       {{"authorName", {{"simpleText", "Ana"}}}, {"message", {{"runs", {{{"text", "oi"}}}}}}}}};
  site.push_action({{"replaceChatItemAction", {{"targetItemId", "p1"}, {"replacementItem", message}}}});
  site.push_action(
      {{"replaceChatItemAction", {{"targetItemId", "already-shown"}, {"replacementItem", message}}}});
  auto items = poll_until_items(*chat);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text, "oi");
}

TEST_F(YouTubeChatTest, ChatThatEndsIsNoLongerAlive) {
  serve_minimal_live();
  auto chat = open("abcdefghijk");
  site.push_comment("Ana", "tchau");
  ASSERT_EQ(poll_until_items(*chat).size(), 1u);
  site.end_chat();
  const auto deadline = Clock::now() + milliseconds(3000);
  while (chat->is_alive() && Clock::now() < deadline) {
    EXPECT_NO_THROW(chat->poll());
    std::this_thread::sleep_for(milliseconds(10));
  }
  EXPECT_FALSE(chat->is_alive());
  const size_t requests = site.count(FakeYouTube::CHAT_PATH);
  EXPECT_TRUE(chat->poll().empty());
  EXPECT_EQ(site.count(FakeYouTube::CHAT_PATH), requests);
}

TEST_F(YouTubeChatTest, FailedPollsThrowAndEndTheReader) {
  struct Case {
    const char* name;
    FakeYouTube::Reply reply;
    std::string message_part;
  };
  FakeYouTube::Reply cut = FakeYouTube::Reply::json(std::string(4000, ' ') + "{}");
  cut.cut_short = true;
  FakeYouTube::Reply stall = FakeYouTube::Reply::json("{}");
  stall.delay = milliseconds(1500);
  const Case cases[] = {
      {"500", FakeYouTube::Reply::with_status(500, R"({"error":{"code":500,"message":"Internal error"}})"),
       "HTTP 500 (Internal error)"},
      {"403", FakeYouTube::Reply::with_status(403, "{}"), "HTTP 403"},
      {"not JSON", FakeYouTube::Reply::json("<html>Sorry</html>"), "not JSON"},
      {"closed mid-answer", cut, "live chat"},
      {"stalled", stall, "no data for 300 ms"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    serve_minimal_live();  // a new live: the chat expects the page's token again
    auto chat = open("abcdefghijk");
    site.queue_chat_reply(c.reply);
    std::this_thread::sleep_for(milliseconds(120));
    try {
      chat->poll();
      ADD_FAILURE() << "the poll did not fail";
    } catch (const ChatError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message_part), std::string::npos) << error.what();
    }
    EXPECT_FALSE(chat->is_alive());
  }
}

TEST_F(YouTubeChatTest, CreationFailsWithoutALiveChat) {
  site.set_page("/watch?v=notlivepage",
                FakeYouTube::Reply::html(read_youtube_fixture("channel-live-not-live-2021-11.html")));
  site.set_page(
      "/watch?v=endedstream",
      FakeYouTube::Reply::html(
          R"(<script>var ytInitialData = {"contents":{"twoColumnWatchNextResults":{"conversationBar":)"
          R"({"liveChatRenderer":{"continuations":[{"reloadContinuationData":{"continuation":"r"}}],)"
          R"("isReplay":true}}}}};</script>)"));
  FakeYouTube::Reply broken =
      FakeYouTube::Reply::html(FakeYouTube::minimal_watch_page("brokenchat1", "t", ""));
  site.set_page("/watch?v=brokenchat1", broken);
  site.queue_chat_reply(FakeYouTube::Reply::with_status(400, "{}"));
  for (const std::string id : {"notlivepage", "endedstream", "missingpage", "brokenchat1", "bad/id?x=1"}) {
    SCOPED_TRACE(id);
    EXPECT_THROW(open(id), ChatError);
  }
  EXPECT_EQ(site.count("/watch?v=bad"), 0u);
  YouTubeChatOptions options;
  options.base_url = "http://127.0.0.1:" + std::to_string(unused_port());
  EXPECT_THROW(YouTubeChat::create("abcdefghijk", make_http_client(), options), ChatError);
}

TEST_F(YouTubeChatTest, TerminateFromAnotherThreadEndsAPollInFlight) {
  serve_minimal_live();
  auto chat = open("abcdefghijk", milliseconds(8000), 10000);
  FakeYouTube::Reply stall = FakeYouTube::Reply::json("{}");
  stall.delay = milliseconds(5000);
  site.queue_chat_reply(stall);
  std::this_thread::sleep_for(milliseconds(120));
  std::thread stopper([&] {
    std::this_thread::sleep_for(milliseconds(200));
    chat->terminate();
  });
  const auto started = Clock::now();
  std::vector<ChatItem> items;
  EXPECT_NO_THROW(items = chat->poll());
  stopper.join();
  EXPECT_TRUE(items.empty());
  EXPECT_LT(Clock::now() - started, milliseconds(2000));
  EXPECT_FALSE(chat->is_alive());
  EXPECT_NO_THROW(chat->terminate());
}

}  // namespace
}  // namespace vocarel::testing
