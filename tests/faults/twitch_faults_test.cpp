// TwitchSource with the real IRC reader, meeting each fault before it joins a channel and
// after; what the streamer sees, and that the source joins by itself once the chat answers.
#include <gtest/gtest.h>

#include "core/twitch_source.h"
#include "platform/twitch_irc/twitch_irc_client.h"
#include "tests/faults/fault_gate.h"
#include "tests/faults/fault_matrix.h"
#include "tests/faults/report_log.h"
#include "tests/twitch/fake_twitch_irc.h"

namespace vocarel::testing {
namespace {

using namespace std::chrono_literals;

// Runs a TwitchSource against a fake chat server, directly or through a FaultGate that injects one
// fault, and judges it by the status reports it makes. TwitchChannel holds the server, the report
// log and the comment counter, and source() builds a source whose callbacks feed the last two. A
// test starts the source, waits on the log for a status word, changes the gate or the server, and
// waits again. What was seen goes to the fault matrix through record_row.
struct TwitchChannel {
  FakeTwitchIrc server;
  std::shared_ptr<ReportLog> log = std::make_shared<ReportLog>();
  // Atomic because the test polls it while the source's callback may be counting on another
  // thread.
  std::shared_ptr<std::atomic<int>> comments = std::make_shared<std::atomic<int>>(0);

