// The voice command controls: consent, the status beside the switch, the spoken replies
// and the command list dialog.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/i18n.h"
#include "ui/app_window_helpers.h"
#include "ui/widgets/on_off_switch.h"
#include "window_support.h"

namespace vocarel::testing {
namespace {

using Calls = std::vector<std::string>;

// Pairs of language code and the exact consent question expected in that language. The wording is
// spelled out here instead of being fetched through the translation lookup, so any change to a
// translation must be repeated here. The pieces of a literal are joined as they stand, so the
// space that ends a piece is part of the expected text.
const std::vector<std::pair<std::string, std::string>> NOTICES = {
    {"pt",
     "Ao ativar, o microfone fica ouvindo comandos e envia trechos de \u00e1udio ao Google para "
     "reconhecimento. "
     "Voc\u00ea pode desligar a qualquer momento. Deseja ativar?"},
    {"en",
     "When enabled, the microphone listens for commands and sends audio clips to Google for speech "
     "recognition. "
     "You can disable it at any time. Enable voice commands?"},
    {"es",
     "Al activar, el micr\u00f3fono escucha comandos y env\u00eda fragmentos de audio a Google para "
     "reconocer la "
     "voz. Puedes desactivarlo cuando quieras. \u00bfActivar?"},
    {"fr",
     "Le microphone \u00e9coute les commandes et envoie des extraits audio \u00e0 Google pour la "
     "reconnaissance "
     "vocale. Vous pouvez le d\u00e9sactiver \u00e0 tout moment. Activer ?"},
    {"de",
     "Das Mikrofon h\u00f6rt auf Befehle und sendet Audioausschnitte zur Spracherkennung an Google. Sie "
     "k\u00f6nnen "
     "es jederzeit deaktivieren. Aktivieren?"},
    {"it",
     "Il microfono ascolta i comandi e invia clip audio a Google per il riconoscimento vocale. Puoi "
     "disattivarlo in "
     "qualsiasi momento. Attivare?"},
};

class Voice : public WindowTest {
 protected:
  QAbstractButton* voice_switch() const { return widget<QAbstractButton>("voice_cmd_switch"); }
  // click() runs the switch's handlers before it returns, so a test can check the outcome on the
  // next line without drain().
  void flip() { voice_switch()->click(); }
  std::vector<QWidget*> dialogs() {
    std::vector<QWidget*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      // The list dialog has a parent but is still a top-level widget, so it is found here and not
      // by a search through the window's children. The visibility test leaves out one that is
      // hidden and only waiting to be destroyed.
      if (widget->objectName() == "voice_command_list" && widget->isVisible()) found.push_back(widget);
    }
    return found;
  }
};

TEST_F(Voice, ConsentNoticeInEachLanguageAndTheAnswer) {
  for (const auto& [code, notice] : NOTICES) {
    SCOPED_TRACE(code);
    // The harness lives through all passes, so the questions and listener calls recorded for the
    // previous language must go before the counts below mean anything.
    h.questions.clear();
    h.listener->calls.clear();
    h.answer_yes = false;
    std::error_code ec;
    std::filesystem::remove(h.data_dir() / "config.json", ec);
    // For "pt" the pieces join to {"language": "pt"}. Neither voice key is given, so the check
    // after it also covers the default, which is off.
    start(R"({"language": ")" + code + R"("})");
    ASSERT_FALSE(voice_switch()->isChecked());

    // No: the switch goes back off, nothing consented, and the next switch-on asks again.
    flip();
    ASSERT_EQ(h.questions, std::vector<std::string>{notice});
    EXPECT_FALSE(voice_switch()->isChecked());
    // stored() reads the file afresh on each call, and a missing key would come back as null,
    // which is not equal to false. The refusal therefore has to leave both keys in the file.
    EXPECT_EQ(stored()["voice_commands_enabled"], false);
    EXPECT_EQ(stored()["voice_commands_consent"], false);
    // The launch and the refusal together give exactly one stop and no start.
    EXPECT_EQ(h.listener->calls, Calls{"stop"});

    // Yes: both stored, the listener starts.
    h.answer_yes = true;
    flip();
    // The list was not cleared after the refusal, so two means one question for each switch-on.
    EXPECT_EQ(h.questions.size(), 2u);
    EXPECT_TRUE(voice_switch()->isChecked());
    EXPECT_EQ(stored()["voice_commands_enabled"], true);
    EXPECT_EQ(stored()["voice_commands_consent"], true);
    EXPECT_EQ(h.listener->calls.back(), "start");
    // Without this, the next start() would build a new app over the same fakes while the old one
    // was still alive, because the assignment destroys the old app only after build() has
    // returned.
    app.reset();
  }
}

TEST_F(Voice, ConsentGivenOnceIsNeverAskedAgain) {
  start(R"({"voice_commands_enabled": true, "voice_commands_consent": true})");
  EXPECT_TRUE(voice_switch()->isChecked());
  EXPECT_EQ(h.listener->calls, Calls{"start"});  // the last step of the launch
  flip();                                        // off: consent stays
  EXPECT_EQ(stored()["voice_commands_enabled"], false);
  EXPECT_EQ(stored()["voice_commands_consent"], true);
  flip();
  EXPECT_TRUE(h.questions.empty());
  // The extra parentheses are needed because the macro would otherwise split its arguments at the
  // commas inside the braces.
  EXPECT_EQ(h.listener->calls, (Calls{"start", "stop", "start"}));
}

TEST_F(Voice, StatusTextColoursAndTheSwitchClearingItAtOnce) {
  start(R"({"voice_commands_enabled": true, "voice_commands_consent": true})");
  QLabel* status = widget<QLabel>("voice_cmd_status");
  struct Case {
    VoiceStatus status;
    std::string detail, text, color;
  };
  // The rows run in order on one label, and the order matters: "stopped" follows an error, so the
  // colour it leaves in place is the red one. An error without detail falls back to a general
  // word, and the last row shows that green comes back.
  const std::vector<Case> cases = {
      {VoiceStatus::listening, "", "Ouvindo...", "#22c55e"},
      {VoiceStatus::error, "Microfone indisponivel", "Microfone indisponivel", "#ef4444"},
      {VoiceStatus::stopped, "", "", "#ef4444"},  // the colour stays
      {VoiceStatus::error, "", "Erro", "#ef4444"},
      {VoiceStatus::listening, "", "Ouvindo...", "#22c55e"},
  };
  for (const auto& c : cases) {
    post(VoiceStatusEvent{c.status, c.detail});
    EXPECT_EQ(status->text().toStdString(), c.text) << status_word(c.status) << " " << c.detail;
    EXPECT_TRUE(has_color(status, c.color)) << status_word(c.status) << " " << c.detail;
  }
  // No drain() may come between this and the two checks. The report still pending proves that the
  // switch itself cleared the text, not the dispatch of the listener's report.
  flip();
  EXPECT_TRUE(status->text().isEmpty());  // before the listener's "parado" is dispatched
  EXPECT_TRUE(app->has_pending_reports());
}

TEST_F(Voice, RepliesGoToTheTiktokNarratorInTheCurrentLanguage) {
  start(R"({"read_comments": false, "announce_name": false})");
  // Drops anything spoken during the launch, so the final comparison sees only what the posts
  // below cause.
  h.speech->spoken.clear();
  post(VoiceCommandEvent{"read_last_comment", "leia o ultimo comentario"});
  // An unknown command gets no reply, which is why five posts lead to only three spoken phrases.
  post(VoiceCommandEvent{"unknown", "bla"});
  // The comment comes from YouTube, yet the reply quoting it is expected from the "tiktok"
  // narrator. It is also expected with its shorthand spoken out: "vc" as "voce" and "kkkk" as
  // "hahaha".
  post(MessageEvent{"youtube", RecordKind::comment, "Ana", "vc e demais kkkk"});
  post(VoiceCommandEvent{"read_last_comment", "leia o comentario"});
  choose(widget<QComboBox>("language_menu"), "English");
  post(VoiceCommandEvent{"greet", "oi francisca"});
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"tiktok", "Ainda nao tem nenhum comentario."},
      {"tiktok", "Ana disse: voce e demais hahaha"},  // the comment itself was not read: comments are off
      {"tiktok", "Hi, I'm listening."},
  };
  EXPECT_EQ(h.speech->spoken, expected);
  // Replies leave no trace in the speech debug log.
  EXPECT_EQ(h.read_debug_log().find("Ana disse"), std::string::npos);
}

