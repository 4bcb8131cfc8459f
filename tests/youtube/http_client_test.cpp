// The libcurl client against the fake site on 127.0.0.1: what it sends, what it reads,
// and how each fault ends a request.
#include <gtest/gtest.h>

#include <thread>

#include "platform/http/curl_http_client.h"
#include "tests/youtube/fake_youtube.h"

namespace vocarel::testing {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

TEST(HttpClient, GetFollowsRedirectsAndSendsOnlyTheUserAgentOfItsOwn) {
  FakeYouTube site;
  site.set_page("/old", FakeYouTube::Reply::redirect("/new"));
  site.set_page("/new", FakeYouTube::Reply::html("<p>caf\xC3\xA9</p>"));
  auto http = make_http_client();
  const HttpResponse response = http->get(site.base_url() + "/old");
  ASSERT_TRUE(response.completed) << response.error;
  EXPECT_EQ(response.status, 200);
  EXPECT_TRUE(response.ok());
  EXPECT_EQ(response.body, "<p>caf\xC3\xA9</p>");

  const auto requests = site.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].target, "/new");
  for (const auto& request : requests) {
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.headers.at("user-agent"), "Mozilla/5.0");
    EXPECT_FALSE(request.headers.count("cookie"));
  }
}

TEST(HttpClient, PostSendsBodyAndContentTypeAndExtraHeaders) {
  FakeYouTube site;
  site.set_page("/upload?lang=pt-BR", FakeYouTube::Reply::json(R"({"ok":true})"));
  auto http = make_http_client();
  const std::string bytes("fLaC\0\x01\xFF", 7);
  const HttpResponse response = http->post(site.base_url() + "/upload?lang=pt-BR", {{"X-Test", "1"}}, bytes,
                                           "audio/x-flac; rate=16000");
  ASSERT_TRUE(response.ok()) << response.error << " " << response.status;
  EXPECT_EQ(response.body, R"({"ok":true})");
  const auto request = site.requests().at(0);
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.body, bytes);
  EXPECT_EQ(request.headers.at("content-type"), "audio/x-flac; rate=16000");
  EXPECT_EQ(request.headers.at("x-test"), "1");
  EXPECT_FALSE(request.headers.count("expect"));
}

TEST(HttpClient, Faults) {
  FakeYouTube site;
  FakeYouTube::Reply stall = FakeYouTube::Reply::html("late");
  stall.delay = milliseconds(2500);
  site.set_page("/stall", stall);
  site.set_page("/stalled-post", stall);
  site.set_page("/500", FakeYouTube::Reply::with_status(500, R"({"error":{"code":500}})"));
  FakeYouTube::Reply cut = FakeYouTube::Reply::html(std::string(10000, 'x'));
  cut.cut_short = true;
  site.set_page("/cut", cut);
  site.set_page("/garbage", FakeYouTube::Reply::html("ok\xFF\xFE\xC3(\xE2\x82 end"));

  HttpOptions options;
  options.stall_timeout_ms = 300;  // production waits 10 s
  auto http = make_http_client(options);

  auto started = Clock::now();
  HttpResponse response = http->get(site.base_url() + "/stall");
  EXPECT_FALSE(response.completed);
  EXPECT_EQ(response.error, "no data for 300 ms");
  EXPECT_LT(Clock::now() - started, milliseconds(1500));
  // After an upload too: the silence is counted from the last byte sent.
  started = Clock::now();
  response = http->post(site.base_url() + "/stalled-post", {}, std::string(100000, 'x'), "text/plain");
  EXPECT_EQ(response.error, "no data for 300 ms");
  EXPECT_LT(Clock::now() - started, milliseconds(1500));

  response = http->get("http://127.0.0.1:" + std::to_string(unused_port()) + "/");
  EXPECT_FALSE(response.completed);
  EXPECT_FALSE(response.error.empty());

  response = http->get(site.base_url() + "/500");
  EXPECT_TRUE(response.completed);
  EXPECT_EQ(response.status, 500);
  EXPECT_FALSE(response.ok());

  response = http->get(site.base_url() + "/cut");
  EXPECT_FALSE(response.completed);

  response = http->get(site.base_url() + "/garbage");
  EXPECT_TRUE(response.ok());
  EXPECT_EQ(response.body, "ok( end");

  response = http->get(site.base_url() + "/missing");
  EXPECT_EQ(response.status, 404);

  response = http->get("file:///etc/passwd");
  EXPECT_FALSE(response.completed);
}

TEST(HttpClient, CancelFromAnotherThreadEndsTheRequestInFlight) {
  FakeYouTube site;
  FakeYouTube::Reply stall = FakeYouTube::Reply::html("late");
  stall.delay = milliseconds(8000);
  site.set_page("/stall", stall);
  auto http = make_http_client();
  std::thread canceller([&] {
    std::this_thread::sleep_for(milliseconds(200));
    http->cancel();
  });
  const auto started = Clock::now();
  const HttpResponse response = http->get(site.base_url() + "/stall");
  canceller.join();
  EXPECT_FALSE(response.completed);
  EXPECT_EQ(response.error, "cancelled");
  EXPECT_LT(Clock::now() - started, milliseconds(2500));
  // A cancelled client stays cancelled.
  EXPECT_EQ(http->get(site.base_url() + "/stall").error, "cancelled");
  EXPECT_EQ(site.count("/stall"), 1u);
}

}  // namespace
}  // namespace vocarel::testing