  // The silence is used twice, before the ping and again for the pong, so 150 ms means about 300
  // ms until a mute server is given up. The 60 s default keeps that path out of the other tests.
  std::unique_ptr<TwitchSource> source(const std::string& url, std::chrono::milliseconds silence = 60s) {
    SourceCallbacks callbacks;
    // The callbacks capture copies of the shared pointers and not this, so the log and the counter
    // live as long as any callback that writes to them.
    callbacks.on_status = [log = log](SourceStatus status, const std::string& detail) {
      log->add(std::string(status_word(status)), detail);
    };
    callbacks.on_message = [comments = comments](RecordKind, const std::string&, const std::string&) {
      ++*comments;
    };
    TwitchIrcOptions options;
    options.url = url;
    options.timings.connect_timeout = 500ms;  // a TLS handshake in a sanitizer build fits
    options.timings.join_wait = 500ms;
    options.timings.silence_before_ping = silence;
    options.timings.pong_wait = silence;
    TwitchTimings timings;
    timings.retry_first_wait = 30ms;
    timings.retry_max_wait = 60ms;
    timings.after_close_wait = 20ms;
    return std::make_unique<TwitchSource>(callbacks, make_twitch_irc_factory(options), timings);
  }
};

TEST(TwitchFaults, FaultsBeforeTheJoinAreErrorsUntilTheChatAnswers) {
  struct Case {
    Fault fault;
    std::string detail;  // how each failed attempt's report begins
  };
  const std::vector<Case> cases = {
      {Fault::refused, "conexão recusada"},
      {Fault::stall, "chat da Twitch inalcançável (timed out)"},
      {Fault::http_503, "o chat da Twitch recusou a conexão (HTTP 503)"},
      {Fault::garbage, "chat da Twitch inalcançável ("},
      {Fault::cut, "o chat da Twitch fechou a conexão"},  // the upgrade went through, the JOIN's echo was cut
      {Fault::tls, "certificado não confiável"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fault_name(c.fault));
    TwitchChannel channel;
    FaultGate gate(channel.server.port(), c.fault);
    // Set before the source starts, so that the first attempt already meets the cut.
    if (c.fault == Fault::cut) gate.set_cut_after(40);
    auto source = channel.source(gate.url(c.fault == Fault::tls ? "wss" : "ws"));
    // The log is still empty here, so this is 1: the report at index 0, made by start ahead of
    // "aguardando", is skipped.
    const std::size_t started = channel.log->size() + 1;
    source->start("streamer_1");
    // A second error proves that the source tried again by itself after the first.
    ASSERT_TRUE(channel.log->wait_count("erro", 2));
    // A copy taken while the fault is still on, so the recovery below cannot leak into the
    // recorded row.
    const auto during = channel.log->since(started);
    EXPECT_EQ(during.front(), (Report{"aguardando", "#streamer_1"}));
    for (const Report& report : during) {
      if (report.status != "erro") continue;
      // Only the beginning is compared, because the announcement of the next attempt follows in
      // the same text.
      EXPECT_TRUE(report.detail.starts_with(c.detail)) << report.detail;
      EXPECT_NE(report.detail.find("proxima tentativa em"), std::string::npos) << report.detail;
    }
    std::string afterwards = "tries again every wait; never joins over an untrusted certificate";
    if (c.fault != Fault::tls) {
      gate.set_fault(Fault::none);
      ASSERT_TRUE(channel.log->wait_count("conectado", 1));
      afterwards = "joins by itself once the chat answers: conectado";
    }
    source->stop();
    record_row({"Twitch (before the JOIN)", fault_name(c.fault), ReportLog::describe(during), afterwards});
  }
}

// After the JOIN: a dropped connection, a server that stops talking, and RECONNECT each end in
// a new connection that joins again, with the comments after it read once.
TEST(TwitchFaults, AJoinedChatThatEndsIsJoinedAgain) {
  struct Case {
    std::string fault;
    std::string detail;
  };
  const std::vector<Case> cases = {
      {"dropped mid-chat", "o chat da Twitch fechou a conexão"},
      {"silent server", "o chat da Twitch ficou em silêncio"},
      {"RECONNECT", "a Twitch pediu para reconectar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    TwitchChannel channel;
    auto source = channel.source(channel.server.url(), c.fault == "silent server" ? 150ms : 60s);
    source->start("streamer_1");
    ASSERT_TRUE(channel.log->wait_count("conectado", 1));
    // Taken before the fault is caused: it is the index of the first report the fault produces,
    // which the wait below inspects.
    const std::size_t before = channel.log->size();
    if (c.fault == "dropped mid-chat") channel.server.drop_all();
    if (c.fault == "silent server") channel.server.set_silent(true);
    if (c.fault == "RECONNECT") channel.server.send_line(":tmi.twitch.tv RECONNECT");
    ASSERT_TRUE(channel.log->wait([&](const std::vector<Report>& reports) {
      return reports.size() > before && reports[before].status == "aguardando";
    }));
    EXPECT_TRUE(channel.log->since(before).front().detail.starts_with(c.detail))
        << channel.log->since(before).front().detail;
    // Without this the silent server could not answer the new JOIN.
    channel.server.set_silent(false);
    // The count runs from the start of the log: one join before the fault and one after it.
    ASSERT_TRUE(channel.log->wait_count("conectado", 2));
    channel.server.send_line("@display-name=Ana;room-id=9 :ana!ana@ana.tmi.twitch.tv PRIVMSG #channel :oi");
    // Waits up to 300 x 10 ms, 3 s, for the comment.
    for (int i = 0; i < 300 && *channel.comments < 1; ++i) std::this_thread::sleep_for(10ms);
    // Gives a duplicate time to arrive; otherwise a comment read twice could still count as 1.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(*channel.comments, 1);
    // Read before stop, so the row holds nothing that stopping reports.
    const auto after = channel.log->since(before);
    source->stop();
    record_row(
        {"Twitch (joined)", c.fault, ReportLog::describe(after), "joins again; the next comment read once"});
  }
}

TEST(TwitchFaults, AWrongChannelNameIsToldAndNeverJoined) {
  TwitchChannel channel;
  channel.server.set_missing_channel("nobody_here");
  auto source = channel.source(channel.server.url());
  source->start("no");
  // There is no wait here: the refusal of the name must be in the log by the time start returns.
  ASSERT_EQ(channel.log->reports().back().status, "erro");
  const Report invalid = channel.log->reports().back();
  EXPECT_EQ(channel.server.connections(), 0);
  source->start("nobody_here");
  // The log is shared by both starts, so the second "erro" is the missing channel's.
  ASSERT_TRUE(channel.log->wait_count("erro", 2));
  const Report missing = channel.log->reports().back();
  EXPECT_TRUE(missing.detail.starts_with("o canal #nobody_here não existe")) << missing.detail;
  source->stop();
  record_row({"Twitch (channel)", "name of 2 letters", ReportLog::describe({invalid}), "no connection made"});
  record_row(
      {"Twitch (channel)", "no such channel", ReportLog::describe({missing}), "asks again after 60 s"});
}

}  // namespace
}  // namespace vocarel::testing
