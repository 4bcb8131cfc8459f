// The window's side of the narration policy, both logs, the test row and the live-dropped
// alert; the rules themselves are tabled in tests/narration.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <fstream>
#include <iterator>
#include <thread>

#include "core/activity_file.h"
#include "core/i18n.h"
#include "fakes.h"
#include "ui/overlay.h"
#include "window_support.h"

namespace vocarel::testing {
namespace {

// Binary mode keeps line endings as they are on disk. A file that cannot be opened reads as an
// empty string.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using Spoken = std::pair<std::string, std::string>;

// A window on fake sources, speech and tones, started in Portuguese and idle when a test begins.
// The helpers report an event as a source would and return once the window has handled it, so a
// test can check the log, overlay and speech right after.
class Narration : public ::testing::Test {
 protected:
  Harness h;
  // Declared after the harness so that it is destroyed first: the window must not outlive the
  // fakes it works with.
  std::unique_ptr<VocarelApp> app;

  void SetUp() override {
    set_language("pt");
    app = h.build();
    ASSERT_TRUE(drained(*app));
    // Drops whatever was said while starting, so the tests can count phrases from zero.
    h.speech->spoken.clear();
  }
  // The language outlives a test, and the tests outside this fixture expect Portuguese phrases
  // without setting it.
  void TearDown() override { set_language("pt"); }