TEST_F(Voice, CommandListShowsEveryCommandCentredOverTheWindow) {
  start();
  // Moves the window away from the screen's corner, so that the limit at (0, 0), tested separately
  // below, does not hide the centring.
  window()->move(100, 50);
  widget<QPushButton>("voice_list_btn")->click();
  widget<QPushButton>("voice_list_btn")->click();
  const auto open = dialogs();
  ASSERT_EQ(open.size(), 2u);  // each press opens a new one
  // Qt promises no order for its top-level widgets, so this may be either of the two dialogs, and
  // the checks below must hold for both.
  QWidget* dialog = open.front();

  EXPECT_EQ(dialog->windowTitle(), "Comandos de voz");
  EXPECT_EQ(dialog->parentWidget(), window());
  // Equal minimum and maximum sizes mean the user cannot resize the dialog.
  EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
  EXPECT_EQ(dialog->findChild<QLabel*>("voice_cmd_heading_greet")->text(),
            QString::fromUtf8("\u201COi francisca\u201D"));
  EXPECT_EQ(dialog->findChild<QLabel*>("voice_cmd_others_greet")->text(),
            QString::fromUtf8("\u201Cola francisca\u201D, \u201Coi fran\u201D, \u201Ce ai francisca\u201D"));
  EXPECT_EQ(dialog->findChild<QLabel*>("voice_cmd_heading_read_last_comment")->text(),
            QString::fromUtf8("\u201CLeia o ultimo comentario\u201D"));
  EXPECT_EQ(dialog->findChild<QLabel*>("voice_cmd_others_read_last_comment")->text(),
            QString::fromUtf8("\u201Cle o ultimo comentario\u201D, \u201Cqual foi o ultimo comentario\u201D, "
                              "\u201Cleia o comentario\u201D"));
  EXPECT_LE(dialog->findChild<QLabel*>("voice_cmd_others_read_last_comment")->width(), 380 + 24 + 1);

  // With a window 900 wide at x = 100 and a dialog 400 wide, the expected x is 100 + 500 / 2 =
  // 350.
  const QRect main = window()->geometry();
  EXPECT_EQ(dialog->pos(), QPoint(main.x() + (main.width() - dialog->width()) / 2,
                                  main.y() + (main.height() - dialog->height()) / 2));

  // Close destroys it.
  QPointer<QWidget> guard = dialog;
  dialog->findChild<QPushButton*>("voice_list_close")->click();
  ASSERT_TRUE(wait_until([&] { return guard.isNull(); }));
  EXPECT_EQ(dialogs().size(), 1u);
}

