// TikTokSource on our real TikTok LIVE client, meeting each fault first while it looks the
// live up (live page, room check, sign server) and then on the webcast stream of a live it is
// connected to.
#include <gtest/gtest.h>

#include "core/i18n.h"
#include "core/tiktok_source.h"
#include "platform/tiktok_live/webcast_client.h"
#include "tests/faults/fault_gate.h"
#include "tests/faults/fault_matrix.h"
#include "tests/faults/report_log.h"
#include "tests/tiktok/fake_tiktok.h"

namespace vocarel::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* SIGN_KEY = "s3cret-sign-key";

// The request time-out stays well below the silence limit (as 10 s requests are below 90 s of
// silence in production): the watchdog also runs while the live is looked up, and must not cut
// a lookup that is still waiting for its time-out. It is long enough for a TLS handshake in the
// sanitizer builds, whose first request also reads the trusted roots.
constexpr auto HTTP_TIMEOUT = 800ms;

TikTokSourceTimings scaled_timings() {
  TikTokSourceTimings t;
  t.offline_wait = 40ms;
  t.not_found_wait = 40ms;
  t.error_wait = 40ms;
  t.ended_wait = 30ms;
  t.watchdog_interval = 300ms;
  t.zombie_timeout = std::chrono::duration<double>(1.8);
  t.stop_disconnect_limit = 1000ms;
  t.retry_first_wait = 30ms;
  t.retry_max_wait = 120ms;
  return t;
}

// Every address of the client on base_url (the fake runs live page, API and sign server on one
// port), with scaled time-outs.
TikTokLiveSettings settings_on(const std::string& base_url) {
  TikTokLiveSettings settings;
  settings.web_base_url = base_url;
  settings.api_base_url = base_url;
  settings.sign_server_url = base_url;
  settings.sign_api_key = SIGN_KEY;
  settings.http_timeout = HTTP_TIMEOUT;
  settings.heartbeat_interval = 40ms;
  settings.close_timeout = 300ms;
  return settings;
}

FakeAccount live_account(std::vector<FakeStep> script = {}) {
  FakeAccount account;
  account.unique_id = "ana";
  account.script = std::move(script);
  return account;
}

std::unique_ptr<TikTokSource> source_on(const std::string& base_url, const std::shared_ptr<ReportLog>& log,
                                        const std::shared_ptr<ReportLog>& comments = nullptr) {
  SourceCallbacks callbacks;
  callbacks.on_status = [log](SourceStatus status, const std::string& detail) {
    log->add(std::string(status_word(status)), detail);
  };
  if (comments)
    callbacks.on_message = [comments](RecordKind, const std::string& author, const std::string& text) {
      comments->add(author, text);
    };
  return std::make_unique<TikTokSource>(callbacks, make_webcast_client_factory(settings_on(base_url)),
                                        scaled_timings());
}