  void message(const std::string& platform, RecordKind kind, const std::string& author,
               const std::string& text) {
    h.report(MessageEvent{platform, kind, author, text});
    // A failed ASSERT in a helper only leaves the helper; the test itself runs on with the failure
    // recorded.
    ASSERT_TRUE(drained(*app));
  }
  QPlainTextEdit* log_box() const { return find<QPlainTextEdit>(*app, "log_box"); }
  QLineEdit* test_entry() const { return find<QLineEdit>(*app, "test_entry"); }
  QComboBox* test_platform_menu() const { return find<QComboBox>(*app, "test_platform_menu"); }
  QPushButton* test_button() const { return find<QPushButton>(*app, "test_button"); }
  // The user unticking or ticking one of the three reading boxes.
  void click_box(const std::string& name) { find<QAbstractButton>(*app, name)->click(); }
  // What the "read the last comment" voice command answers: the remembered comment, if any.
  std::string last_comment_read_aloud() {
    // The answer is itself spoken, so each call adds a phrase to the list. It has to be called
    // after a test's own checks of the count.
    h.report(VoiceCommandEvent{"read_last_comment", "leia o ultimo comentario"});
    EXPECT_TRUE(drained(*app));
    return h.speech->spoken.empty() ? std::string() : h.speech->spoken.back().second;
  }
  std::string last_log_line() const {
    // Empty parts are skipped because each entry ends in a line break, which would otherwise make
    // the last part empty.
    QStringList lines = log_box()->toPlainText().split('\n', Qt::SkipEmptyParts);
    return lines.isEmpty() ? std::string() : lines.last().toStdString();
  }
  void status(const std::string& platform, SourceStatus word) {
    h.report(StatusEvent{platform, word, ""});
    ASSERT_TRUE(drained(*app));
  }
};

// One comment seen in three places. The log box keeps the text as typed, with name and text each
// inside U+2068 and U+2069 so their direction cannot spill over, while speech and the debug log
// carry the phrase with "vc" and "kkkk" spelled out. The box shows the kind in the user's
// language, the debug log the fixed word "comment".
TEST_F(Narration, CommentLogLineSpeechAndDebugLine) {
  message("tiktok", RecordKind::comment, "Ana", "vc e demais kkkk");
  EXPECT_TRUE(
      QRegularExpression(
          R"(^\[\d\d:\d\d:\d\d\] \(tiktok/comentario\) \x{2068}Ana\x{2069}: \x{2068}vc e demais kkkk\x{2069}$)")
          .match(QString::fromStdString(last_log_line()))
          .hasMatch())
      << last_log_line();
  ASSERT_EQ(h.speech->spoken, (std::vector<Spoken>{{"tiktok", "Ana disse: voce e demais hahaha"}}));
  // The anchors span the whole file, so this also demands that the comment wrote exactly one debug
  // line.
  EXPECT_TRUE(
      QRegularExpression(
          R"(^\[\d\d:\d\d:\d\d\] lang=pt platform=tiktok kind=comment phrase='Ana disse: voce e demais hahaha'\n$)")
          .match(QString::fromStdString(h.read_debug_log()))
          .hasMatch())
      << h.read_debug_log();
}

TEST_F(Narration, TogglesDecideWhatIsSpoken) {
  // The text alone, chosen in the reading rules window: the name goes from the phrase.
  find<QPushButton>(*app, "rules_btn")->click();
  ASSERT_TRUE(drained(*app));
  QComboBox* form = find<QComboBox>(*app, "rules_spoken_format");
  form->setCurrentIndex(1);
  // Qt emits activated only for a choice made by the user, not for setCurrentIndex(), so the test
  // emits it itself.
  emit form->activated(1);
  ASSERT_TRUE(drained(*app));
  // The choice must reach the settings file, not just the open window.
  EXPECT_EQ(nlohmann::json::parse(h.read_config())["announce_name"], false);
  message("tiktok", RecordKind::comment, "Ana", "vc e demais kkkk");
  EXPECT_EQ(h.speech->spoken.back(), Spoken("tiktok", "voce e demais hahaha"));

  click_box("chk_comments");
  // The debug log belongs to what is spoken: a silenced comment must leave it unchanged, though
  // the log box still shows the comment.
  const auto before = h.read_debug_log();
  message("tiktok", RecordKind::comment, "Ana", "de novo");
  // The one phrase is the earlier "voce e demais hahaha"; "de novo" added none.
  EXPECT_EQ(h.speech->spoken.size(), 1u);
  EXPECT_EQ(h.read_debug_log(), before);
  EXPECT_NE(last_log_line().find("\u2068Ana\u2069: \u2068de novo\u2069"), std::string::npos);

  // This box rules shares as well as follows, so both messages below must stay silent.
  click_box("chk_follows");
  message("tiktok", RecordKind::share, "Bia", "compartilhou a live");
  message("tiktok", RecordKind::follow, "Bia", "comecou a seguir");
  click_box("chk_gifts");
  message("tiktok", RecordKind::gift, "Bia", "enviou Rose");
  EXPECT_EQ(h.speech->spoken.size(), 1u);
}

// The language set here changes the kind word in the log and the phrases. Follow and share phrases
// are whole sentences that leave out the source's text, while a gift is the name followed by that
// text, so it stays Portuguese. Both TikTok sources speak through the narrator "tiktok", but the
// log keeps them apart.
TEST_F(Narration, PhrasesPerKindLanguageAndNarrator) {
  set_language("en");
  message("tiktok", RecordKind::gift, "Ana", "enviou 5x Rose");
  EXPECT_NE(last_log_line().find("(tiktok/gift) \u2068Ana\u2069: \u2068enviou 5x Rose\u2069"),
            std::string::npos);
  message("tiktok2", RecordKind::follow, "Bia", "comecou a seguir");
  EXPECT_NE(last_log_line().find("(tiktok2/follow) \u2068Bia\u2069: \u2068comecou a seguir\u2069"),
            std::string::npos);
  message("youtube", RecordKind::comment, "Caio", "hi");
  message("tiktok2", RecordKind::share, "Dani", "compartilhou a live");
  EXPECT_EQ(h.speech->spoken,
            (std::vector<Spoken>{
                {"tiktok", "Ana enviou 5x Rose"},
                {"tiktok", "Bia just subscribed, thank you so much! Go ahead and drop a like too!"},
                {"youtube", "Caio said: hi"},
                {"tiktok", "Dani shared your live!"}}));
}

TEST_F(Narration, LongChatIsCutAtTheIntakeBeforeAnythingShowsSpeaksOrRemembersIt) {
  // Without the spoken length cut, so what is spoken is what the intake kept.
  app.reset();
  // Written while no window exists, so the next one finds it at start.
  h.write_config(R"({"max_spoken_chars": 0})");
  app = h.build();
  ASSERT_TRUE(drained(*app));
  find<QAbstractButton>(*app, "overlay_switch")->click();
  const std::string name = std::string(100, 'n');
  const std::string megabyte = std::string(1 << 20, 'x');
  message("tiktok", RecordKind::comment, name, megabyte);
  // The limits count the ellipsis: 63 letters and "…" make a name of 64 characters, 499 and "…" a
  // text of 500.
  const std::string kept_name = std::string(63, 'n') + "\u2026";
  const std::string kept_text = std::string(499, 'x') + "\u2026";
  const std::string shown = "\u2068" + kept_name + "\u2069: \u2068" + kept_text + "\u2069";
  // Skips the time and the "(tiktok/comentario)" part: the first ")" closes it, and two further on
  // the name begins.
  EXPECT_EQ(last_log_line().substr(last_log_line().find(')') + 2), shown);
  EXPECT_EQ(overlay_of(*app).text->toPlainText().toStdString(), "[TikTok 1] " + shown + "\n");
  // The list was not cleared after the second build, so a count of one also demands that this
  // start said nothing.
  ASSERT_EQ(h.speech->spoken.size(), 1u);
  EXPECT_EQ(h.speech->spoken.back(), Spoken("tiktok", kept_name + " disse: " + kept_text));
  // The remembered comment must be the cut one too, or a voice command could bring back the whole
  // megabyte.
  EXPECT_EQ(last_comment_read_aloud(), kept_name + " disse: " + kept_text);
  // A word longer than the box wraps anywhere instead of widening the line.
  app->main_window()->show();
  // Lets the shown window lay itself out; the scroll bar and line count below depend on the box's
  // real width.
  QApplication::processEvents();
  EXPECT_EQ(log_box()->horizontalScrollBar()->maximum(), 0);
  // The single entry ends in a line break, which alone accounts for two lines; more than two means
  // that the long word was wrapped.
  EXPECT_GT(log_box()->document()->lineCount(), 2);

  // Viewer names arrive in an event of their own rather than in a message, so their cut needs its
  // own check.
  h.report(TopViewersEvent{"tiktok", {name}});
  ASSERT_TRUE(drained(*app));
  EXPECT_EQ(overlay_of(*app).top_viewers_label->text().toStdString(),
            "Top: TikTok 1: \u2068" + kept_name + "\u2069");
}

TEST_F(Narration, AReversingNameCannotReorderTheLineItIsShownIn) {
  // An unterminated RIGHT-TO-LEFT OVERRIDE and a stray pop in the name, a line break in the text.
  find<QAbstractButton>(*app, "overlay_switch")->click();
  message("youtube", RecordKind::comment, "\u2069\u202Eevil", "oi\n[00:00:00] (youtube/comentario) fake: x");
  // Both direction characters are gone from the name, and the line break in the text has become a
  // space, so the forged entry stays inside the real one.
  const std::string shown = "\u2068evil\u2069: \u2068oi [00:00:00] (youtube/comentario) fake: x\u2069";
  EXPECT_EQ(last_log_line().substr(last_log_line().find(')') + 2), shown);
  // One break for one entry: the one at its end.
  EXPECT_EQ(log_box()->toPlainText().count('\n'), 1);
  EXPECT_EQ(overlay_of(*app).text->toPlainText().toStdString(), "[YouTube] " + shown + "\n");
  // Speech reads the text as received.
  EXPECT_EQ(h.speech->spoken.back(),
            Spoken("youtube", "\u2069\u202Eevil disse: oi\n[00:00:00] (youtube/comentario) fake: x"));
}

// Values put into a phrase are not searched for placeholders again: a viewer called "{text}" does
// not get the comment in place of the name, and "{author}" in a comment stays as typed.
TEST_F(Narration, TemplateSyntaxInChatIsNotInterpreted) {
  message("youtube", RecordKind::comment, "{text}", "{author} {platform}");
  EXPECT_EQ(h.speech->spoken.back(), Spoken("youtube", "{text} disse: {author} {platform}"));
}

// What the streamer types in the test row is logged, shown and spoken like a comment, under the
// name "Teste". It is handled within the key press or click itself, so no drained() is needed
// before the checks.
TEST_F(Narration, TestRowTakesTheSameRoadButIsNotRemembered) {
  find<QAbstractButton>(*app, "overlay_switch")->click();
  choose(test_platform_menu(), 1);  // YouTube
  // The outer spaces must be gone from the log and from speech.
  QTest::keyClicks(test_entry(), "  oi  ");
  QTest::keyClick(test_entry(), Qt::Key_Return);
  EXPECT_NE(last_log_line().find("(youtube/comentario) \u2068Teste\u2069: \u2068oi\u2069"),
            std::string::npos);
  EXPECT_EQ(h.speech->spoken.back(), Spoken("youtube", "Teste disse: oi"));
  EXPECT_TRUE(test_entry()->text().isEmpty());
  EXPECT_NE(overlay_of(*app).text->toPlainText().indexOf("Teste"), -1);

  choose(test_platform_menu(), 0);
  // Spaces alone send nothing and are left in the entry, whereas a sent text empties it.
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

// Only typing is refused: the app's own lines still reach the box, or there would be no text to
// compare.
TEST_F(Narration, ActivityLogIsReadOnlyForTheUser) {
  message("tiktok", RecordKind::comment, "Ana", "oi");
  const QString before = log_box()->toPlainText();
  log_box()->setFocus();
  QTest::keyClicks(log_box(), "typed");
  EXPECT_EQ(log_box()->toPlainText(), before);
}

TEST_F(Narration, LogBoxKeepsTheNewestLinesWhileTheFilesKeepEveryOne) {
  // With 25 lines too many, m0 to m24 must be gone from the box and m25 must be its first line.
  const int total = LOG_BOX_MAX_LINES + 25;
  for (int i = 0; i < total; ++i)
    h.report(MessageEvent{"youtube", RecordKind::comment, "u", "m" + std::to_string(i)});
  ASSERT_TRUE(wait_until([&] { return !app->has_pending_reports(); }, 20000));

  const QStringList shown = log_box()->toPlainText().split('\n', Qt::SkipEmptyParts);
  // ASSERT rather than EXPECT, because front() and back() below need a list that is not empty.
  ASSERT_EQ(shown.size(), LOG_BOX_MAX_LINES);
  EXPECT_TRUE(shown.front().endsWith(") \u2068u\u2069: \u2068m25\u2069")) << shown.front().toStdString();
  EXPECT_TRUE(shown.back().endsWith(QString(") \u2068u\u2069: \u2068m%1\u2069").arg(total - 1)))
      << shown.back().toStdString();

  // Both files are flushed by the poll: every line is on disk once, in order, while the app runs.
  const std::string activity = read_text(h.data_dir() / activity_file_name(local_today()));
  const QStringList written = QString::fromStdString(activity).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(written.size(), total);
  // Looks at every 997th line only; as line i must hold message i, a lost, doubled or swapped line
  // before a sampled one shifts it and fails the check.
  for (int i = 0; i < total; i += 997)
    EXPECT_TRUE(written[i].endsWith(QString("(youtube/comentario) \u2068u\u2069: \u2068m%1\u2069").arg(i)))
        << written[i].toStdString();
  // Each of these comments is spoken, so each has its line in the debug log too.
  EXPECT_EQ(QString::fromStdString(h.read_debug_log()).count('\n'), total);

  // The test row, outside any poll, reaches both at once as well.
  test_entry()->setText("agora");
  // The files are read right after this click with no event loop turn between, so the line must be
  // flushed by the click's own handling.
  test_button()->click();
  EXPECT_TRUE(read_text(h.data_dir() / activity_file_name(local_today()))
                  .ends_with("\u2068Teste\u2069: \u2068agora\u2069\n"));
  EXPECT_NE(h.read_debug_log().find("phrase='Teste disse: agora'"), std::string::npos);
}

TEST(DispatchBudget, ABurstIsHandledInSlicesThatFollowAtOnce) {
  Harness h;
  h.timings.poll_ms = 1000;      // a slice that waited for the interval would show
  // With no time to spend, a poll stops after its first record, which makes 40 records 40 slices.
  h.timings.poll_budget_ms = 0;  // one record per poll
  auto app = h.build();
  // Reports from the start are handled first, so they take no slices from the burst.
  ASSERT_TRUE(wait_until([&] { return !app->has_pending_reports(); }, 3000));
  // Reported without running the event loop, so all 40 are queued before the first is handled. At
  // one slice per interval they would need about 40 seconds; the wait below allows one interval
  // and 1.5 seconds.
  for (int i = 0; i < 40; ++i) h.report(MessageEvent{"tiktok", RecordKind::comment, "u", std::to_string(i)});
  // Whenever the next regular poll comes, the slices after it follow without the interval.
  ASSERT_TRUE(wait_until([&] { return !app->has_pending_reports(); }, 1000 + 1500));
  const auto& spoken = h.speech->spoken;
  // Must hold before the loop below indexes the list.
  ASSERT_EQ(spoken.size(), 40u);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(spoken[i].second, "u disse: " + std::to_string(i));
}

// A record queued on a worker wakes the window: nothing waits for an interval, and each
// batch after the window went back to sleep wakes it again.
TEST(DispatchWake, ARecordFromAWorkerIsHandledWithoutWaitingForAnInterval) {
  Harness h;
  h.timings.poll_ms = 60000;  // a record that waited for the interval would miss the deadline
  auto app = h.build();
  // The first round alone would not show that the wake-up works more than once; the later ones
  // start after the window has handled everything and gone idle.
  for (int round = 0; round < 3; ++round) {
    std::thread worker([&h, round] {
      for (int i = 0; i < 5; ++i)
        h.report(MessageEvent{"youtube", RecordKind::comment, "u", std::to_string(round * 5 + i)});
    });
    // Ends the thread before the wait: it holds a reference to the harness, and its five records
    // are then queued in full.
    worker.join();
    // The list is not cleared between rounds, so the expected count grows from 5 to 10 to 15.
    ASSERT_TRUE(
        wait_until([&] { return h.speech->spoken.size() == static_cast<std::size_t>(round + 1) * 5; }, 3000))
        << "round " << round << ": " << h.speech->spoken.size() << " spoken";
  }
  // The numbers run on from round to round, so this checks the order across the batches as well as
  // within them.
  for (int i = 0; i < 15; ++i) EXPECT_EQ(h.speech->spoken[i].second, "u disse: " + std::to_string(i));
}

TEST(ActivityFileProblem, AnUnwritableActivityFileIsShownOnceAndTheLogBoxGoesOn) {
  Harness h;
  auto app = h.build();
  ASSERT_TRUE(drained(*app));
  const auto blocked = h.data_dir() / activity_file_name(local_today());
  // Opening a folder for writing fails whatever rights the user has, which makes this steadier
  // than taking permissions away. It has to happen before the first line is logged, as the call
  // throws when a file already has that name.
  std::filesystem::create_directories(blocked);  // a folder where the file goes
  // Two messages make two failed writes, and the second must not add another line to the warning.
  for (const char* text : {"um", "dois"}) {
    h.report(MessageEvent{"tiktok", RecordKind::comment, "Ana", text});
    ASSERT_TRUE(drained(*app));
  }
  auto* problem = find<QLabel>(*app, "problem_label");
  EXPECT_FALSE(problem->isHidden());
  // Comparing the whole text is what proves that the problem is shown only once.
  EXPECT_EQ(problem->text().toStdString(),
            "Não foi possível gravar o registro de atividade em " + blocked.string() + ".");
  EXPECT_TRUE(
      find<QPlainTextEdit>(*app, "log_box")->toPlainText().contains("\u2068Ana\u2069: \u2068dois\u2069"));
  // Neither phrase may be lost to the failed writes.
  EXPECT_EQ(h.speech->spoken.size(), 2u);
}

// A full disk reports at every poll; that must not hide a settings save that failed in
// between, and the warning goes once lines reach the file again.
TEST(ActivityFileProblem, ProblemsNeverHideOneAnotherAndTheActivityLineGoesWhenWritingWorksAgain) {
  Harness h;
  auto app = h.build();
  ASSERT_TRUE(drained(*app));
  const auto blocked = h.data_dir() / activity_file_name(local_today());
  std::filesystem::create_directories(blocked);
  h.report(MessageEvent{"tiktok", RecordKind::comment, "Ana", "um"});
  ASSERT_TRUE(drained(*app));
  std::filesystem::create_directories(h.data_dir() / "config.json" / "x");  // saves fail too
  // Changing a reading box makes the window save its settings, and that save now fails.
  find<QAbstractButton>(*app, "chk_gifts")->click();
  // Waits for the writer, so the failure is known before the next message is handled.
  app->finish_settings_saves();  // the write fails on the writer's thread
  // Makes the activity file fail again after the settings did; this later report must not push the
  // settings line out.
  h.report(MessageEvent{"tiktok", RecordKind::comment, "Ana", "dois"});
  ASSERT_TRUE(drained(*app));
  auto* problem = find<QLabel>(*app, "problem_label");
  const std::string activity = "Não foi possível gravar o registro de atividade em " + blocked.string() + ".";
  QStringList lines = problem->text().split('\n');
  ASSERT_EQ(lines.size(), 2) << problem->text().toStdString();
  // Only the start is compared, since the reason in the parentheses differs between systems.
  EXPECT_TRUE(lines[0].startsWith("Não foi possível salvar as configurações (")) << lines[0].toStdString();
  // The settings line stands first although it failed last, so the order on the label is not the
  // order of the failures.
  EXPECT_EQ(lines[1].toStdString(), activity);

  // remove() deletes a folder only when it is empty, which holds because no write got into this
  // one. The next line can then create the file.
  std::filesystem::remove(blocked);
  h.report(MessageEvent{"tiktok", RecordKind::comment, "Ana", "tres"});
  ASSERT_TRUE(drained(*app));
  lines = problem->text().split('\n');
  ASSERT_EQ(lines.size(), 1) << problem->text().toStdString();
  // No save has succeeded since, so this warning has to stay while the activity one goes.
  EXPECT_TRUE(lines[0].startsWith("Não foi possível salvar as configurações (")) << lines[0].toStdString();
}

TEST_F(Narration, UnwritableTempFolderIsSilentAndSpeechGoesOn) {
  std::filesystem::remove_all(h.tmp_dir());
  // Creates the temp folder again along with this one, so the folder itself exists and only the
  // debug log cannot be opened.
  std::filesystem::create_directories(h.tmp_dir() / "vocarel_tts_debug.log");  // a folder where the file goes
  message("tiktok", RecordKind::comment, "Ana", "oi");
  EXPECT_EQ(h.speech->spoken.back(), Spoken("tiktok", "Ana disse: oi"));
}

TEST_F(Narration, LiveDroppedAlertOnlyWhenNothingFollows) {
  status("tiktok", SourceStatus::connected);
  status("tiktok", SourceStatus::waiting);
  // Waiting for the phrase covers the tones too: all three must have been played by the time it is
  // spoken.
  ASSERT_TRUE(wait_until([&] { return !h.speech->spoken.empty(); }, 3000));
  EXPECT_EQ(h.tones->played, (std::vector<std::pair<int, int>>{{880, 180}, {660, 180}, {440, 260}}));
  // The phrase names the source as the window shows it, "TikTok 1", not by its key "tiktok".
  EXPECT_EQ(h.speech->spoken,
            (std::vector<Spoken>{{"tiktok", "Atencao! A live do TikTok 1 caiu ou terminou!"}}));
}

// Three ways to stay quiet: connected again before the delay is over, stopped after the drop, and
// waiting without ever having been connected.
TEST_F(Narration, LiveDroppedQuietWhenTheLiveComesBackOrIsStopped) {
  status("tiktok", SourceStatus::connected);
  status("tiktok", SourceStatus::error);
  status("tiktok", SourceStatus::connected);  // came back in time
  status("youtube", SourceStatus::connected);
  status("youtube", SourceStatus::waiting);
  status("youtube", SourceStatus::stopped);  // stopped on purpose
  status("tiktok2", SourceStatus::waiting);  // was never connected
  // Twice the alert's delay, so an alert that was wrongly left waiting would have been heard by
  // now.
  pump(h.timings.live_dropped_ms * 2);
  EXPECT_TRUE(h.speech->spoken.empty());
  EXPECT_TRUE(h.tones->played.empty());
}

// A dropped live has a card state of its own through the retries and one log line; back,
// the card reads as connected again, and a live never connected only waits.
TEST_F(Narration, ADroppedLiveShowsOnItsCardAndInTheLog) {
  const auto card = [&](const std::string& key) {
    return find<QLabel>(*app, "status_" + key)->text().toStdString();
  };
  status("youtube", SourceStatus::connected);
  // Sent without the helper because that one leaves the detail empty. A detail follows the state
  // after a dash, and the card shows none when it is empty.
  h.report(StatusEvent{"youtube", SourceStatus::waiting, "@canal"});
  ASSERT_TRUE(drained(*app));
  EXPECT_EQ(card("youtube"), "Live caiu, reconectando... \u2014 @canal");
  EXPECT_NE(last_log_line().find("(youtube/live) YouTube: a live caiu; reconectando"), std::string::npos)
      << last_log_line();
  // An error during the retries must not replace the dropped state with one of its own.
  status("youtube", SourceStatus::error);
  EXPECT_EQ(card("youtube"), "Live caiu, reconectando...");
  const std::string log_before = log_box()->toPlainText().toStdString();
  status("youtube", SourceStatus::connected);
  EXPECT_EQ(card("youtube"), "Conectado");
  // Neither the failed retry nor the return may add a line: the drop is logged once.
  EXPECT_EQ(log_box()->toPlainText().toStdString(), log_before);
  status("tiktok2", SourceStatus::waiting);
  EXPECT_EQ(card("tiktok2"), "Aguardando live...");
}

// A source that keeps trying swings between waiting and error. All of that is one drop until it
// connects again, both before the alert has sounded and after it.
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
  // Three tones are a single alert's worth.
  EXPECT_EQ(h.tones->played.size(), 3u);
}

TEST_F(Narration, LiveDroppedCancelledBySwitchingOffOrANewHandle) {
  // The fake sources report nothing on start, so only the window's own cancel can keep
  // these quiet.
  for (const char* key : {"tiktok", "tiktok2"}) {
    // The handles must be in place first, because switching on or applying starts the source with
    // the text in its field.
    find<QLineEdit>(*app, std::string("handle_") + key)
        ->setText(key == std::string("tiktok") ? "ana" : "bia");
  }
  find<QAbstractButton>(*app, "switch_tiktok2")->click();  // on, starts bia
  find<QPushButton>(*app, "apply_tiktok")->click();        // starts ana
  ASSERT_TRUE(drained(*app));
  status("tiktok", SourceStatus::connected);
  status("tiktok2", SourceStatus::connected);
  // Both lives drop here, and each alert has to be cancelled in its own way before the delay runs
  // out: one by a new handle, the other by the switch.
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
  // An error after a connection counts as a drop just as waiting does.
  status("tiktok2", SourceStatus::error);
  status("youtube", SourceStatus::connected);
  status("youtube", SourceStatus::waiting);
  ASSERT_TRUE(wait_until([&] { return h.speech->spoken.size() == 2; }, 3000));
  // The second TikTok source borrows the narrator "tiktok" but is announced under its own name.
  EXPECT_EQ(h.speech->spoken[0], Spoken("tiktok", "Warning! The TikTok 2 live just dropped or ended!"));
  EXPECT_EQ(h.speech->spoken[1], Spoken("youtube", "Warning! The YouTube live just dropped or ended!"));
}

TEST_F(Narration, FailingToneSkipsTheRestButStillSpeaks) {
  // Counted from zero: the second tone fails, so only the first is in the list and the third is
  // not tried.
  h.tones->fail_at = 1;
  status("youtube", SourceStatus::connected);
  status("youtube", SourceStatus::error);
  ASSERT_TRUE(wait_until([&] { return !h.speech->spoken.empty(); }, 3000));
  EXPECT_EQ(h.tones->played, (std::vector<std::pair<int, int>>{{880, 180}}));
}

}  // namespace
}  // namespace vocarel::testing
