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
#include "ui/views/reading_rules_dialog.h"

namespace vocarel {

namespace {

// Ctrl+Shift with a letter: no entry of the window uses these, so they work wherever the
// focus is while the window is active.
constexpr const char* SKIP_SHORTCUT = "Ctrl+Shift+S";
constexpr const char* CLEAR_SHORTCUT = "Ctrl+Shift+X";
constexpr const char* PAUSE_SHORTCUT = "Ctrl+Shift+P";

QString tip_with_shortcut(const char* key, const char* shortcut) {
  return qs(t(key)) + " (" + QKeySequence(shortcut).toString(QKeySequence::NativeText) + ")";
}

QPushButton* queue_button(QWidget* parent, const char* object_name) {
  auto* button = new QPushButton(parent);
  button->setObjectName(object_name);
  button->setMinimumWidth(70);  // a longer word in another language widens it rather than being cut
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  style_primary_button(button);
  return button;
}

}  // namespace

// ---- the queue's row above the activity log -------------------------------------------

void VocarelApp::_build_queue_controls(QWidget* parent, QBoxLayout* column) {
  QHBoxLayout* row = nullptr;
  QWidget* line = make_row(parent, &row, 0, 0, 0, 0);
  line->setObjectName("queue_controls");
  row->setSpacing(6);
  activity_label = make_label(line, "muted", 12, true);
  activity_label->setObjectName("activity_label");
  activity_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  row->addWidget(activity_label);
  row->addStretch(1);
  queue_status_label = make_label(line, "muted", 12);
  queue_status_label->setObjectName("queue_status");
  queue_status_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(queue_status_label);
  row->addSpacing(6);
  queue_skip_btn = queue_button(line, "queue_skip");
  queue_clear_btn = queue_button(line, "queue_clear");
  queue_pause_btn = queue_button(line, "queue_pause");
  for (QPushButton* button : {queue_skip_btn, queue_clear_btn, queue_pause_btn}) row->addWidget(button);
  row->addSpacing(6);
  row->addWidget(_make_rules_button(line));
  QObject::connect(queue_skip_btn, &QPushButton::clicked, this, [this] { _on_queue_skip(); });
  QObject::connect(queue_clear_btn, &QPushButton::clicked, this, [this] { _on_queue_clear(); });
  QObject::connect(queue_pause_btn, &QPushButton::clicked, this, [this] { _on_queue_pause_toggle(); });
  column->addWidget(line);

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
  if (!queue_status_label) return;
  const SpeechQueueCounts counts = _session->queue_counts();
  // The speech worker takes and drops phrases without a record: while some wait, their count
  // is read again at the interval, since no record may come to wake the window.
  if (counts.waiting > 0 && !_queue_count_refresh.isActive())
    _queue_count_refresh.start(_components.timings.poll_ms);
  QString text = qs(t("queue_waiting")) + " " + QString::number(counts.waiting);
  // The drops go on a second line, so the row keeps its width whatever the counts grow to.
  if (counts.too_old > 0 || counts.overflow > 0) {
    text += "\n" + qs(t("queue_stale")) + " " + QString::number(counts.too_old) +
            QString::fromUtf8("  \u00B7  ") + qs(t("queue_overflow")) + " " +
            QString::number(counts.overflow);
  }
  // Paused, the row says so first and in the warning colour: nothing is read until Resume.
  if (_session->queue_paused()) text = qs(t("queue_paused_state")) + QString::fromUtf8("  \u00B7  ") + text;
  if (queue_status_label->text() != text) {
    queue_status_label->setText(text);
    style_label(queue_status_label, _session->queue_paused() ? "yellow" : "muted", 0,
                _session->queue_paused());
  }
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

QPushButton* VocarelApp::_make_rules_button(QWidget* parent) {
  rules_btn = new QPushButton(parent);
  rules_btn->setObjectName("rules_btn");
  rules_btn->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  style_primary_button(rules_btn);
  QObject::connect(rules_btn, &QPushButton::clicked, this, [this] { _show_reading_rules(); });
  return rules_btn;
}

void VocarelApp::_refresh_reading_texts() {
  if (queue_skip_btn) {
    queue_skip_btn->setText(qs(t("queue_skip")));
    queue_clear_btn->setText(qs(t("queue_clear")));
    queue_pause_btn->setText(qs(t(_session->queue_paused() ? "queue_resume" : "queue_pause")));
    queue_skip_btn->setToolTip(tip_with_shortcut("queue_skip_tip", SKIP_SHORTCUT));
    queue_clear_btn->setToolTip(tip_with_shortcut("queue_clear_tip", CLEAR_SHORTCUT));
    queue_pause_btn->setToolTip(tip_with_shortcut("queue_pause_tip", PAUSE_SHORTCUT));
    for (QPushButton* button : {queue_skip_btn, queue_clear_btn, queue_pause_btn})
      button->setAccessibleName(button->text());
    queue_status_label->setToolTip(qs(t("queue_stale_tip")) + "\n" + qs(t("queue_overflow_tip")));
    _update_queue_status();
  }
  _update_window_title();
  if (rules_btn) {
    rules_btn->setText(qs(t("rules_button")));
    rules_btn->setAccessibleName(qs(t("rules_title")));
    rules_btn->setToolTip(qs(t("tip_rules_button")));
  }
}

void VocarelApp::_apply_voice_command_language() {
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
