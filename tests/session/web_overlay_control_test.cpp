// When the browser overlay listens, without Qt: the switch and the port in Settings, the kept
// token and port, the busy port tried again while the switch is on, and the stop at close.
#include "core/web_overlay_control.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <deque>
#include <filesystem>
#include <fstream>

#include "core/i18n.h"

namespace vocarel {
namespace {

namespace fs = std::filesystem;

// The one token make_token hands out and the recorder expects. The call log shortens it to T, so a
// start with any other token shows that token in full and fails the comparison.
const std::string TOKEN = "0123456789abcdef0123456789abcdef";

class RecordingServer : public WebOverlayServer {
 public:
  // Logs the call before deciding how it ends, so failed starts are counted too. A queued failure
  // is used up first; once the queue is empty, the start succeeds and reports the port it was
  // given, or 43210 when asked for port 0.
  WebOverlayStart start(int port, const std::string& token) override {
    calls.push_back("start:" + std::to_string(port) + ":" + (token == TOKEN ? "T" : token));
    // A start also ends whatever ran before, so a failed restart leaves nothing running although
    // no "stop" was logged.
    running_now = false;
    if (!failures.empty()) {
      const WebOverlayStart failed = failures.front();
      failures.pop_front();
      return failed;
    }
    running_now = true;
    return {port == 0 ? 43210 : port, WebOverlayStartError::none, {}};
  }
  void stop() override {
    calls.push_back("stop");
    running_now = false;
  }
  bool running() const override { return running_now; }
  void publish_line(const WebOverlayLine& /*line*/) override {}
  void publish_viewer_line(const std::string& /*line*/) override {}
  void remove_lines(const ChatDeletion& /*deletion*/) override {}

  std::vector<std::string> calls;
  // One entry per start, taken from the front; two entries mean that the third start succeeds.
  std::deque<WebOverlayStart> failures;
  bool running_now = false;
};

const WebOverlayStart BUSY{0, WebOverlayStartError::port_in_use, "Address already in use"};

struct ControlFixture : ::testing::Test {
  // English is set because the tests compare problem_text() with English sentences. mkdtemp writes
  // the final name over the X's, so the pattern has to be a writable array and not a pointer to a
  // literal.
  ControlFixture() {
    set_language("en");
    char pattern[] = "/tmp/vocarel-web-overlay-XXXXXX";
    folder = mkdtemp(pattern);
  }
  ~ControlFixture() override {
    // Reset by hand, since members are destroyed only after this body has run: the control goes
    // before the settings it listens to, and both before their folder is removed.
    control.reset();
    settings.reset();
    fs::remove_all(folder);
    set_language("pt");
  }
  // The order matters: the file must exist before Settings reads it, and the control comes last
  // because a switch stored as on makes it start the server while it is being built.
  void open(const std::string& stored) {
    // The temporary stream closes at the end of this statement, so the whole text is on disk for
    // the next line.
    std::ofstream(folder / "config.json") << stored;
    settings = std::make_unique<Settings>(folder);
    WebOverlayControl::Parts parts;
    parts.server = &server;
    parts.make_token = [] { return TOKEN; };
    // Runs the write at once, so a test can read the result back right after set().
    parts.write = [](const std::function<void()>& write) { write(); };
    // No real timer: the delay is noted and the task waits until run_next_task() is called.
    parts.schedule = [this](std::chrono::milliseconds delay, std::function<void()> task) {
      delays.push_back(delay);
      tasks.push_back(std::move(task));
    };
    parts.started = [this] { ++started; };
    parts.retry_delay = std::chrono::milliseconds(3000);
    control = std::make_unique<WebOverlayControl>(*settings, std::move(parts));
  }
  // The timer's turn comes for the oldest task.
  void run_next_task() {
    ASSERT_FALSE(tasks.empty());
    // Taken out of the queue before it runs, because a retry that fails again queues another task;
    // afterwards the queue holds just the new one.
    auto task = std::move(tasks.front());
    tasks.pop_front();
    task();
  }
  // Reads the file anew on each call, so the checks see what was saved and not what Settings holds
  // in memory.
  nlohmann::json stored() const {
    std::ifstream file(folder / "config.json");
    return nlohmann::json::parse(file);
  }

  fs::path folder;
  RecordingServer server;
  std::unique_ptr<Settings> settings;
  std::unique_ptr<WebOverlayControl> control;
  std::vector<std::chrono::milliseconds> delays;
  std::deque<std::function<void()>> tasks;
  int started = 0;
};

// With no port stored the first start asks for 0. The port that the server reports, 43210, is
// saved, and the second start asks for that one, so the address already handed out stays valid.
TEST_F(ControlFixture, TheSwitchStartsAndStopsTheServerAndTheAddressIsKept) {
  open("{}");
  EXPECT_TRUE(server.calls.empty());
  settings->set(setting::WEB_OVERLAY_ENABLED, true);
  EXPECT_EQ(server.calls, std::vector<std::string>{"start:0:T"});
  EXPECT_EQ(stored()["web_overlay_token"], TOKEN);
  EXPECT_EQ(stored()["web_overlay_port"], 43210);
  EXPECT_TRUE(control->state().serving);
  EXPECT_EQ(control->state().url, "http://127.0.0.1:43210/overlay/" + TOKEN);
  EXPECT_EQ(started, 1);

  settings->set(setting::WEB_OVERLAY_ENABLED, false);
  EXPECT_EQ(server.calls.back(), "stop");  // which empties the pages
  EXPECT_FALSE(control->state().serving);
  settings->set(setting::WEB_OVERLAY_ENABLED, true);
  EXPECT_EQ(server.calls.back(), "start:43210:T");
  EXPECT_TRUE(tasks.empty());
}

// The two failures go to the start made during open() and to the first retry; the second retry
// gets through. The stored port stays 8123 throughout, rather than giving way to a free one.
TEST_F(ControlFixture, ABusyPortIsTriedAgainWhileTheSwitchIsOnWithoutMovingTheAddress) {
  server.failures = {BUSY, BUSY};
  open(R"({"web_overlay_enabled": true, "web_overlay_port": 8123, "web_overlay_token": ")" + TOKEN + R"("})");
  EXPECT_EQ(control->state().problem, WebOverlayControl::Problem::port_busy);
  EXPECT_TRUE(control->state().retrying);
  EXPECT_EQ(control->problem_text(), "Port 8123 is already in use by another program.");
  ASSERT_EQ(delays, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(3000)});

