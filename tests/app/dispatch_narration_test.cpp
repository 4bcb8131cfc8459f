// The window's side of the narration policy, both logs, the test row and the live-dropped
// alert; the rules themselves are tabled in tests/narration.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "core/i18n.h"
#include "fakes.h"
#include "ui/overlay.h"
#include "window_support.h"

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
    ASSERT_TRUE(drained(*app));
    h.speech->spoken.clear();
  }
  void TearDown() override { set_language("pt"); }

  void message(const std::string& platform, RecordKind kind, const std::string& author,
               const std::string& text) {
    h.report(MessageEvent{platform, kind, author, text});
    ASSERT_TRUE(drained(*app));
  }
  QPlainTextEdit* log_box() const { return find<QPlainTextEdit>(*app, "log_box"); }
  QLineEdit* test_entry() const { return find<QLineEdit>(*app, "test_entry"); }
  QComboBox* test_platform_menu() const { return find<QComboBox>(*app, "test_platform_menu"); }
  QPushButton* test_button() const { return find<QPushButton>(*app, "test_button"); }
  // The user unticking or ticking one of the four reading boxes.
  void click_box(const std::string& name) { find<QAbstractButton>(*app, name)->click(); }
  // What the "read the last comment" voice command answers: the remembered comment, if any.
  std::string last_comment_read_aloud() {
    h.report(VoiceCommandEvent{"read_last_comment", "leia o ultimo comentario"});
    EXPECT_TRUE(drained(*app));
    return h.speech->spoken.empty() ? std::string() : h.speech->spoken.back().second;
  }
  std::string last_log_line() const {
    QStringList lines = log_box()->toPlainText().split('\n', Qt::SkipEmptyParts);
    return lines.isEmpty() ? std::string() : lines.last().toStdString();
  }
  void status(const std::string& platform, SourceStatus word) {
    h.report(StatusEvent{platform, word, ""});
    ASSERT_TRUE(drained(*app));
  }
};

TEST_F(Narration, CommentLogLineSpeechAndDebugLine) {
  message("tiktok", RecordKind::comment, "Ana", "vc e demais kkkk");
  EXPECT_TRUE(QRegularExpression(R"(^\[\d\d:\d\d:\d\d\] \(tiktok/comentario\) Ana: vc e demais kkkk$)")
                  .match(QString::fromStdString(last_log_line()))
                  .hasMatch())
      << last_log_line();
  ASSERT_EQ(h.speech->spoken, (std::vector<Spoken>{{"tiktok", "Ana disse: voce e demais hahaha"}}));
  EXPECT_TRUE(
      QRegularExpression(
          R"(^\[\d\d:\d\d:\d\d\] lang=pt platform=tiktok kind=comment phrase='Ana disse: voce e demais hahaha'\n$)")
          .match(QString::fromStdString(h.read_debug_log()))
          .hasMatch())
      << h.read_debug_log();
}

TEST_F(Narration, TogglesDecideWhatIsSpoken) {
  click_box("chk_announce_name");
  message("tiktok", RecordKind::comment, "Ana", "vc e demais kkkk");
  EXPECT_EQ(h.speech->spoken.back(), Spoken("tiktok", "voce e demais hahaha"));

  click_box("chk_comments");
  const auto before = h.read_debug_log();
  message("tiktok", RecordKind::comment, "Ana", "de novo");
  EXPECT_EQ(h.speech->spoken.size(), 1u);
  EXPECT_EQ(h.read_debug_log(), before);
  EXPECT_NE(last_log_line().find("Ana: de novo"), std::string::npos);

  click_box("chk_follows");
  message("tiktok", RecordKind::share, "Bia", "compartilhou a live");
  message("tiktok", RecordKind::follow, "Bia", "comecou a seguir");
  click_box("chk_gifts");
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
            (std::vector<Spoken>{
                {"tiktok", "Ana enviou 5x Rose"},
                {"tiktok", "Bia just subscribed, thank you so much! Go ahead and drop a like too!"},
                {"youtube", "Caio said: hi"},
                {"tiktok", "Dani shared your live!"}}));
}

TEST_F(Narration, TemplateSyntaxInChatIsNotInterpreted) {
  message("youtube", RecordKind::comment, "{text}", "{author} {platform}");
  EXPECT_EQ(h.speech->spoken.back(), Spoken("youtube", "{text} disse: {author} {platform}"));
}