TEST(TikTokFaults, LookupFaultsAreReportedAsErrorsAndTheSourceKeepsTrying) {
  struct Case {
    Fault fault;
    std::string expected_detail;  // part of the text the status line shows
  };
  const std::vector<Case> cases = {
      {Fault::refused, "Sem conexao com o TikTok (conexao recusada)"},
      {Fault::stall, "Sem conexao com o TikTok (tempo esgotado)"},
      {Fault::http_403, "HTTP 403"},
      {Fault::http_429, "HTTP 429"},
      {Fault::http_503, "HTTP 503"},
      {Fault::garbage, "Sem conexao com o TikTok ("},
      {Fault::cut, "Sem conexao com o TikTok ("},
      {Fault::tls, "certificate verify failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fault_name(c.fault));
    FakeTikTok fake;
    fake.add_account(live_account({FakeStep::push({fake_chat("Bia", "oi")})}));
    FaultGate gate(fake.port(), c.fault);
    auto log = std::make_shared<ReportLog>();
    auto source = source_on(gate.url(c.fault == Fault::tls ? "https" : "http"), log);
    const std::size_t started = log->size() + 1;  // after the "parado" of start's own stop
    source->start("ana");

    ASSERT_TRUE(log->wait_count("erro", 2)) << ReportLog::describe(log->reports());
    const auto during = log->since(started);
    ASSERT_FALSE(during.empty());
    EXPECT_EQ(during.front(), (Report{"aguardando", "ana"}));
    for (std::size_t i = 1; i < during.size(); ++i) {
      EXPECT_EQ(during[i].status, "erro");
      EXPECT_FALSE(during[i].detail.empty()) << "the failure is named";
      EXPECT_NE(during[i].detail.find(c.expected_detail), std::string::npos) << during[i].detail;
      EXPECT_EQ(during[i].detail.find(SIGN_KEY), std::string::npos) << "the key never shows";
    }

    std::string afterwards;
    if (c.fault == Fault::tls) {
      const int seen = gate.connections();
      EXPECT_TRUE(gate.wait_connections(seen + 1));
      afterwards = "tries again after each wait; never connects to an untrusted host";
    } else {
      gate.set_fault(Fault::none);
      ASSERT_TRUE(log->wait_count("conectado", 1)) << ReportLog::describe(log->reports());
      EXPECT_EQ(log->reports().back().status, "conectado");
      EXPECT_EQ(log->reports().back().detail.rfind("ana (", 0), 0u) << "with the sign server in use";
      afterwards = "next attempt connects: conectado";
    }
    source->stop();
    EXPECT_EQ(log->reports().back().status, "parado");
    record_row({"TikTok (live lookup)", fault_name(c.fault), ReportLog::describe(during), afterwards});
  }
}

// The card shows the failure in the window's language, the network's words included.
TEST(TikTokFaults, ALookupFailureIsWordedInTheInterfaceLanguage) {
  struct Case {
    const char* language;
    std::string detail;
  };
  const std::vector<Case> cases = {
      {"en", "Could not reach TikTok (connection refused)"},
      {"de", "Keine Verbindung zu TikTok (Verbindung abgelehnt)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    FakeTikTok fake;
    fake.add_account(live_account({FakeStep::push({fake_chat("Bia", "oi")})}));
    FaultGate gate(fake.port(), Fault::refused);
    auto log = std::make_shared<ReportLog>();
    set_language(c.language);
    auto source = source_on(gate.url("http"), log);
    source->start("ana");
    const bool failed = log->wait_count("erro", 1);
    source->stop();
    set_language("pt");
    ASSERT_TRUE(failed) << ReportLog::describe(log->reports());
    bool seen = false;
    for (const Report& report : log->reports())
      if (report.status == "erro") seen = seen || report.detail.find(c.detail) != std::string::npos;
    EXPECT_TRUE(seen) << ReportLog::describe(log->reports());
  }
}

// Faults on the webcast stream once connected: a silent stream is cut by the watchdog, a cut
// one ends the connection, a garbage frame is skipped and the comment after it still arrives.
TEST(TikTokFaults, StreamFaultsWhileConnected) {
  struct Case {
    Fault fault;
    FakeStep step;
    bool reconnects;
  };
  const std::vector<Case> cases = {
      {Fault::stall, FakeStep::pause(4000ms), true},
      {Fault::cut, FakeStep::drop(), true},
      {Fault::garbage, FakeStep::garbage(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fault_name(c.fault));
    FakeTikTok fake;
    fake.add_account(
        live_account({c.step, FakeStep::push({fake_chat("Bia", "depois")}), FakeStep::pause(4000ms)}));
    auto log = std::make_shared<ReportLog>();
    auto comments = std::make_shared<ReportLog>();  // (author, text)
    auto source = source_on(fake.base_url(), log, comments);
    const std::size_t started = log->size() + 1;
    source->start("ana");
    ASSERT_TRUE(log->wait_count("conectado", 1));
    const Report connected{"conectado", "ana (servidor de assinatura 127.0.0.1:" +
                                            std::to_string(fake.port()) + ", 30/min, 600/h)"};

    std::string afterwards;
    if (c.reconnects) {
      ASSERT_TRUE(log->wait_count("conectado", 2)) << ReportLog::describe(log->reports());
      const auto seen = log->since(started);
      EXPECT_EQ(seen,
                (std::vector<Report>{{"aguardando", "ana"}, connected, {"aguardando", "ana"}, connected}));
      EXPECT_TRUE(fake.wait_for([&] { return fake.sockets_opened() >= 2; })) << "a new connection";
      afterwards = "reconnects by itself: conectado";
    } else {
      ASSERT_TRUE(comments->wait_count("Bia", 1));
      EXPECT_EQ(comments->reports(), std::vector<Report>{(Report{"Bia", "depois"})});
      EXPECT_EQ(log->since(started), (std::vector<Report>{{"aguardando", "ana"}, connected}))
          << "still the first connection";
      EXPECT_EQ(fake.sockets_opened(), 1);
      afterwards = "frame skipped; the next comment arrives on the same connection";
    }
    const std::string seen = ReportLog::describe(log->since(started));
    source->stop();
    record_row({"TikTok (connected stream)", fault_name(c.fault), seen, afterwards});
  }
}

}  // namespace
}  // namespace vocarel::testing
