// KickSource with the real Pusher reader and channel lookup, meeting each fault of the chat
// socket before it subscribes and of the site's lookup; what the streamer sees, and that the
// source subscribes by itself once the chat answers.
#include <gtest/gtest.h>

#include "core/kick_source.h"
#include "platform/http/curl_http_client.h"
#include "platform/kick_pusher/kick_pusher_client.h"
#include "tests/faults/fault_gate.h"
#include "tests/faults/fault_matrix.h"
#include "tests/faults/report_log.h"
#include "tests/kick/fake_kick.h"

namespace vocarel::testing {
namespace {

using namespace std::chrono_literals;

// One fake Kick and one report log for each case, so counts and reports from one fault never mix
// with those of the next.
struct KickChannel {
  FakeKick kick;
  // Shared with the status callback, which keeps its own reference: a report made late still has a
  // log to write to.
  std::shared_ptr<ReportLog> log = std::make_shared<ReportLog>();

  // Takes the chat address and the lookup address separately, so a test can break one while the
  // other still leads to the fake.
  std::unique_ptr<KickSource> source(const std::string& pusher_url, const std::string& api_url) {
    SourceCallbacks callbacks;
    callbacks.on_status = [log = log](SourceStatus status, const std::string& detail) {
      log->add(std::string(status_word(status)), detail);
    };
    KickPusherOptions options;
    options.url = pusher_url;
    options.timings.connect_timeout = 500ms;  // a TLS handshake in a sanitizer build fits
    options.timings.subscribe_wait = 500ms;
    KickSourceParts parts;
    parts.chat = make_kick_pusher_factory(options);
    parts.http = [] {
      HttpOptions http;
      http.connect_timeout_ms = 500;
      http.stall_timeout_ms = 500;
      return make_http_client(http);
    };
    parts.api_base_url = api_url;
    // Waits of tens of milliseconds let a case see several attempts well inside the 15 s that
    // wait_count allows by default.
    KickTimings timings;
    timings.retry_first_wait = 30ms;
    timings.retry_max_wait = 60ms;
    timings.after_close_wait = 20ms;
    timings.not_found_wait = 40ms;
    timings.bot_check_wait = 40ms;
    return std::make_unique<KickSource>(callbacks, std::move(parts), timings);
  }
};

TEST(KickFaults, FaultsOfTheChatSocketAreErrorsUntilItAnswers) {
  struct Case {
    Fault fault;
    std::string detail;  // how each failed attempt's report begins
  };
  const std::vector<Case> cases = {
      {Fault::refused, "conexão recusada"},
      {Fault::stall, "chat da Kick inalcançável (timed out)"},
      {Fault::http_503, "o chat da Kick recusou a conexão (HTTP 503)"},
      {Fault::garbage, "chat da Kick inalcançável ("},
      {Fault::cut, "o chat da Kick fechou a conexão"},  // the connection frame was cut mid-frame
      {Fault::tls, "certificado não confiável"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fault_name(c.fault));
    KickChannel channel;
    FaultGate gate(channel.kick.port(), c.fault);
    if (c.fault == Fault::cut) gate.set_cut_after(20);
    // Only the chat socket goes through the gate; the lookup address leads straight to the fake.
    // Declared after the channel and the gate, the source is also destroyed before them.
    auto source = channel.source(gate.url(c.fault == Fault::tls ? "wss" : "ws") + "/app/key?protocol=7",
                                 channel.kick.api_url());
    // The fake has no channel added in this test, so the room id is given by hand and the case
    // turns on the chat socket alone.
    source->set_known_room("668");
    // Skips the one report that start makes before "aguardando". With an empty log, size 0 gives
    // index 1, so during.front() is the second report.
    const std::size_t started = channel.log->size() + 1;
    source->start("streamer");
    // The second error shows that the source tried again by itself after the first one.
    ASSERT_TRUE(channel.log->wait_count("erro", 2));
    // Copied while the fault is still set, so the matrix row holds nothing from the recovery
    // below.
    const auto during = channel.log->since(started);
    EXPECT_EQ(during.front(), (Report{"aguardando", "streamer"}));
    for (const Report& report : during) {
      if (report.status != "erro") continue;
      EXPECT_TRUE(report.detail.starts_with(c.detail)) << report.detail;
      EXPECT_NE(report.detail.find("proxima tentativa em"), std::string::npos) << report.detail;
    }
    std::string afterwards = "tries again every wait; never subscribes over an untrusted certificate";
    // The tls case keeps its fault: its client speaks wss, and a gate that forwards would hand
    // those TLS bytes to a fake that the other cases reach over plain ws.
    if (c.fault != Fault::tls) {
      gate.set_fault(Fault::none);
      ASSERT_TRUE(channel.log->wait_count("conectado", 1));
      afterwards = "subscribes by itself once the chat answers: conectado";
    }
    source->stop();
    record_row({"Kick (before subscribing)", fault_name(c.fault), ReportLog::describe(during), afterwards});
  }
}

TEST(KickFaults, TheSiteLookupSaysWhyItGaveNoRoom) {
  struct Case {
    std::string fault;
    std::string name;
    std::string detail;
    // Typed text for the matrix, not measured: the run itself waits 40 ms after a bot check or an
    // unknown channel.
    std::string afterwards;
  };
  const std::vector<Case> cases = {
      {"bot-check refusal (403 challenge)", "streamer",
       "o site da Kick recusou a consulta (verificação anti-robô): digite o id da sala de chat no cartão",
       "asks again after 10 minutes; a typed room is read at once"},
      {"no such channel (404)", "nobody_here", "a Kick não tem canal chamado nobody_here",
       "asks again after 60 s"},
      {"site refused", "streamer", "o site da Kick não deu a sala de chat (",
       "tries again with a growing wait"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    KickChannel channel;
    // Only "streamer" exists, which is what makes "nobody_here" the 404 case.
    channel.kick.add_channel("streamer", 668);
    if (c.fault.starts_with("bot-check")) channel.kick.set_bot_check(true);
    auto source = channel.source(channel.kick.pusher_url(),
                                 c.fault == "site refused" ? "http://127.0.0.1:1" : channel.kick.api_url());
    source->start(c.name);
    ASSERT_TRUE(channel.log->wait_count("erro", 2));
    const Report report = channel.log->reports().back();
    EXPECT_TRUE(report.detail.starts_with(c.detail)) << report.detail;
    // The chat was reachable all along, so zero connections means the source opens no socket
    // before it has a room.
    EXPECT_EQ(channel.kick.connections(), 0);
    source->stop();
    record_row({"Kick (channel lookup)", c.fault, ReportLog::describe({report}), c.afterwards});
  }

  KickChannel channel;
  auto source = channel.source(channel.kick.pusher_url(), channel.kick.api_url());
  source->start("no such/name");
  // Read without waiting: a bad name has to be reported before start returns, unlike the lookup
  // failures above.
  const Report invalid = channel.log->reports().back();
  EXPECT_EQ(invalid, (Report{"erro", "canal da Kick inválido: no such/name (letras, números, _ ou -)"}));
  EXPECT_EQ(channel.kick.lookups(), 0);
  record_row({"Kick (channel)", "name with a blank and a slash", ReportLog::describe({invalid}),
              "nothing asked of the site"});
}

}  // namespace
}  // namespace vocarel::testing
