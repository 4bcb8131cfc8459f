// The main window at start-up, the queue poll with its dispatcher, and the close.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QWidget>

#include "fakes.h"
#include "ui/overlay.h"

namespace vocarel::testing {
namespace {

TEST(Startup, WindowTitleSizeAndCentring) {
  Harness h;
  auto app = h.build();
  EXPECT_EQ(app->root->windowTitle().toStdString(), "Zephra42 Vocarel v1.02");
  EXPECT_EQ(app->root->size(), QSize(980, 820));
  EXPECT_EQ(app->root->minimumSize(), QSize(860, 720));
  const auto screen = app->root->screen()->size();
  const auto [left, top] = centred_origin(screen.width(), screen.height(), 980, 820);
  EXPECT_EQ(app->root->pos(), QPoint(left, top));
}

TEST(Startup, CentringTakesTheFloor) {
  EXPECT_EQ(centred_origin(1920, 1080, 980, 820), std::make_pair(470, 130));
  EXPECT_EQ(centred_origin(1366, 768, 980, 820), std::make_pair(193, -26));
  EXPECT_EQ(centred_origin(979, 819, 980, 820), std::make_pair(-1, -1));
}

TEST(Startup, NothingIsDispatchedBeforeTheFirstPoll) {
  Harness h;
  h.write_config(R"({"tiktok": {"enabled": true, "handle": "fulano"}})");
  auto app = h.build();
  // The autostart's reports wait in the queue until the event loop runs.
  EXPECT_EQ(h.tiktok_sources[0]->calls, std::vector<std::string>{"start:fulano"});
  EXPECT_FALSE(app->ui_queue.empty());
  EXPECT_EQ(app->_live_drops.epoch("youtube"), 0);
  ASSERT_TRUE(wait_until([&] { return app->ui_queue.empty(); }));
}

class Dispatch : public ::testing::Test {
 protected:
  Harness h;
  std::unique_ptr<VocarelApp> app;

  void SetUp() override {
    app = h.build();
    ASSERT_TRUE(wait_until([&] { return app->ui_queue.empty(); }));
    h.speech->spoken.clear();
  }
  void post_and_drain(Event e) {
    app->ui_queue.put(std::move(e));
    ASSERT_TRUE(wait_until([&] { return app->ui_queue.empty(); }));
  }
};

TEST_F(Dispatch, EveryRecordKindAndAnUnknownOneInOnePoll) {
  app->var_overlay_enabled.set(true);
  const long long epoch_before = app->_live_drops.epoch("tiktok");
  app->ui_queue.put(StatusEvent{"tiktok", SourceStatus::connected, "fulano"});
  app->ui_queue.put(ViewerCountEvent{"tiktok", 1234});
  app->ui_queue.put(UnknownEvent{"mystery"});
  app->ui_queue.put(TopViewersEvent{"tiktok", {"ana", "bia"}});
  app->ui_queue.put(MessageEvent{"tiktok", RecordKind::comment, "Ana", "oi"});
  app->ui_queue.put(VoiceStatusEvent{VoiceStatus::listening, ""});
  app->ui_queue.put(VoiceCommandEvent{"greet", "oi francisca"});
  ASSERT_TRUE(wait_until([&] { return app->ui_queue.empty(); }));

  EXPECT_EQ(app->_last_status["tiktok"], std::make_pair(SourceStatus::connected, std::string("fulano")));
  EXPECT_EQ(app->_live_drops.epoch("tiktok"), epoch_before + 1);
  EXPECT_EQ(app->_viewer_counts["tiktok"], 1234);
  EXPECT_EQ(app->_top_viewers["tiktok"], (std::vector<std::string>{"ana", "bia"}));
  EXPECT_NE(app->log_box->toPlainText().indexOf("(tiktok/comentario) Ana: oi"), -1);
  ASSERT_TRUE(app->_last_comment.has_value());
  EXPECT_EQ(app->_last_comment->author, "Ana");
  EXPECT_FALSE(app->voice_cmd_status->text().isEmpty());
  // The comment is spoken, and the greeting answered, both with the "tiktok" narrator.
  ASSERT_EQ(h.speech->spoken.size(), 2u);
  EXPECT_EQ(h.speech->spoken[0], std::make_pair(std::string("tiktok"), std::string("Ana disse: oi")));
  EXPECT_EQ(h.speech->spoken[1], std::make_pair(std::string("tiktok"), std::string("Oi, estou na escuta.")));
}

TEST_F(Dispatch, StatusClearsCountsAndTopViewersExceptWhenConnected) {
  post_and_drain(StatusEvent{"tiktok", SourceStatus::connected, "x"});
  post_and_drain(ViewerCountEvent{"tiktok", 10});
  post_and_drain(ViewerCountEvent{"youtube", 20});
  post_and_drain(TopViewersEvent{"tiktok", {"ana"}});

  post_and_drain(StatusEvent{"tiktok", SourceStatus::connected, "x"});
  EXPECT_EQ(app->_viewer_counts["tiktok"], 10);
  EXPECT_EQ(app->_top_viewers["tiktok"].size(), 1u);

  post_and_drain(StatusEvent{"tiktok", SourceStatus::waiting, "x"});
  EXPECT_FALSE(app->_viewer_counts["tiktok"].has_value());
  EXPECT_TRUE(app->_top_viewers["tiktok"].empty());

  post_and_drain(StatusEvent{"youtube", SourceStatus::stopped, ""});
  EXPECT_FALSE(app->_viewer_counts["youtube"].has_value());
}

TEST_F(Dispatch, GiftsAndSharesNeverReachTheOverlay) {
  app->var_overlay_enabled.set(true);
  post_and_drain(MessageEvent{"tiktok", RecordKind::gift, "Ana", "enviou Rose"});
  post_and_drain(MessageEvent{"tiktok", RecordKind::share, "Ana", "compartilhou a live"});
  EXPECT_EQ(app->overlay->text->toPlainText().indexOf("Ana"), -1);
  post_and_drain(MessageEvent{"tiktok2", RecordKind::follow, "Bia", "comecou a seguir"});
  EXPECT_NE(app->overlay->text->toPlainText().indexOf("Bia"), -1);
  // Only comments are remembered for the voice command.
  EXPECT_FALSE(app->_last_comment.has_value());
}

TEST_F(Dispatch, OverlaySwitchOffKeepsMessagesOut) {
  app->var_overlay_enabled.set(false);
  post_and_drain(MessageEvent{"youtube", RecordKind::comment, "Caio", "ola"});
  EXPECT_EQ(app->overlay->text->toPlainText().indexOf("Caio"), -1);
  EXPECT_NE(app->log_box->toPlainText().indexOf("(youtube/comentario) Caio: ola"), -1);
}

TEST(Close, StopsEverythingAndEndsTheLoop) {
  Harness h;
  auto app = h.build();
  QWidget* window = app->root;
  QPointer<QWidget> guard = window;
  window->show();
  window->close();
  EXPECT_EQ(h.tiktok_sources[0]->calls.back(), "stop");
  EXPECT_EQ(h.tiktok_sources[1]->calls.back(), "stop");
  EXPECT_EQ(h.youtube_source->calls.back(), "stop");
  EXPECT_EQ(h.listener->calls.back(), "stop");
  ASSERT_TRUE(wait_until([&] { return guard.isNull(); }));
  // The stops' "parado" records are never dispatched.
  EXPECT_FALSE(app->ui_queue.empty());
}

}  // namespace
}  // namespace vocarel::testing