TEST_F(Narration, TestRowTakesTheSameRoadButIsNotRemembered) {
  find<QAbstractButton>(*app, "overlay_switch")->click();
  choose(test_platform_menu(), 1);  // YouTube
  QTest::keyClicks(test_entry(), "  oi  ");
  QTest::keyClick(test_entry(), Qt::Key_Return);
  EXPECT_NE(last_log_line().find("(youtube/comentario) Teste: oi"), std::string::npos);
  EXPECT_EQ(h.speech->spoken.back(), Spoken("youtube", "Teste disse: oi"));
  EXPECT_TRUE(test_entry()->text().isEmpty());
  EXPECT_NE(overlay_of(*app).text->toPlainText().indexOf("Teste"), -1);

  choose(test_platform_menu(), 0);
  QTest::keyClicks(test_entry(), "   ");
  QTest::mouseClick(test_button(), Qt::LeftButton);
  EXPECT_EQ(h.speech->spoken.size(), 1u);
  EXPECT_EQ(test_entry()->text().toStdString(), "   ");
  test_entry()->clear();
  QTest::keyClicks(test_entry(), "ola");
  QTest::mouseClick(test_button(), Qt::LeftButton);
  EXPECT_EQ(h.speech->spoken.back(), Spoken("tiktok", "Teste disse: ola"));
  // Neither was remembered as the last comment.
  EXPECT_EQ(last_comment_read_aloud(), t("voice_no_comment_yet"));
}

TEST_F(Narration, ActivityLogIsReadOnlyForTheUser) {
  message("tiktok", RecordKind::comment, "Ana", "oi");
  const QString before = log_box()->toPlainText();
  log_box()->setFocus();
  QTest::keyClicks(log_box(), "typed");
  EXPECT_EQ(log_box()->toPlainText(), before);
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
  EXPECT_EQ(h.speech->spoken,
            (std::vector<Spoken>{{"tiktok", "Atencao! A live do TikTok 1 caiu ou terminou!"}}));
}

TEST_F(Narration, LiveDroppedQuietWhenTheLiveComesBackOrIsStopped) {
  status("tiktok", SourceStatus::connected);
  status("tiktok", SourceStatus::error);
  status("tiktok", SourceStatus::connected);  // came back in time
  status("youtube", SourceStatus::connected);
  status("youtube", SourceStatus::waiting);
  status("youtube", SourceStatus::stopped);  // stopped on purpose
  status("tiktok2", SourceStatus::waiting);  // was never connected
  pump(h.timings.live_dropped_ms * 2);
  EXPECT_TRUE(h.speech->spoken.empty());
  EXPECT_TRUE(h.tones->played.empty());
}

TEST_F(Narration, LiveDroppedAnnouncedOnceThroughTheSourcesRetries) {
  status("youtube", SourceStatus::connected);
  status("youtube", SourceStatus::waiting);
  status("youtube", SourceStatus::error);
  status("youtube", SourceStatus::waiting);
  pump(h.timings.live_dropped_ms * 2);
  status("youtube", SourceStatus::error);  // still retrying after the alert: no second one
  pump(h.timings.live_dropped_ms * 2);
  EXPECT_EQ(h.speech->spoken,
            (std::vector<Spoken>{{"youtube", "Atencao! A live do YouTube caiu ou terminou!"}}));
  EXPECT_EQ(h.tones->played.size(), 3u);
}

TEST_F(Narration, LiveDroppedCancelledBySwitchingOffOrANewHandle) {
  // The fake sources report nothing on start, so only the window's own cancel can keep
  // these quiet.
  for (const char* key : {"tiktok", "tiktok2"}) {
    find<QLineEdit>(*app, std::string("handle_") + key)
        ->setText(key == std::string("tiktok") ? "ana" : "bia");
  }
  find<QAbstractButton>(*app, "switch_tiktok2")->click();  // on, starts bia
  find<QPushButton>(*app, "apply_tiktok")->click();        // starts ana
  ASSERT_TRUE(drained(*app));
  status("tiktok", SourceStatus::connected);
  status("tiktok2", SourceStatus::connected);
  status("tiktok", SourceStatus::waiting);
  status("tiktok2", SourceStatus::error);
  find<QLineEdit>(*app, "handle_tiktok")->setText("caio");
  find<QPushButton>(*app, "apply_tiktok")->click();        // a new handle
  h.source("tiktok2").callbacks.on_status = nullptr;       // the stop's own report must not be what cancels
  find<QAbstractButton>(*app, "switch_tiktok2")->click();  // off
  pump(h.timings.live_dropped_ms * 2);
  EXPECT_TRUE(h.speech->spoken.empty());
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
