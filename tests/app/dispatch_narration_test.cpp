// The window's side of the narration policy, both logs, the test row and the live-dropped
// alert; the rules themselves are tabled in tests/narration.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "core/i18n.h"
#include "fakes.h"
#include "ui/overlay.h"

namespace vocarel::testing {
namespace {

using Spoken = std::pair<std::string, std::string>;

class Narration : public ::testing::Test {
 protected:
  Harness h;
  std::unique_ptr<VocarelApp> app;

  void SetUp() override {
    set_language("pt");
    app = h.build();
    ASSERT_TRUE(wait_until([&] { return app->ui_queue.empty(); }));
    h.speech->spoken.clear();
  }
  void TearDown() override { set_language("pt"); }

  void message(const std::string& platform, RecordKind kind, const std::string& author,
               const std::string& text) {
    app->ui_queue.put(MessageEvent{platform, kind, author, text});
    ASSERT_TRUE(wait_until([&] { return app->ui_queue.empty(); }));
  }
  std::string last_log_line() const {
    QStringList lines = app->log_box->toPlainText().split('\n', Qt::SkipEmptyParts);
    return lines.isEmpty() ? std::string() : lines.last().toStdString();
  }
  void status(const std::string& platform, SourceStatus status) {
    app->ui_queue.put(StatusEvent{platform, status, ""});
    ASSERT_TRUE(wait_until([&] { return app->ui_queue.empty(); }));
  }
};

TEST_F(Narration, CommentLogLineSpeechAndDebugLine) {
  message("tiktok", RecordKind::comment, "Ana", "vc e demais kkkk");
  EXPECT_TRUE(QRegularExpression(R"(^\[\d\d:\d\d:\d\d\] \(tiktok/comentario\) Ana: vc e demais kkkk$)")
                  .match(QString::fromStdString(last_log_line()))
                  .hasMatch())
      << last_log_line();
  ASSERT_EQ(h.speech->spoken, (std::vector<Spoken>{{"tiktok", "Ana disse: voce e demais hahaha"}}));
  EXPECT_TRUE(QRegularExpression(
                  R"(^\[\d\d:\d\d:\d\d\] lang=pt platform=tiktok kind=comment phrase='Ana disse: voce e demais hahaha'\n$)")
                  .match(QString::fromStdString(h.read_debug_log()))
                  .hasMatch())
      << h.read_debug_log();
}

TEST_F(Narration, TogglesDecideWhatIsSpoken) {
  app->var_announce_name.set(false);
  message("tiktok", RecordKind::comment, "Ana", "vc e demais kkkk");
  EXPECT_EQ(h.speech->spoken.back(), Spoken("tiktok", "voce e demais hahaha"));

  app->var_comments.set(false);
  const auto before = h.read_debug_log();
  message("tiktok", RecordKind::comment, "Ana", "de novo");
  EXPECT_EQ(h.speech->spoken.size(), 1u);
  EXPECT_EQ(h.read_debug_log(), before);
  EXPECT_NE(last_log_line().find("Ana: de novo"), std::string::npos);

  app->var_follows.set(false);
  message("tiktok", RecordKind::share, "Bia", "compartilhou a live");
  message("tiktok", RecordKind::follow, "Bia", "comecou a seguir");
  app->var_gifts.set(false);
  message("tiktok", RecordKind::gift, "Bia", "enviou Rose");
  EXPECT_EQ(h.speech->spoken.size(), 1u);
}

TEST_F(Narration, PhrasesPerKindLanguageAndNarrator) {
  set_language("en");
  message("tiktok", RecordKind::gift, "Ana", "enviou 5x Rose");
  EXPECT_NE(last_log_line().find("(tiktok/gift) Ana: enviou 5x Rose"), std::string::npos);
  message("tiktok2", RecordKind::follow, "Bia", "comecou a seguir");
  EXPECT_NE(last_log_line().find("(tiktok2/follow) Bia: comecou a seguir"), std::string::npos);
  message("youtube", RecordKind::comment, "Caio", "hi");
  message("tiktok2", RecordKind::share, "Dani", "compartilhou a live");
  EXPECT_EQ(h.speech->spoken,
            (std::vector<Spoken>{{"tiktok", "Ana enviou 5x Rose"},
                                 {"tiktok", "Bia just subscribed, thank you so much! Go ahead and drop a like too!"},
                                 {"youtube", "Caio said: hi"},
                                 {"tiktok", "Dani shared your live!"}}));
}

TEST_F(Narration, TemplateSyntaxInChatIsNotInterpreted) {
  message("youtube", RecordKind::comment, "{text}", "{author} {platform}");
  EXPECT_EQ(h.speech->spoken.back(), Spoken("youtube", "{text} disse: {author} {platform}"));
}

TEST_F(Narration, TestRowTakesTheSameRoadButIsNotRemembered) {
  app->var_overlay_enabled.set(true);
  app->test_platform_menu->setCurrentIndex(1);  // YouTube
  app->test_entry->setText("  oi  ");
  QTest::keyClick(app->test_entry, Qt::Key_Return);
  EXPECT_NE(last_log_line().find("(youtube/comentario) Teste: oi"), std::string::npos);
  EXPECT_EQ(h.speech->spoken.back(), Spoken("youtube", "Teste disse: oi"));
  EXPECT_TRUE(app->test_entry->text().isEmpty());
  EXPECT_FALSE(app->_last_comment.has_value());
  EXPECT_NE(app->overlay->text->toPlainText().indexOf("Teste"), -1);

  app->test_platform_menu->setCurrentIndex(0);
  app->test_entry->setText("   ");
  QTest::mouseClick(app->test_button, Qt::LeftButton);
  EXPECT_EQ(h.speech->spoken.size(), 1u);
  EXPECT_EQ(app->test_entry->text().toStdString(), "   ");
  app->test_entry->setText("ola");
  QTest::mouseClick(app->test_button, Qt::LeftButton);
  EXPECT_EQ(h.speech->spoken.back(), Spoken("tiktok", "Teste disse: ola"));
}

TEST_F(Narration, ActivityLogIsReadOnlyForTheUser) {
  message("tiktok", RecordKind::comment, "Ana", "oi");
  const QString before = app->log_box->toPlainText();
  app->log_box->setFocus();
  QTest::keyClicks(app->log_box, "typed");
  EXPECT_EQ(app->log_box->toPlainText(), before);
}

TEST_F(Narration, UnwritableTempFolderIsSilentAndSpeechGoesOn) {
  std::filesystem::remove_all(h.tmp_dir());
  std::filesystem::create_directories(h.tmp_dir() / "vocarel_tts_debug.log");  // a folder where the file goes
  message("tiktok", RecordKind::comment, "Ana", "oi");
  EXPECT_EQ(h.speech->spoken.back(), Spoken("tiktok", "Ana disse: oi"));
}

TEST_F(Narration, LiveDroppedAlertOnlyWhenNothingFollows) {
  status("tiktok", SourceStatus::connected);
  status("tiktok", SourceStatus::waiting);
  ASSERT_TRUE(wait_until([&] { return !h.speech->spoken.empty(); }, 3000));
  EXPECT_EQ(h.tones->played, (std::vector<std::pair<int, int>>{{880, 180}, {660, 180}, {440, 260}}));
  EXPECT_EQ(h.speech->spoken, (std::vector<Spoken>{{"tiktok", "Atencao! A live do TikTok 1 caiu ou terminou!"}}));
}

TEST_F(Narration, LiveDroppedLapsesOnAnyLaterStatus) {
  status("tiktok", SourceStatus::connected);
  status("tiktok", SourceStatus::error);
  status("tiktok", SourceStatus::connected);  // came back in time
  status("youtube", SourceStatus::connected);
  status("youtube", SourceStatus::waiting);
  status("youtube", SourceStatus::waiting);  // re-reported: lapses the first check, arms none
  status("tiktok2", SourceStatus::waiting);  // was never connected
  pump(h.timings.live_dropped_ms * 2);
  EXPECT_TRUE(h.speech->spoken.empty());
  EXPECT_TRUE(h.tones->played.empty());
}

TEST_F(Narration, LiveDroppedNamesAndNarrators) {
  set_language("en");
  status("tiktok2", SourceStatus::connected);
  status("tiktok2", SourceStatus::error);
  status("youtube", SourceStatus::connected);
  status("youtube", SourceStatus::waiting);
  ASSERT_TRUE(wait_until([&] { return h.speech->spoken.size() == 2; }, 3000));
  EXPECT_EQ(h.speech->spoken[0], Spoken("tiktok", "Warning! The TikTok 2 live just dropped or ended!"));
  EXPECT_EQ(h.speech->spoken[1], Spoken("youtube", "Warning! The YouTube live just dropped or ended!"));
}

TEST_F(Narration, FailingToneSkipsTheRestButStillSpeaks) {
  h.tones->fail_at = 1;
  status("youtube", SourceStatus::connected);
  status("youtube", SourceStatus::error);
  ASSERT_TRUE(wait_until([&] { return !h.speech->spoken.empty(); }, 3000));
  EXPECT_EQ(h.tones->played, (std::vector<std::pair<int, int>>{{880, 180}}));
}

}  // namespace
}  // namespace vocarel::testing
