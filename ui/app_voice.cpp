// The voice command controls: the switch behind its one-time microphone consent, the
// listener's status beside it, the spoken replies to commands, and the command list dialog.
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <map>

#include "core/i18n.h"
#include "core/narration.h"
#include "core/voice_command_tables.h"
#include "core/voice_commands.h"
#include "ui/app.h"
#include "ui/app_window_helpers.h"
#include "ui/theme.h"
#include "ui/widgets/rounded_panel.h"

namespace vocarel {

namespace {

// Shown once, before the microphone first listens: recognition sends audio to Google.
const std::map<std::string, std::string> CONSENT_NOTICE = {
    {"pt",
     "Ao ativar, o microfone fica ouvindo comandos e envia trechos de áudio ao Google para reconhecimento. "
     "Você pode desligar a qualquer momento. Deseja ativar?"},
    {"en",
     "When enabled, the microphone listens for commands and sends audio clips to Google for speech "
     "recognition. You can disable it at any time. Enable voice commands?"},
    {"es",
     "Al activar, el micrófono escucha comandos y envía fragmentos de audio a Google para reconocer la voz. "
     "Puedes desactivarlo cuando quieras. ¿Activar?"},
    {"fr",
     "Le microphone écoute les commandes et envoie des extraits audio à Google pour la reconnaissance "
     "vocale. "
     "Vous pouvez le désactiver à tout moment. Activer ?"},
    {"de",
     "Das Mikrofon hört auf Befehle und sendet Audioausschnitte zur Spracherkennung an Google. "
     "Sie können es jederzeit deaktivieren. Aktivieren?"},
    {"it",
     "Il microfono ascolta i comandi e invia clip audio a Google per il riconoscimento vocale. "
     "Puoi disattivarlo in qualsiasi momento. Attivare?"},
};

// Links each command id to the translation key of its description in the command list dialog. An
// id with no entry here is shown with the greet description, so a new command needs its own line
// to read correctly.
const std::map<std::string, std::string> COMMAND_DESCRIPTION_KEY = {
    {"greet", "voice_cmd_greet_desc"},
    {"read_last_comment", "voice_cmd_read_desc"},
    {std::string(SKIP_COMMAND), "voice_cmd_skip_desc"},
    {std::string(CLEAR_COMMAND), "voice_cmd_clear_desc"},
    {std::string(PAUSE_COMMAND), "voice_cmd_pause_desc"},
    {std::string(RESUME_COMMAND), "voice_cmd_resume_desc"}};

// A language without its own notice gets the English one. The "en" entry must therefore stay in
// the map: at() throws when the key is absent.
std::string consent_notice(const std::string& language) {
  const auto notice = CONSENT_NOTICE.find(language);
  return notice != CONSENT_NOTICE.end() ? notice->second : CONSENT_NOTICE.at("en");
}

// Puts the phrase between the curly quotes U+201C and U+201D, so skip reads “skip”. Used for both
// the headings and the alternative phrases of the dialog.
QString quoted(const std::string& phrase) {
  return QString::fromUtf8("\u201C") + QString::fromStdString(phrase) + QString::fromUtf8("\u201D");
}

// The first character in upper case, all the others in lower case.
QString capitalized(const std::string& phrase) {
  QString text = QString::fromStdString(phrase);
  if (text.isEmpty()) return text;
  // For "skip THIS", left(1) gives "S" and the rest becomes "kip this", so the result is "Skip
  // this".
  return text.left(1).toUpper() + text.mid(1).toLower();
}

}  // namespace

// Turning the switch on passes through the consent question until a Yes has been stored; turning
// it off never asks. From there on only enabled counts, not on: a refused question takes the same
// path as switching off, which stores false, stops the listener and empties the status.
void VocarelApp::_on_toggle_voice_commands(bool on) {
  bool enabled = on;
  const bool consented = settings->get(setting::VOICE_COMMANDS_CONSENT);
  if (enabled && !consented) {
    // With no ask_yes_no component the answer counts as No, so the microphone cannot start without
    // a question having been answered.
    enabled =
        _components.ask_yes_no && _components.ask_yes_no(root, APP_NAME, consent_notice(get_language()));
    // Only a Yes is remembered. After a No the consent stays unset, and the next attempt to switch
    // on asks again.
    if (enabled) _store(setting::VOICE_COMMANDS_CONSENT, true);
  }
  // The switch follows what is stored: on No it goes back off.
  _store(setting::VOICE_COMMANDS_ENABLED, enabled);
  if (enabled) {
    voice_commands->start();
  } else {
    voice_commands->stop();
    // Cleared now: the listener's stopped report only arrives at the next poll.
    voice_cmd_status->setText(QString());
  }
}

// Both branches that show a text also set its colour, because the label is reused and would
// otherwise keep the colour of the previous status. A status other than listening or error just
// empties the label.
void VocarelApp::_show_voice_status(VoiceStatus status, const std::string& detail) {
  if (status == VoiceStatus::listening) {
    voice_cmd_status->setText(qs(t("voice_status_listening")));
    style_label(voice_cmd_status, "green");
  } else if (status == VoiceStatus::error) {
    // The listener's own detail is preferred; the general error text stands in when it is empty,
    // so an error never shows as a blank label.
    voice_cmd_status->setText(qs(detail.empty() ? t("status_erro") : detail));
    style_label(voice_cmd_status, "red");
  } else {
    voice_cmd_status->setText(QString());
  }
}

// Builds the dialog anew on each call, so its phrases and texts follow the language current at
// that moment. Below the heading and intro comes one rounded block per command, holding its first
// phrase, its description and any other phrases, and then the close button. The size is fixed only
// after everything has been added.
void VocarelApp::_show_voice_command_list() {
  QWidget* dialog = make_dialog(root, "voice_command_list", qs(t("voice_list_title")));

  auto* outer = new QVBoxLayout(dialog);
  outer->setContentsMargins(16, 16, 16, 16);
  outer->setSpacing(0);
  QFrame* card = make_panel(dialog, "voice_list_card");
  outer->addWidget(card);

  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // The padding is set as the widget's own contents margins, so it counts in that widget's width.
  // The left alignment lets a widget keep the width it asks for instead of being stretched across
  // the column.
  auto add_padded = [](QVBoxLayout* box, QWidget* widget, int horizontal, int top, int bottom) {
    widget->setContentsMargins(horizontal, top, horizontal, bottom);
    box->addWidget(widget, 0, Qt::AlignLeft);
  };

  auto* title = make_label(card, "text", 18, true, qs(t("voice_list_title")));
  title->setObjectName("voice_list_heading");
  add_padded(column, title, 18, 16, 2);
  auto* intro = make_label(card, "muted", 12, false, qs(t("voice_list_intro")));
  add_padded(column, intro, 18, 0, 10);

  for (const auto& [command_id, phrases] : voice_commands_for(get_language())) {
    // The holder carries the space around the block, 18 pixels at the sides and 5 above and below,
    // so the coloured panel does not touch the card's edges or its neighbours.
    auto* block_holder = new QWidget(card);
    auto* holder_box = new QVBoxLayout(block_holder);
    holder_box->setContentsMargins(18, 5, 18, 5);
    auto* block = new RoundedPanel(palette_color("card"), QColor(), 8, block_holder);
    block->setObjectName(qs("voice_cmd_" + command_id));
    holder_box->addWidget(block);
    column->addWidget(block_holder);

    auto* lines = new QVBoxLayout(block);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    const bool several = phrases.size() > 1;
    // A command may come with no phrases, and front() on an empty vector is undefined; the heading
    // is then an empty pair of quotes.
    const QString first = capitalized(phrases.empty() ? std::string() : phrases.front());
    auto* heading = make_label(block, "primary", 15, true, quoted(first.toStdString()));
    heading->setObjectName(qs("voice_cmd_heading_" + command_id));
    add_padded(lines, heading, 12, 8, 0);
    const auto description_key = COMMAND_DESCRIPTION_KEY.find(command_id);
    auto* description =
        make_label(block, "text", 12, false,
                   qs(t(description_key != COMMAND_DESCRIPTION_KEY.end() ? description_key->second
                                                                         : "voice_cmd_greet_desc")));
    // The last line of a block supplies its bottom padding of 8: the description when it stands
    // alone, otherwise the alternatives below it.
    add_padded(lines, description, 12, 0, several ? 0 : 8);
    if (several) {
      QStringList others;
      // Starts at 1 because the first phrase is already the heading. These keep their own letter
      // case: with skip, next and pass, the heading is “Skip” and this line reads “next”, “pass”.
      for (size_t i = 1; i < phrases.size(); ++i) others << quoted(phrases[i]);
      auto* alternatives = make_label(block, "muted", 11, false, others.join(", "));
      alternatives->setObjectName(qs("voice_cmd_others_" + command_id));
      alternatives->setWordWrap(true);
      alternatives->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      // Wrapped at 380 pixels; a shorter list keeps its natural width.
      const int natural = alternatives->fontMetrics().horizontalAdvance(alternatives->text()) + 24 + 2;
      alternatives->setFixedWidth(std::min(natural, 380 + 24));
      add_padded(lines, alternatives, 12, 0, 8);
    }
  }

  QPushButton* close = make_close_button(card, dialog, "voice_list_close", qs(t("voice_list_close")));
  auto* close_holder = new QWidget(card);
  auto* close_box = new QVBoxLayout(close_holder);
  close_box->setContentsMargins(18, 10, 18, 16);
  close_box->addWidget(close, 0, Qt::AlignLeft);
  column->addWidget(close_holder);

  // Not resizable: the window keeps the size its contents ask for.
  outer->activate();
  dialog->adjustSize();
  // Comes after adjustSize, since it freezes whatever size the dialog has at that point.
  dialog->setFixedSize(dialog->size());
  show_centred_over(dialog, root);
  // Gives the keyboard focus to the dialog itself rather than to its close button.
  dialog->setFocus(Qt::ActiveWindowFocusReason);
}

}  // namespace vocarel
