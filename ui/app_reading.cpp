// The streamer's controls over what is read and when: the speech queue's buttons with the
// waiting count and their keyboard shortcuts, the rules as Settings hold them handed to the
// session (which follows Settings), the button that opens the reading rules window
// (ui/views/reading_rules_dialog.h), and the voice commands' language.
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QWidget>

#include "core/i18n.h"
#include "core/voice_command_tables.h"
#include "ui/app.h"
#include "ui/app_style.h"
#include "ui/app_window_helpers.h"
#include "ui/views/log_panel.h"
#include "ui/views/queue_bar.h"
#include "ui/views/reading_rules_dialog.h"

namespace vocarel {

namespace {

// Ctrl+Shift with a letter: no entry of the window uses these, so they work wherever the
// focus is while the window is active.
constexpr const char* SKIP_SHORTCUT = "Ctrl+Shift+S";
// Each of these texts is used twice: _build_queue_controls makes the QShortcut from it and
// tip_with_shortcut prints it in the button's tooltip, so a key changed here changes in both
// places.
constexpr const char* CLEAR_SHORTCUT = "Ctrl+Shift+X";
constexpr const char* PAUSE_SHORTCUT = "Ctrl+Shift+P";

QString keys_text(const char* shortcut) { return QKeySequence(shortcut).toString(QKeySequence::NativeText); }

}  // namespace

// ---- the queue's row above the activity log -------------------------------------------

void VocarelApp::_build_queue_controls() {
  QueueBar* bar = _log_panel->queue_bar();
  QObject::connect(bar, &QueueBar::skipRequested, this, [this] { _on_queue_skip(); });
  QObject::connect(bar, &QueueBar::clearRequested, this, [this] { _on_queue_clear(); });
  QObject::connect(bar, &QueueBar::pauseToggleRequested, this, [this] { _on_queue_pause_toggle(); });
  QObject::connect(bar, &QueueBar::rulesRequested, this, [this] { _show_reading_rules(); });

  const std::pair<const char*, void (VocarelApp::*)()> shortcuts[] = {
      {SKIP_SHORTCUT, &VocarelApp::_on_queue_skip},
      {CLEAR_SHORTCUT, &VocarelApp::_on_queue_clear},
      {PAUSE_SHORTCUT, &VocarelApp::_on_queue_pause_toggle}};
  for (const auto& [keys, handler] : shortcuts) {
    auto* shortcut = new QShortcut(QKeySequence(keys), root);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, this,
                     [this, handler = handler] { (this->*handler)(); });
  }
}

void VocarelApp::_on_queue_skip() { _session->queue_control(QueueControl::skip); }

void VocarelApp::_on_queue_clear() {
  _session->queue_control(QueueControl::clear);
  _update_queue_status();
}

void VocarelApp::_set_queue_paused(bool paused) {
  if (paused == _session->queue_paused()) return;
  _session->queue_control(paused ? QueueControl::pause : QueueControl::resume);
  _refresh_reading_texts();
  _update_window_title();
}

void VocarelApp::_on_queue_pause_toggle() { _set_queue_paused(!_session->queue_paused()); }

void VocarelApp::_update_queue_status() {
  if (!_log_panel) return;
  const SpeechQueueCounts counts = _session->queue_counts();
  // The speech worker takes and drops phrases without a record: while some wait, their count
  // is read again at the interval, since no record may come to wake the window.
  if (counts.waiting > 0 && !_queue_count_refresh.isActive())
    _queue_count_refresh.start(_components.timings.poll_ms);
  _log_panel->queue_bar()->show_queue(counts, _session->queue_paused());
}

void VocarelApp::_update_window_title() {
  if (!root) return;
  std::string title = std::string(APP_NAME) + " " + display_version();
  // Seen in the task bar as well, while the streamer is in another program.
  if (_session->queue_paused()) title += " \u2014 " + t("title_speech_paused");
  root->setWindowTitle(QString::fromStdString(title));
}

// ---- reading rules ----------------------------------------------------------------------

void VocarelApp::_show_read_aloud() {
  for (SourceCard* card : _cards)
    card->show_read_aloud(reads_platform(_session->speaking_rules(), card->slot().key));
}

void VocarelApp::_refresh_reading_texts() {
  if (_log_panel) {
    _log_panel->queue_bar()->refresh_texts(_session->queue_paused(), keys_text(SKIP_SHORTCUT),
                                           keys_text(CLEAR_SHORTCUT), keys_text(PAUSE_SHORTCUT));
    _update_queue_status();
  }
  _update_window_title();
}

void VocarelApp::_apply_voice_command_language() {
  // The language is read once for both calls, so the command phrases and the language they are
  // recognised in cannot differ.
  const std::string language = get_language();
  voice_commands->set_commands(voice_commands_for(language));
  voice_commands->set_recognition_language(std::string(recognition_language_for(language)));
}

void VocarelApp::_show_reading_rules() {
  auto* dialog = new ReadingRulesDialog(
      *settings, [this](const std::function<void()>& write) { _storing(write); }, root);
  QObject::connect(dialog, &ReadingRulesDialog::hotkey_recording, this,
                   [this](bool recording) { _on_hotkey_field_recording(recording); });
  show_centred_over(dialog, root);
}

}  // namespace vocarel
