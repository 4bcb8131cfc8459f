// The main window at start-up, the queue poll with its dispatcher, and the close.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include "core/i18n.h"
#include "fakes.h"
#include "ui/overlay.h"

namespace vocarel::testing {
namespace {

TEST(Startup, WindowTitleSizeAndPlaceInsideTheWorkArea) {
  Harness h;
  auto app = h.build();
  QWidget* window = app->main_window();
  EXPECT_EQ(window->windowTitle().toStdString(), "Zephra42 Vocarel v1.04");
  EXPECT_EQ(window->minimumSize(), QSize(860, 600));
  // The default size where the work area has room for it, less where it has not.
  const QRect area = window->screen()->availableGeometry();
  EXPECT_EQ(window->width(), std::max(860, std::min(980, area.width() - 16)));
  EXPECT_EQ(window->height(), std::max(600, std::min(820, area.height() - 39)));
  EXPECT_GE(window->y(), area.y());
  EXPECT_GE(window->x(), area.x());
}

// A size and place left in the settings come back; one on a screen that is gone does not.
TEST(Startup, TheMainWindowOpensWhereItWasLeft) {
  Harness h;
  {
    auto app = h.build();
    QWidget* window = app->main_window();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    pump(50);
    window->setGeometry(8, 60, 860, 640);  // the offscreen screen is 800 wide: the minimum width at its edge
    pump(50);
  }
  ASSERT_NE(h.read_config().find("\"main_window_geometry\": \"860x640+8+60\""), std::string::npos)
      << h.read_config();
  {
    auto app = h.build();
    EXPECT_EQ(app->main_window()->geometry(), QRect(8, 60, 860, 640));
  }
  h.write_config(R"({"main_window_geometry": "860x640+-5000+60"})");
  auto app = h.build();
  const QRect area = app->main_window()->screen()->availableGeometry();
  EXPECT_TRUE(area.contains(app->main_window()->geometry().topLeft()));
}

TEST(Startup, NothingIsDispatchedBeforeTheFirstPoll) {
  Harness h;
  h.write_config(R"({"tiktok": {"enabled": true, "handle": "fulano"}})");
  auto app = h.build();
  // The autostart's reports (the empty YouTube card's stop) wait in the queue until the
  // event loop runs, and so does a worker's report that arrives meanwhile.
  EXPECT_EQ(h.tiktok_sources[0]->calls, std::vector<std::string>{"start:fulano"});
  EXPECT_EQ(h.youtube_source->calls, std::vector<std::string>{"stop"});
  EXPECT_TRUE(app->has_pending_reports());
  // This only queues the record. The label still reads "Parado" below because nothing has run the
  // event loop since build().
  h.report(StatusEvent{"tiktok", SourceStatus::connected, "fulano"});
  QLabel* tiktok_status = find<QLabel>(*app, "status_tiktok");
  EXPECT_EQ(tiktok_status->text().toStdString(), "Parado");
  ASSERT_TRUE(drained(*app));
  EXPECT_EQ(tiktok_status->text().toStdString(), "Conectado \u2014 fulano");
}

// Starts each test with an app whose start-up reports are already dispatched and whose speech
// record is empty, so a test sees only the effects of what it posts itself.
class Dispatch : public ::testing::Test {
 protected:
  // Must stay declared before app: members are destroyed in reverse order, and the component
  // factories given to the app keep a pointer to this harness.
  Harness h;
  std::unique_ptr<VocarelApp> app;

