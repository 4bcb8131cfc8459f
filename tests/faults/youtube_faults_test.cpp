// YouTubeSource with the real HTTP client and live-chat reader, meeting each fault first on
// the live page (before any live is found) and then on the chat of a live it is connected to.
#include <gtest/gtest.h>

#include "core/youtube_source.h"
#include "platform/http/curl_http_client.h"
#include "platform/youtube_chat/youtube_chat.h"
#include "tests/faults/fault_gate.h"
#include "tests/faults/fault_matrix.h"
#include "tests/faults/report_log.h"
#include "tests/youtube/fake_youtube.h"

namespace vocarel::testing {
namespace {

using std::chrono::milliseconds;

constexpr const char* VIDEO_ID = "faultvideo1";
constexpr long HTTP_TIMEOUT_MS = 300;  // production waits 10 s

// Long enough for a TLS handshake in the sanitizer builds, whose first request also reads
// the trusted roots: a slower handshake would be told as a stall, not as the certificate.
constexpr long TLS_HTTP_TIMEOUT_MS = 3000;

YouTubeTimings scaled_timings(long http_timeout_ms = HTTP_TIMEOUT_MS) {
  YouTubeTimings t;
  t.no_live_wait = milliseconds(40);
  t.chat_attempt_wait = milliseconds(20);
  t.no_chat_wait = milliseconds(20);
  t.poll_wait = milliseconds(5);
  t.reconnect_interval = milliseconds(60000);  // no forced reconnection inside a test
  t.after_connection_wait = milliseconds(30);
  t.http_connect_timeout_ms = http_timeout_ms;
  t.http_stall_timeout_ms = http_timeout_ms;
  return t;
}

// A live channel on the fake site and a source reading it through whatever base address.
struct LiveChannel {
  FakeYouTube site;
  std::shared_ptr<ReportLog> log = std::make_shared<ReportLog>();

  LiveChannel() {
    serve();
    site.set_chat_timeout_ms(30);
  }
  // Also starts the chat's continuation chain again from the page's first token: the fake
  // follows one chain, and a reopened chat begins with the token of the page it read.
  void serve() { site.serve_live("@canal", FakeYouTube::minimal_watch_page(VIDEO_ID, "first-token", "")); }