TEST_F(Voice, CommandListNeverGoesOffTheTopLeft) {
  start();
  // Centring alone would give negative coordinates here: a window 1000 wide and a dialog 400 wide
  // give x = -900 + 300 = -600, which has to become 0.
  window()->move(-900, -700);
  widget<QPushButton>("voice_list_btn")->click();
  const auto open = dialogs();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open.front()->pos(), QPoint(0, 0));
}

// Standard output goes nowhere in the windowed build: a phrase the speech queue could not
// speak is said in the window's problem line, in the interface language.
TEST_F(Voice, SpeechFailuresShowInTheProblemLineInTheInterfaceLanguage) {
  start(R"({"language": "en"})");
  auto* problem = widget<QLabel>("problem_label");
  // isHidden() tells whether the label itself was hidden, so the check does not depend on the
  // window being on screen.
  EXPECT_TRUE(problem->isHidden());
  post(SpeechFailureEvent{SpeechFailureKind::online_refused, "refused again after correcting the clock"});
  EXPECT_FALSE(problem->isHidden());
  // The detail sent with this kind is not part of the expected text, unlike the kinds posted after
  // it.
  EXPECT_EQ(problem->text().toStdString(), t_in("en", "speech_online_refused"));
  // The comparison above would follow any change to the translation, so this check pins the one
  // word the message must keep.
  EXPECT_NE(problem->text().toStdString().find("edge_browser_version"), std::string::npos);
  post(SpeechFailureEvent{SpeechFailureKind::online_unreachable, "cannot connect to 127.0.0.1: refused"});
  EXPECT_EQ(problem->text().toStdString(),
            "No connection to the online voice service (cannot connect to 127.0.0.1: refused)");
  post(SpeechFailureEvent{SpeechFailureKind::local, "voice not available in espeak-ng: xx"});
  EXPECT_EQ(problem->text().toStdString(), "Local voice failed: voice not available in espeak-ng: xx");
  post(
      SpeechFailureEvent{SpeechFailureKind::online_standing_in, "No connection to the online voice service"});
  EXPECT_EQ(problem->text().toStdString(),
            t_in("en", "speech_online_standing_in", {{"text", "No connection to the online voice service"}}));
}

// The token scheme the online voices were last accepted with is kept for the next run, and
// is no news for the streamer.
TEST_F(Voice, AnAcceptedTokenSchemeIsStoredAndNotShown) {
  start(R"({"language": "en"})");
  post(SpeechFailureEvent{SpeechFailureKind::online_scheme_accepted, "2"});
  // The scheme arrives as the text "2" but must be stored as a number, since a JSON string would
  // not equal 2.
  EXPECT_EQ(stored()["edge_token_scheme"], 2);
  // The acceptance travels in the same event type as the failures, so the window has to tell it
  // apart by its kind.
  EXPECT_TRUE(widget<QLabel>("problem_label")->isHidden());
}

}  // namespace
}  // namespace vocarel::testing