  void SetUp() override {
    app = h.build();
    ASSERT_TRUE(drained(*app));
    h.speech->spoken.clear();
  }
  void post_and_drain(const Event& e) {
    h.report(e);
    ASSERT_TRUE(drained(*app));
  }
  ChatOverlay& overlay() const { return overlay_of(*app); }
  std::string viewer_line() const { return overlay().viewer_label->text().toStdString(); }
  std::string top_line() const { return overlay().top_viewers_label->text().toStdString(); }
  // A click toggles the switch, and with no config it starts off, so one call turns the overlay on
  // and a second would turn it off again.
  void switch_overlay() const { find<QAbstractButton>(*app, "overlay_switch")->click(); }
  // What the "read the last comment" voice command answers: the remembered comment, if any.
  std::string last_comment_read_aloud() {
    // The answer is taken from the end of the spoken list, so comments spoken earlier in the test
    // do not get in the way.
    post_and_drain(VoiceCommandEvent{"read_last_comment", "leia o ultimo comentario"});
    return h.speech->spoken.empty() ? std::string() : h.speech->spoken.back().second;
  }
};

TEST_F(Dispatch, EveryRecordKindInOnePoll) {
  switch_overlay();
  // A dropped live armed before the batch: the batch's reconnection must disarm it.
  post_and_drain(StatusEvent{"tiktok", SourceStatus::connected, "antes"});
  post_and_drain(StatusEvent{"tiktok", SourceStatus::waiting, ""});
  // Nothing runs the event loop between these six reports, so they wait in the queue together.
  // Draining after each one would test them singly and lose the point of the batch.
  h.report(StatusEvent{"tiktok", SourceStatus::connected, "fulano"});
  h.report(ViewerCountEvent{"tiktok", 1234});
  h.report(TopViewersEvent{"tiktok", {"ana", "bia"}});
  h.report(MessageEvent{"tiktok", RecordKind::comment, "Ana", "oi"});
  h.report(VoiceStatusEvent{VoiceStatus::listening, ""});
  h.report(VoiceCommandEvent{"greet", "oi francisca"});
  ASSERT_TRUE(drained(*app));

  EXPECT_EQ(find<QLabel>(*app, "status_tiktok")->text().toStdString(), "Conectado \u2014 fulano");
  // The count 1234 is shown with a dot between the thousands.
  EXPECT_EQ(viewer_line(), "[TikTok] 1.234");
  // U+2068 and U+2069 are the Unicode isolate marks around a name, which keep a right-to-left name
  // from reordering the text next to it.
  EXPECT_EQ(top_line(), "Top: TikTok 1: \u2068ana\u2069, TikTok 1: \u2068bia\u2069");
  EXPECT_NE(find<QPlainTextEdit>(*app, "log_box")
                ->toPlainText()
                .indexOf("(tiktok/comentario) \u2068Ana\u2069: \u2068oi\u2069"),
            -1);
  EXPECT_FALSE(find<QLabel>(*app, "voice_cmd_status")->text().isEmpty());
  // The comment is spoken, and the greeting answered, both with the "tiktok" narrator.
  ASSERT_EQ(h.speech->spoken.size(), 2u);
  EXPECT_EQ(h.speech->spoken[0], std::make_pair(std::string("tiktok"), std::string("Ana disse: oi")));
  EXPECT_EQ(h.speech->spoken[1], std::make_pair(std::string("tiktok"), std::string("Oi, estou na escuta.")));
  // The live came back: the armed check stays quiet.
  pump(h.timings.live_dropped_ms * 2);
  // The wait was 400 ms, twice the harness's live-dropped delay of 200 ms, so a check left armed
  // by the earlier "waiting" status would have had time to fire.
  EXPECT_EQ(h.speech->spoken.size(), 2u);
  EXPECT_TRUE(h.tones->played.empty());
  // The comment is the one remembered.
  EXPECT_EQ(last_comment_read_aloud(), "Ana disse: oi");
}

TEST_F(Dispatch, StatusClearsCountsAndTopViewersExceptWhenConnected) {
  post_and_drain(StatusEvent{"tiktok", SourceStatus::connected, "x"});
  post_and_drain(ViewerCountEvent{"tiktok", 10});
  post_and_drain(ViewerCountEvent{"youtube", 20});
  post_and_drain(TopViewersEvent{"tiktok", {"ana"}});

  // A repeated "connected" must leave both platforms' counts and the names as they were.
  post_and_drain(StatusEvent{"tiktok", SourceStatus::connected, "x"});
  EXPECT_EQ(viewer_line(), "[TikTok] 10  [YouTube] 20");
  EXPECT_EQ(top_line(), "Top: TikTok 1: \u2068ana\u2069");

  // Only the platform that reports loses its figures: TikTok's 10 goes and YouTube's 20 stays.
  post_and_drain(StatusEvent{"tiktok", SourceStatus::waiting, "x"});
  EXPECT_EQ(viewer_line(), "[YouTube] 20");
  EXPECT_EQ(top_line(), "");

  post_and_drain(StatusEvent{"youtube", SourceStatus::stopped, ""});
  EXPECT_EQ(viewer_line(), "");
}

TEST_F(Dispatch, GiftsAndSharesNeverReachTheOverlay) {
  // Without the overlay switched on, the missing "Ana" below would prove nothing.
  switch_overlay();
  post_and_drain(MessageEvent{"tiktok", RecordKind::gift, "Ana", "enviou Rose"});
  post_and_drain(MessageEvent{"tiktok", RecordKind::share, "Ana", "compartilhou a live"});
  EXPECT_EQ(overlay().text->toPlainText().indexOf("Ana"), -1);
  // A follow does get through, which shows that the overlay was taking messages while the gift and
  // the share were kept out.
  post_and_drain(MessageEvent{"tiktok2", RecordKind::follow, "Bia", "comecou a seguir"});
  EXPECT_NE(overlay().text->toPlainText().indexOf("Bia"), -1);
  // Only comments are remembered for the voice command.
  EXPECT_EQ(last_comment_read_aloud(), t("voice_no_comment_yet"));
}

TEST_F(Dispatch, OverlaySwitchOffKeepsMessagesOut) {
  ASSERT_FALSE(find<QAbstractButton>(*app, "overlay_switch")->isChecked());
  post_and_drain(MessageEvent{"youtube", RecordKind::comment, "Caio", "ola"});
  EXPECT_EQ(overlay().text->toPlainText().indexOf("Caio"), -1);
  // The log has the line, so the comment was dispatched and only the overlay left it out.
  EXPECT_NE(find<QPlainTextEdit>(*app, "log_box")
                ->toPlainText()
                .indexOf("(youtube/comentario) \u2068Caio\u2069: \u2068ola\u2069"),
            -1);
}

TEST(Close, StopsEverythingAndEndsTheLoop) {
  Harness h;
  auto app = h.build();
  QWidget* window = app->main_window();
  // A QPointer turns null by itself when the widget is destroyed, so the test can watch for that
  // without touching a dangling pointer.
  QPointer<QWidget> guard = window;
  window->show();
  window->close();
  // The stops are checked before the event loop runs again, so close() itself must have made them.
  EXPECT_EQ(h.tiktok_sources[0]->calls.back(), "stop");
  EXPECT_EQ(h.tiktok_sources[1]->calls.back(), "stop");
  EXPECT_EQ(h.youtube_source->calls.back(), "stop");
  EXPECT_EQ(h.listener->calls.back(), "stop");
  ASSERT_TRUE(wait_until([&] { return guard.isNull(); }));
  // The stops' "parado" records are never dispatched.
  EXPECT_TRUE(app->has_pending_reports());
  // The app object outlives its window, and from then on main_window() answers null.
  EXPECT_EQ(app->main_window(), nullptr);
}

}  // namespace
}  // namespace vocarel::testing