  run_next_task();  // still busy: again later
  EXPECT_EQ(server.calls, (std::vector<std::string>{"start:8123:T", "start:8123:T"}));
  ASSERT_EQ(tasks.size(), 1u);
  run_next_task();  // free now
  EXPECT_TRUE(control->state().serving);
  EXPECT_FALSE(control->state().retrying);
  EXPECT_EQ(control->problem_text(), "");
  EXPECT_TRUE(tasks.empty());
  EXPECT_EQ(stored()["web_overlay_port"], 8123);
}

// The queued task outlives the change that made it pointless, so it must notice by itself, when it
// runs, that there is nothing left to do.
TEST_F(ControlFixture, ARetryDueAfterTheSwitchWentOffOrAnotherPortWasPickedDoesNothing) {
  server.failures = {BUSY};
  open(R"({"web_overlay_enabled": true, "web_overlay_port": 8123})");
  settings->set(setting::WEB_OVERLAY_ENABLED, false);
  run_next_task();
  EXPECT_EQ(server.calls, std::vector<std::string>{"start:8123:T"});  // nothing ran, nothing to stop

  server.failures = {BUSY};
  settings->set(setting::WEB_OVERLAY_ENABLED, true);
  settings->set(setting::WEB_OVERLAY_PORT, 8200);  // the streamer picks another port
  EXPECT_EQ(server.calls.back(), "start:8200:T");
  EXPECT_TRUE(control->state().serving);
  run_next_task();  // the busy 8123's retry
  EXPECT_EQ(server.calls.back(), "start:8200:T");
  // Three starts since the beginning: 8123 at opening, 8123 when switched on again, then 8200. The
  // outdated retry added none.
  EXPECT_EQ(server.calls.size(), 3u);
}

TEST_F(ControlFixture, AnotherPortRestartsAServerThatRunsAndOtherFailuresAreNotRetried) {
  open(R"({"web_overlay_enabled": true, "web_overlay_port": 8123})");
  settings->set(setting::WEB_OVERLAY_PORT, 8123);  // the same: nothing to do
  EXPECT_EQ(server.calls, std::vector<std::string>{"start:8123:T"});
  // Only port_in_use leads to a retry. Any other error ends the attempt, and its text is passed on
  // in problem_text().
  server.failures = {{0, WebOverlayStartError::other, "Permission denied"}};
  settings->set(setting::WEB_OVERLAY_PORT, 80);
  // The server's start stops the running one first.
  EXPECT_EQ(server.calls, (std::vector<std::string>{"start:8123:T", "start:80:T"}));
  EXPECT_EQ(control->problem_text(), "OBS overlay unavailable: Permission denied");
  EXPECT_FALSE(control->state().retrying);
  EXPECT_TRUE(tasks.empty());
}

// A retry is still queued when shut_down() comes. Neither that task nor a later change of the
// switch may reach the server, so the log keeps its single start.
TEST_F(ControlFixture, AtCloseTheServerStopsAndNothingIsTriedAgain) {
  server.failures = {BUSY};
  open(R"({"web_overlay_enabled": true, "web_overlay_port": 8123})");
  control->shut_down();
  run_next_task();
  settings->set(setting::WEB_OVERLAY_ENABLED, false);
  EXPECT_EQ(server.calls, std::vector<std::string>{"start:8123:T"});
}

TEST_F(ControlFixture, WithoutAServerOrATokenTheStateSaysWhy) {
  open("{}");
  // The fixture's control must go first: it would also react to the switch below and log a start
  // on the same server.
  control.reset();
  WebOverlayControl::Parts parts;
  parts.write = [](const std::function<void()>& write) { write(); };
  // A token that is not in the expected form counts as no token at all, and the server is never
  // asked to start.
  parts.make_token = [] { return std::string("not a token"); };
  parts.server = &server;
  WebOverlayControl no_token(*settings, parts);
  settings->set(setting::WEB_OVERLAY_ENABLED, true);
  EXPECT_EQ(no_token.problem_text(), "OBS overlay unavailable: no random source");
  EXPECT_TRUE(server.calls.empty());
  parts.server = nullptr;
  // The switch is already on by now, so this control meets the missing server while it is being
  // built. With no reason to quote, the message ends in a dash.
  WebOverlayControl no_server(*settings, parts);
  EXPECT_EQ(no_server.problem_text(), "OBS overlay unavailable: -");
}

}  // namespace
}  // namespace vocarel
