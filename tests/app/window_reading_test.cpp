// The window's side of the reading rules and the speech queue's controls: the buttons and
// shortcuts beside the log, the counts, the speaker toggle of each card, the rules dialog,
// and the voice commands that follow the interface language.
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QToolButton>

#include "core/i18n.h"
#include "core/voice_command_tables.h"
#include "ui/overlay.h"
#include "window_support.h"

namespace vocarel::testing {
namespace {

using Spoken = std::pair<std::string, std::string>;

// Fixture for the tests that follow. Actions go in through real widgets, key presses or posted
// events, and results are read from the recorded calls of h.speech and h.listener, from the stored
// settings, and from the log and overlay text.
class Reading : public WindowTest {
 protected:
  // The interface language is set by a free function and outlives a window, and one test here ends
  // in German. Resetting it on both sides keeps the Portuguese texts expected below independent of
  // the order the tests run in.
  void SetUp() override { set_language("pt"); }
  void TearDown() override { set_language("pt"); }

  void comment(const std::string& platform, const std::string& author, const std::string& text) {
    post(MessageEvent{platform, RecordKind::comment, author, text});
  }
  // Drops the narrator and keeps the order of speaking. Tests compare the whole list, so a record
  // that should have stayed silent fails them just as a missing one does.
  std::vector<std::string> spoken_texts() const {
    std::vector<std::string> texts;
    for (const auto& [narrator, text] : h.speech->spoken) texts.push_back(text);
    return texts;
  }
  QString log_text() const { return widget<QPlainTextEdit>("log_box")->toPlainText(); }
  void open_rules() {
    widget<QPushButton>("rules_btn")->click();
    drain();
  }
  // Whether the key sequence, pressed with the main window active, reached a shortcut.
  void press(Qt::Key key) {
    // A window shortcut fires only while its window is active, so the window is shown and
    // activated before the key is sent. Ctrl+Shift is added here, and callers pass the letter
    // alone.
    window()->show();
    window()->activateWindow();
    QApplication::setActiveWindow(window());
    QTest::keyClick(widget<QPlainTextEdit>("log_box"), key, Qt::ControlModifier | Qt::ShiftModifier);
  }
};

TEST_F(Reading, QueueButtonsShortcutsAndVoiceCommandsDriveTheQueueAndEachIsLogged) {
  start();
  // Starting the window already records a "limits:" entry, which would break the exact comparison
  // of the control list below.
  h.speech->controls.clear();
  widget<QPushButton>("queue_skip")->click();
  widget<QPushButton>("queue_clear")->click();
  widget<QPushButton>("queue_pause")->click();
  EXPECT_EQ(widget<QPushButton>("queue_pause")->text(), "Continuar");
  // Paused is said in the queue's row, in the warning colour, and in the window title.
  EXPECT_TRUE(widget<QLabel>("queue_status")->text().startsWith("Fala pausada"));
  EXPECT_TRUE(has_color(widget<QLabel>("queue_status"), "#f59e0b"));
  EXPECT_TRUE(window()->windowTitle().endsWith(QString::fromUtf8("\u2014 fala pausada")));
  widget<QPushButton>("queue_pause")->click();
  EXPECT_EQ(widget<QPushButton>("queue_pause")->text(), "Pausar");
  EXPECT_FALSE(widget<QLabel>("queue_status")->text().contains("pausada"));
  EXPECT_EQ(window()->windowTitle(), "Zephra42 Vocarel v1.04");
  // Each shortcut for P flips the state: the first pauses, the second resumes, so the queue is
  // running again before the voice commands are posted.
  press(Qt::Key_P);
  press(Qt::Key_P);
  press(Qt::Key_S);
  press(Qt::Key_X);
  post(VoiceCommandEvent{std::string(PAUSE_COMMAND), "oi francisca pausar"});
  post(VoiceCommandEvent{std::string(PAUSE_COMMAND), "oi francisca pausar"});  // already paused
  post(VoiceCommandEvent{std::string(RESUME_COMMAND), "oi francisca continuar"});
  post(VoiceCommandEvent{std::string(SKIP_COMMAND), "oi francisca pular"});
  post(VoiceCommandEvent{std::string(CLEAR_COMMAND), "oi francisca limpar fila"});
  // Four controls come from the buttons, four from the keys and four from the five voice commands:
  // the second pause finds the queue already paused and adds no entry.
  EXPECT_EQ(h.speech->controls,
            (std::vector<std::string>{"skip", "clear", "pause", "resume", "pause", "resume", "skip", "clear",
                                      "pause", "resume", "skip", "clear"}));
  const std::string log = h.read_debug_log();
  // Matching from the closing bracket leaves out whatever the log writes before it on the line.
  for (const char* line : {"] queue=skip waiting=0 too_old=0 overflow=0", "] queue=clear waiting=0",
                           "] queue=pause waiting=0", "] queue=resume waiting=0"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
  // The shortcuts are told in the tooltips, in the interface language.
  EXPECT_TRUE(widget<QPushButton>("queue_skip")->toolTip().contains("Ctrl+Shift+S"));
  EXPECT_TRUE(widget<QPushButton>("queue_clear")->toolTip().contains("Ctrl+Shift+X"));
  EXPECT_TRUE(widget<QPushButton>("queue_pause")->toolTip().startsWith("Nao comeca"));
}

TEST_F(Reading, TheWaitingCountAndTheDropsShowBesideTheLogAndDropsReachTheDebugLog) {
  start();
  // The count is changed behind the window's back, with no event posted. The wait runs the event
  // loop so that the window can notice it by itself.
  h.speech->counts.waiting = 3;
  drain();
  QTest::qWait(20);
  // With both drop counts at zero the label has no second line.
  EXPECT_EQ(widget<QLabel>("queue_status")->text(), "Na fila: 3");
  h.speech->counts.too_old = 2;
  h.speech->counts.overflow = 1;
  QTest::qWait(20);
  EXPECT_EQ(widget<QLabel>("queue_status")->text(),
            QString::fromUtf8("Na fila: 3\nAntigas: 2  \u00B7  Excesso: 1"));
  const std::string log = h.read_debug_log();
  EXPECT_NE(log.find("] queue=dropped waiting=3 too_old=2 overflow=1"), std::string::npos) << log;
  // Two counters changed together, 0 to 2 and 0 to 1, yet a single line is expected. The second
  // search starts one past the first match; if there were no match at all, the check above would
  // already have failed.
  EXPECT_EQ(log.find("queue=dropped", log.find("queue=dropped") + 1), std::string::npos) << "once per change";
}

TEST_F(Reading, StoredQueueBoundsReachTheQueueAtStart) {
  start(R"({"speech_max_wait_s": 30, "speech_max_queue": 50})");
  // back() on an empty vector is undefined, so the test has to stop here if nothing was recorded.
  ASSERT_FALSE(h.speech->controls.empty());
  // The entry reads longest wait in seconds, then longest queue.
  EXPECT_EQ(h.speech->controls.back(), "limits:30/50");
}

TEST_F(Reading, TheCardSpeakerSilencesOneAccountWhileTheLogStillShowsIt) {
  start();
  auto* speaker = widget<QToolButton>("read_aloud_tiktok");
  EXPECT_TRUE(speaker->isChecked());
  EXPECT_FALSE(speaker->toolTip().isEmpty());
  speaker->click();
  EXPECT_EQ(stored()["read_tiktok"], false);
  comment("tiktok", "Ana", "oi");
  comment("tiktok2", "Bia", "ola");
  comment("youtube", "Caio", "eae");
  // The toggle belongs to one account, not to the platform: "tiktok2" is still read while "tiktok"
  // is silent.
  EXPECT_EQ(spoken_texts(), (std::vector<std::string>{"Bia disse: ola", "Caio disse: eae"}));
  // The log wraps the name and the text in the Unicode isolate marks U+2068 and U+2069, so a
  // search for plain "Ana: oi" would find nothing.
  EXPECT_TRUE(log_text().contains("\u2068Ana\u2069: \u2068oi\u2069"));

  // Stored off, it starts off.
  app.reset();
  // The harness keeps its data directory, so the second window loads the value that the click
  // stored.
  start();
  EXPECT_FALSE(widget<QToolButton>("read_aloud_tiktok")->isChecked());
  EXPECT_TRUE(widget<QToolButton>("read_aloud_youtube")->isChecked());
}

TEST_F(Reading, TheEventRulesOfTheRulesDialogAreStoredAndFollowed) {
  start();
  open_rules();
  // A click flips the box, so the values expected below depend on the defaults: paid-only and
  // likes start off and become true, the other four start on and become false.
  widget<QCheckBox>("rules_paid_only")->click();
  widget<QCheckBox>("rules_memberships")->click();
  widget<QCheckBox>("rules_tiktok_subscriptions")->click();
  widget<QCheckBox>("rules_questions")->click();
  widget<QCheckBox>("rules_likes")->click();
  widget<QSpinBox>("rules_likes_threshold")->setValue(7);
  widget<QDoubleSpinBox>("rules_min_super_chat")->setValue(2.5);
  widget<QCheckBox>("rules_super_chats")->click();
  const auto settings = stored();
  EXPECT_EQ(settings["read_paid_only"], true);
  EXPECT_EQ(settings["read_super_chats"], false);
  EXPECT_EQ(settings["read_memberships"], false);
  EXPECT_EQ(settings["read_tiktok_subscriptions"], false);
  EXPECT_EQ(settings["read_questions"], false);
  EXPECT_EQ(settings["read_likes"], true);
  EXPECT_EQ(settings["likes_threshold"], 7);
  EXPECT_EQ(settings["min_super_chat"], 2.5);

  // Only paid and member events are read, and of those only what their own rules let through.
  h.speech->spoken.clear();
  comment("tiktok", "Ana", "oi");
  MessageEvent super_chat{"youtube", RecordKind::super_chat, "Bia", "valeu"};
  super_chat.amount = "$5.00";
  post(super_chat);
  post(MessageEvent{"youtube", RecordKind::new_member, "Caio", ""});
  post(MessageEvent{"tiktok", RecordKind::gift, "Duda", "enviou Rosa", 1});
  // Ana's chat falls to paid-only. Bia's $5.00 is above the 2.5 minimum, but Super Chats are
  // switched off, and so are memberships for Caio. The gift is the one record left.
  EXPECT_EQ(spoken_texts(), (std::vector<std::string>{"Duda enviou Rosa"}));
  EXPECT_TRUE(log_text().contains("\u2068Ana\u2069: \u2068oi\u2069"));  // chat is still logged
  EXPECT_TRUE(log_text().contains("Super Chat de $5.00")) << log_text().toStdString();
}

TEST_F(Reading, TheRulesDialogStoresEachRuleAndTheNextRecordFollowsIt) {
  start();
  widget<QAbstractButton>("overlay_switch")->click();
  open_rules();
  // One name per line: the blank line is dropped and the spaces round "nightbot" are trimmed,
  // while the "@" is stored as typed.
  widget<QPlainTextEdit>("rules_ignored_users")->setPlainText("@StreamBot\n\n  nightbot  ");
  widget<QPlainTextEdit>("rules_banned_words")->setPlainText("feio");
  choose(widget<QComboBox>("rules_banned_action"), 2);  // bleep
  choose(widget<QComboBox>("rules_spoken_format"), 2);  // "Ana: oi"
  // Twelve characters is exactly "um dois tres", so Caio's longer comment below is cut there and
  // ends in "etcetera".
  widget<QSpinBox>("rules_max_chars")->setValue(12);
  widget<QSpinBox>("rules_min_gift")->setValue(10);
  widget<QSpinBox>("rules_max_wait")->setValue(20);
  widget<QSpinBox>("rules_max_queue")->setValue(5);
  // This rule starts on, so the click turns it off, which is why "!dado" is read below.
  widget<QCheckBox>("rules_skip_commands")->click();
  choose(widget<QComboBox>("rules_emoji_speech"), 0);  // left out
  const auto settings = stored();
  EXPECT_EQ(settings["ignored_users"], nlohmann::json::parse(R"(["@StreamBot", "nightbot"])"));
  EXPECT_EQ(settings["banned_words"], nlohmann::json::parse(R"(["feio"])"));
  EXPECT_EQ(settings["banned_words_action"], "bleep");
  EXPECT_EQ(settings["spoken_format"], "name_text");
  EXPECT_EQ(settings["max_spoken_chars"], 12);
  EXPECT_EQ(settings["min_gift_diamonds"], 10);
  EXPECT_EQ(settings["speech_max_wait_s"], 20);
  EXPECT_EQ(settings["speech_max_queue"], 5);
  EXPECT_EQ(settings["skip_commands"], false);
  EXPECT_EQ(settings["emoji_speech"], "skip");
  // The newest entry carries both bounds, so it shows the two edits together.
  EXPECT_EQ(h.speech->controls.back(), "limits:20/5");

  h.speech->spoken.clear();
  // Matches the stored "@StreamBot": neither the "@" nor the case of the letters counts.
  comment("youtube", "streambot", "oi");
  comment("tiktok", "Ana", "que feio");
  comment("tiktok", "Bia", "!dado");
  comment("tiktok", "Fabi", "\U0001F525\U0001F525");  // nothing but emoji left out: nothing said
  comment("tiktok", "Caio", "um dois tres quatro");
  post(MessageEvent{"tiktok", RecordKind::gift, "Duda", "enviou Rosa", 1});
  post(MessageEvent{"tiktok", RecordKind::gift, "Enzo", "enviou Leao", 10});
  // The minimum is inclusive: Enzo's gift of 10 is read and Duda's of 1 is not. A banned word is
  // spoken as "bip" but written as "***" in the log and on the overlay.
  EXPECT_EQ(spoken_texts(), (std::vector<std::string>{"Ana: que bip", "Bia: !dado",
                                                      "Caio: um dois tres etcetera", "Enzo enviou Leao"}));
  EXPECT_TRUE(log_text().contains("\u2068Ana\u2069: \u2068que ***\u2069"));
  EXPECT_TRUE(log_text().contains("\u2068streambot\u2069: \u2068oi\u2069"));      // the log shows everyone
  EXPECT_TRUE(log_text().contains("\u2068Duda\u2069: \u2068enviou Rosa\u2069"));  // and every gift
  const QString shown = overlay().text->toPlainText();
  // Unlike the log, the overlay leaves ignored users out.
  EXPECT_EQ(shown.indexOf("streambot"), -1);
  EXPECT_NE(shown.indexOf("que ***"), -1);

  // The voice command that reads the last comment never reads an ignored user.
  comment("youtube", "@NightBot", "psiu");
  h.speech->spoken.clear();
  post(VoiceCommandEvent{"read_last_comment", "leia o ultimo comentario"});
  // The newest comment is from an ignored user, so the command goes back to Caio's. It reads it in
  // full and with "disse", applying neither the 12-character limit nor the chosen name format.
  EXPECT_EQ(spoken_texts(), (std::vector<std::string>{"Caio disse: um dois tres quatro"}));
}

TEST_F(Reading, ATypedQueueBoundCountsOnceTypedNotDigitByDigit) {
  start();
  open_rules();
  auto* box = widget<QSpinBox>("rules_max_queue");
  // With the old number selected, the first digit replaces it instead of being added to it.
  box->selectAll();
  h.speech->controls.clear();
  QTest::keyClicks(box, "150");
  EXPECT_TRUE(h.speech->controls.empty());  // a bound of 1 or 15 on the way would drop what waits
  // Return commits the typed number. The result is one entry, where 60 is the wait bound that this
  // test leaves untouched.
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(h.speech->controls, std::vector<std::string>{"limits:60/150"});
  EXPECT_EQ(stored()["speech_max_queue"], 150);
}

TEST_F(Reading, VoiceCommandsAreListenedForInTheInterfaceLanguage) {
  start(R"({"language": "en"})");
  EXPECT_EQ(h.listener->commands, voice_commands_for("en"));
  EXPECT_EQ(h.listener->recognition_language, "en-US");
  // The switch is made while the window runs: the same listener must receive both the new phrases
  // and the new recognition language, without a restart.
  choose(widget<QComboBox>("language_menu"), QString("Deutsch"));
  EXPECT_EQ(h.listener->commands, voice_commands_for("de"));
  EXPECT_EQ(h.listener->recognition_language, "de-DE");

  widget<QPushButton>("voice_list_btn")->click();
  // The list shows each phrase as it is said, in curly quotes: the greeting is the opening words
  // alone, and skipping adds its own word after them.
  EXPECT_EQ(widget<QLabel>("voice_cmd_heading_greet")->text(),
            QString::fromUtf8("\u201CHallo francisca\u201D"));
  EXPECT_EQ(widget<QLabel>("voice_cmd_heading_skip_speech")->text(),
            QString::fromUtf8("\u201CHallo francisca uberspringen\u201D"));
}

}  // namespace
}  // namespace vocarel::testing
