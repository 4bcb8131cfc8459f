// Each client's request for one action, recorded by its fake, set beside the request the newest
// peer client makes for the same action, header by header. The peers' headers are those the
// protocol notes record (TikTok: the Python and Node libraries of 2026-07; the sign server's
// SDK of 2026-09; YouTube: the newest chat library's browser profile; the online voices: the
// fullest of the Python and TypeScript clients). A header the peer sends and we do not fails.
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/youtube_source.h"
#include "platform/edge_tts/edge_tts_client.h"
#include "platform/http/curl_http_client.h"
#include "platform/tiktok_live/webcast_client.h"
#include "platform/youtube_chat/youtube_chat.h"
#include "tests/speech/fake_edge_server.h"
#include "tests/tiktok/fake_tiktok.h"
#include "tests/youtube/fake_youtube.h"

namespace vocarel {
namespace {

using namespace std::chrono_literals;
using Headers = std::map<std::string, std::string>;  // lower-case names

struct PeerRequest {
  const char* action;
  Headers ours;
  std::vector<const char*> peer_sends;
};

// TikTok's web requests in both libraries: their browser profile.
const std::vector<const char*> TIKTOK_WEB = {
    "user-agent", "accept",        "referer",        "origin",         "accept-language", "accept-encoding",
    "connection", "cache-control", "sec-fetch-site", "sec-fetch-mode", "sec-fetch-dest",  "cookie"};

bool desktop_browser(const std::string& user_agent) {
  return user_agent.find("Windows NT 10.0; Win64; x64") != std::string::npos &&
         user_agent.find("Chrome/") != std::string::npos;
}

void compare(const PeerRequest& request) {
  SCOPED_TRACE(request.action);
  for (const char* name : request.peer_sends)
    EXPECT_EQ(request.ours.count(name), 1u) << "the peer sends " << name << ", we do not";
}

// One connect of the real client against the fake, ended as soon as it is made.
void connect_once(const FakeTikTok& fake) {
  TikTokLiveSettings settings;
  settings.web_base_url = settings.api_base_url = settings.sign_server_url = fake.base_url();
  settings.http_timeout = 5s;
  boost::asio::io_context loop;
  auto client = std::make_shared<WebcastLiveClient>("ana", settings);
  LiveClientHandlers handlers;
  handlers.on_connect = [&client](const std::string&) { client->async_disconnect({}); };
  client->set_handlers(std::move(handlers));
  bool done = false;
  boost::asio::post(loop, [&] { client->async_connect(loop, [&](const ConnectResult&) { done = true; }); });
  loop.run_for(10s);
  ASSERT_TRUE(done);
}

TEST(PeerHeaders, TikTokRequestsCarryWhatTodaysClientsSend) {
  FakeTikTok fake;
  FakeAccount account;
  account.unique_id = "ana";
  fake.add_account(account);
  connect_once(fake);
  const auto first = [&](const std::string& path) {
    const auto requests = fake.requests_to(path);
    return requests.empty() ? Headers{} : requests.front().headers;
  };
  Headers page = first("/@ana/live");
  Headers alive = first("/webcast/room/check_alive/");
  Headers socket = first("/webcast/im/ws_proxy/ws_reuse_supplement/");
  for (const PeerRequest& request : {
           PeerRequest{"live page", page, TIKTOK_WEB},
           PeerRequest{"room check", alive, TIKTOK_WEB},
           PeerRequest{"chat socket (Node, anonymous)", socket, {"user-agent", "cookie"}},
       })
    compare(request);
  EXPECT_TRUE(desktop_browser(page["user-agent"])) << page["user-agent"];
  EXPECT_EQ(page["sec-fetch-mode"], "cors");
  EXPECT_EQ(page["sec-fetch-site"], "same-site");
  EXPECT_NE(page["cookie"].find("tt-target-idc="), std::string::npos) << "the web requests name it";
  EXPECT_EQ(socket["cookie"].find("tt-target-idc"), std::string::npos) << "an anonymous socket does not";
  EXPECT_EQ(socket["user-agent"], page["user-agent"]) << "the agent given to the signer";
}

TEST(PeerHeaders, YouTubeRequestsLookLikeTheDesktopBrowser) {
  testing::FakeYouTube site;
  site.serve_live("@canal", testing::FakeYouTube::minimal_watch_page("peervideo01", "first-token", ""));
  SourceCallbacks callbacks;
  // The worker may outlive the test by a poll: it holds what it reports to.
  auto connected = std::make_shared<std::atomic<bool>>(false);
  callbacks.on_status = [connected](SourceStatus status, const std::string&) {
    if (status == SourceStatus::connected) *connected = true;
  };
  YouTubeSourceDeps deps;
  deps.base_url = site.base_url();
  deps.http_factory = [](const HttpOptions& options) { return make_http_client(options); };
  deps.chat_factory = make_youtube_chat_factory(site.base_url());
  YouTubeTimings timings;
  timings.poll_wait = 5ms;
  YouTubeSource source(callbacks, timings, deps);
  source.start("@canal");
  // The reader makes its first chat request while it opens, before the source says connected.
  for (int i = 0; i < 400 && !(*connected && site.count("/youtubei/v1/live_chat/get_live_chat") > 0); ++i)
    std::this_thread::sleep_for(10ms);
  source.stop();
  ASSERT_TRUE(*connected);

  std::vector<Headers> watch_reads;
  Headers live_page, chat;
  for (const auto& request : site.requests()) {
    if (request.target == "/@canal/live") live_page = request.headers;
    if (request.target.starts_with("/watch")) watch_reads.push_back(request.headers);
    if (request.target.starts_with("/youtubei/v1/live_chat/get_live_chat") && chat.empty())
      chat = request.headers;
  }
  ASSERT_FALSE(watch_reads.empty());
  const std::vector<const char*> page_set = {"user-agent",     "accept-language", "cache-control",
                                             "connection",     "sec-fetch-site",  "sec-fetch-mode",
                                             "sec-fetch-dest", "sec-fetch-user"};
  for (const PeerRequest& request : {
           PeerRequest{"live page", live_page, page_set},
           PeerRequest{"watch page read by the chat", watch_reads.front(), page_set},
           PeerRequest{
               "chat request",
               chat,
               {"user-agent", "accept-language", "content-type", "x-youtube-client-name",
                "x-youtube-client-version", "origin", "sec-fetch-site", "sec-fetch-mode", "sec-fetch-dest"}},
       })
    compare(request);
  for (const auto* headers : {&live_page, &watch_reads.front(), &chat})
    EXPECT_TRUE(desktop_browser((*headers).count("user-agent") ? headers->at("user-agent") : ""));
  EXPECT_EQ(chat["sec-fetch-mode"], "cors");
  EXPECT_EQ(chat["sec-fetch-site"], "same-origin");
}

TEST(PeerHeaders, TheOnlineVoiceUpgradeCarriesTheFullestPeerSet) {
  test::FakeEdgeServer server(test::read_file_bytes(VOCAREL_SPEECH_FIXTURES "/tone_440hz_500ms.mp3"));
  edge_tts::EdgeTtsOptions options;
  options.service_url = server.url();
  options.skew = std::make_shared<edge_tts::ClockSkew>();
  options.schemes = std::make_shared<edge_tts::TokenSchemeMemory>();
  edge_tts::EdgeTtsClient(options).synthesize("oi", "pt-BR-FranciscaNeural", "+0%");
  ASSERT_EQ(server.received().size(), 1u);
  const Headers ours = server.received()[0].headers;
  compare({"upgrade",
           ours,
           {"user-agent", "origin", "pragma", "cache-control", "accept-encoding", "accept-language",
            "sec-websocket-version", "cookie"}});
  EXPECT_NE(ours.at("user-agent").find("Edg/143"), std::string::npos);
}

}  // namespace
}  // namespace vocarel