  std::unique_ptr<YouTubeSource> source(const std::string& base_url, long http_timeout_ms = HTTP_TIMEOUT_MS) {
    SourceCallbacks callbacks;
    callbacks.on_status = [log = log](SourceStatus status, const std::string& detail) {
      log->add(std::string(status_word(status)), detail);
    };
    YouTubeSourceDeps deps;
    deps.base_url = base_url;
    deps.http_factory = [](const HttpOptions& options) { return make_http_client(options); };
    deps.chat_factory = make_youtube_chat_factory(base_url);
    return std::make_unique<YouTubeSource>(callbacks, scaled_timings(http_timeout_ms), deps);
  }
};

using namespace std::string_literals;
const std::string GARBAGE = "\x00\xff\xfe garbage \x13\x37"s;  // no JSON, not even text
const std::string CONNECTED_DETAIL = std::string("@canal (") + VIDEO_ID + ")";

// A failed live-page read counts as a channel that is not live: the streamer sees the source
// waiting, never an error, with the reason in the detail, and it connects by itself once the
// site answers again.
TEST(YouTubeFaults, LivePageFaultsLeaveTheSourceWaitingUntilTheSiteAnswers) {
  struct Case {
    Fault fault;
    std::string detail;  // after the first "aguardando" with the handle
  };
  const std::vector<Case> cases = {
      {Fault::refused, "conexão recusada"},
      {Fault::stall, "o YouTube não respondeu a tempo"},
      {Fault::http_403, "o YouTube respondeu HTTP 403"},
      {Fault::http_429, "o YouTube respondeu HTTP 429"},
      {Fault::http_503, "o YouTube respondeu HTTP 503"},
      {Fault::garbage, "sem resposta do YouTube ("},  // bytes that are not HTTP
      {Fault::cut, "sem resposta do YouTube ("},
      {Fault::tls, "certificado não confiável"},
  };
  for (const Case& c : cases) {
    const Fault fault = c.fault;
    SCOPED_TRACE(fault_name(fault));
    LiveChannel channel;
    FaultGate gate(channel.site.port(), fault);
    auto source = fault == Fault::tls ? channel.source(gate.url("https"), TLS_HTTP_TIMEOUT_MS)
                                      : channel.source(gate.url("http"));
    const std::size_t started = channel.log->size() + 1;  // after the "parado" of start's own stop
    source->start("@canal");

    // The first report, then one per failed read: two reads failed and a third began.
    ASSERT_TRUE(channel.log->wait_count("aguardando", 3));
    if (fault != Fault::refused) {
      EXPECT_GE(gate.connections(), 2);
    }
    const auto during = channel.log->since(started);
    ASSERT_FALSE(during.empty());
    EXPECT_EQ(during.front(), (Report{"aguardando", "@canal"}));
    for (std::size_t i = 1; i < during.size(); ++i) {
      EXPECT_EQ(during[i].status, "aguardando");
      EXPECT_EQ(during[i].detail.rfind(c.detail, 0), 0u) << during[i].detail;
    }

    std::string afterwards;
    if (fault == Fault::tls) {
      // The address speaks TLS for good: what is left to see is that the worker keeps trying.
      const int seen = gate.connections();
      EXPECT_TRUE(gate.wait_connections(seen + 1));
      afterwards = "tries again every wait; never connects to an untrusted site";
    } else {
      gate.set_fault(Fault::none);
      ASSERT_TRUE(channel.log->wait_count("conectado", 1));
      EXPECT_EQ(channel.log->reports().back(), (Report{"conectado", CONNECTED_DETAIL}));
      afterwards = "next read finds the live: conectado";
    }
    source->stop();
    EXPECT_EQ(channel.log->reports().back().status, "parado");
    record_row({"YouTube (live page)", fault_name(fault), ReportLog::describe(during), afterwards});
  }
}

// A chat that fails while connected is reported with the failure's text, then the source waits,
// reads the live page again and reconnects to the same live.
TEST(YouTubeFaults, ChatFaultsWhileConnectedAreReportedAndTheChatReopens) {
  struct Case {
    Fault fault;
    std::string expected_detail;
  };
  const std::vector<Case> cases = {
      {Fault::stall, "live chat: no data for 300 ms"},
      {Fault::http_403, "live chat: HTTP 403"},
      {Fault::http_429, "live chat: HTTP 429"},
      {Fault::http_503, "live chat: HTTP 503"},
      {Fault::garbage, "live chat: the answer is not JSON"},
      {Fault::cut, "live chat: "},  // the client's own words for a body cut short
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fault_name(c.fault));
    LiveChannel channel;
    auto source = channel.source(channel.site.base_url());
    source->start("@canal");
    ASSERT_TRUE(channel.log->wait_count("conectado", 1));

    FakeYouTube::Reply reply = FakeYouTube::Reply::json(R"({"continuationContents":{}})");
    switch (c.fault) {
      case Fault::stall:
        reply.delay = milliseconds(5 * HTTP_TIMEOUT_MS);
        break;
      case Fault::http_403:
        reply = FakeYouTube::Reply::with_status(403);
        break;
      case Fault::http_429:
        reply = FakeYouTube::Reply::with_status(429);
        break;
      case Fault::http_503:
        reply = FakeYouTube::Reply::with_status(503);
        break;
      case Fault::garbage:
        reply = FakeYouTube::Reply::json(GARBAGE);
        break;
      case Fault::cut:
        reply = FakeYouTube::Reply::json(std::string(4000, ' ') + "{}");
        reply.cut_short = true;
        break;
      default:
        break;
    }
    const std::size_t before = channel.log->reports().size();
    channel.site.queue_chat_reply(reply);
    ASSERT_TRUE(channel.log->wait_count("erro", 1));
    channel.serve();

    ASSERT_TRUE(channel.log->wait_count("conectado", 2)) << ReportLog::describe(channel.log->reports());
    auto reports = channel.log->reports();
    const std::vector<Report> after(reports.begin() + static_cast<long>(before), reports.end());
    ASSERT_EQ(after.size(), 3u) << ReportLog::describe(after);
    EXPECT_EQ(after[0].status, "erro");
    EXPECT_EQ(after[0].detail.rfind(c.expected_detail, 0), 0u) << after[0].detail;
    EXPECT_GT(after[0].detail.size(), std::string("live chat: ").size()) << "the failure is named";
    EXPECT_EQ(after[1], (Report{"aguardando", "@canal"}));
    EXPECT_EQ(after[2], (Report{"conectado", CONNECTED_DETAIL}));
    source->stop();
    record_row({"YouTube (chat, connected)", fault_name(c.fault), ReportLog::describe({after[0], after[1]}),
                "reads the live page again: conectado"});
  }
}

}  // namespace
}  // namespace vocarel::testing
