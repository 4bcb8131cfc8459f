// The live-dropped alert end to end: the window over the real TikTok source and client,
// against the fake TikTok on loopback, through a dropped live, its failing retries and
// the live coming back.
#include <gtest/gtest.h>

#include <QLabel>

#include "core/i18n.h"
#include "core/tiktok_source.h"
#include "fakes.h"
#include "platform/tiktok_live/tiktok_live_settings.h"
#include "platform/tiktok_live/webcast_client.h"
#include "tests/tiktok/fake_tiktok.h"

using namespace std::chrono_literals;

namespace vocarel::testing {
namespace {

TikTokLiveSettings settings_for(const FakeTikTok& fake) {
  TikTokLiveSettings settings;
  settings.web_base_url = fake.base_url();
  settings.api_base_url = fake.base_url();
  settings.sign_server_url = fake.base_url();
  settings.http_timeout = 5s;
  settings.heartbeat_interval = 40ms;
  settings.close_timeout = 500ms;
  // The test drops and resumes the live far more often than a streamer's would: a budget
  // that does not hold the reconnections back.
  settings.sign_servers = std::make_shared<SignServers>(
      std::vector<SignServers::Server>{{fake.base_url(), false, SignServerBudget{1000, 100000}}});
  return settings;
}

TikTokSourceTimings retry_timings() {
  TikTokSourceTimings t;
  t.offline_wait = 100ms;
  t.not_found_wait = 100ms;
  t.error_wait = 100ms;
  t.ended_wait = 50ms;
  // The back-off after failed attempts stays well inside the alert's delay.
  t.retry_first_wait = 100ms;
  t.retry_max_wait = 200ms;
  t.watchdog_interval = 25ms;
  t.zombie_timeout = std::chrono::duration<double>(30.0);  // the script's pauses are no silent socket
  return t;
}

// Every live of the account is cut a little after it starts.
FakeAccount dropping_account(const std::string& name) {
  FakeAccount account;
  account.unique_id = name;
  account.script = {FakeStep::pause(400ms), FakeStep::drop()};
  return account;
}

class LiveDropAlert : public ::testing::Test {
 protected:
  FakeTikTok fake;  // outlives the app and its sources
  Harness h;
  std::unique_ptr<VocarelApp> app;
  std::vector<std::string> seen;  // the first card's status texts, each change once

  void SetUp() override {
    set_language("pt");
    fake.add_account(dropping_account("ana"));
    h.timings.live_dropped_ms = 2500;  // well above a reconnection, even on a loaded machine
    h.write_config(R"({"tiktok": {"handle": "ana", "enabled": true}, "youtube": {"enabled": false}})");
    AppComponents components = h.components();
    components.make_tiktok = [settings = settings_for(fake)](SourceCallbacks callbacks) {
      return std::make_unique<TikTokSource>(std::move(callbacks), make_webcast_client_factory(settings),
                                            retry_timings());
    };
    app = std::make_unique<VocarelApp>(h.base_dir(), h.data_dir(), std::move(components));
  }

  // Runs the window until pred holds, noting every status text the first card shows.
  bool run_until(const std::function<bool()>& pred, int timeout_ms = 15000) {
    return wait_until(
        [&] {
          const std::string text = find<QLabel>(*app, "status_tiktok")->text().toStdString();
          if (seen.empty() || seen.back() != text) seen.push_back(text);
          return pred();
        },
        timeout_ms);
  }
  bool shows(const char* status_key) const { return !seen.empty() && seen.back().starts_with(t(status_key)); }
  bool saw(const char* status_key) const {
    return std::any_of(seen.begin(), seen.end(),
                       [&](const std::string& s) { return s.starts_with(t(status_key)); });
  }
};

TEST_F(LiveDropAlert, ADroppedLiveIsAnnouncedThroughItsRetriesAndNotAgainOnceItIsBack) {
  ASSERT_TRUE(run_until([&] { return shows("status_conectado"); })) << seen.back();
  // From now on every attempt is refused, so the source keeps reporting errors and waits.
  FakeTikTokOptions refusing;
  refusing.refuse_handshake = std::make_pair(std::string("403"), std::string("blocked"));
  fake.set_options(refusing);

  ASSERT_TRUE(run_until([&] { return !h.speech->spoken.empty(); }));
  EXPECT_EQ(h.speech->spoken, (std::vector<std::pair<std::string, std::string>>{
                                  {"tiktok", "Atencao! A live do TikTok 1 caiu ou terminou!"}}));
  EXPECT_EQ(h.tones->played, (std::vector<std::pair<int, int>>{{880, 180}, {660, 180}, {440, 260}}));
  // Through the retries the card says the live dropped, with each attempt's reason.
  EXPECT_TRUE(saw("status_dropped"));
  EXPECT_TRUE(shows("status_dropped")) << seen.back();
  const auto errors = std::count_if(seen.begin(), seen.end(), [](const std::string& s) {
    return s.starts_with(t("status_dropped")) && s.find("403") != std::string::npos;
  });
  EXPECT_GE(errors, 1) << "the retries were refused before the alert";

  // The live comes back; it keeps being cut and resumed within the alert's delay, which is
  // no drop worth announcing.
  fake.set_options({});
  seen.clear();
  ASSERT_TRUE(run_until([&] { return shows("status_conectado"); }));
  ASSERT_TRUE(run_until([&] { return saw("status_dropped") && shows("status_conectado"); }));
  pump(h.timings.live_dropped_ms * 2);
  EXPECT_EQ(h.speech->spoken.size(), 1u);
}

}  // namespace
}  // namespace vocarel::testing
