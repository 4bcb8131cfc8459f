// The streamer's controls over what is read and when: the speech queue's buttons with the
// waiting count and their keyboard shortcuts, the speaker toggle of each card, the reading
// rules dialog, and the voice commands' language. The rules themselves live in core.
#include <QAbstractButton>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

#include "core/i18n.h"
#include "core/voice_command_tables.h"
#include "ui/app.h"
#include "ui/app_style.h"
#include "ui/app_window_helpers.h"
#include "ui/theme.h"
#include "ui/widgets/painted_icons.h"

namespace vocarel {

namespace {

// Ctrl+Shift with a letter: no entry of the window uses these, so they work wherever the
// focus is while the window is active.
constexpr const char* SKIP_SHORTCUT = "Ctrl+Shift+S";
constexpr const char* CLEAR_SHORTCUT = "Ctrl+Shift+X";
constexpr const char* PAUSE_SHORTCUT = "Ctrl+Shift+P";

// The settings' list of names or words as the user types them: one a line, blank lines out.
std::vector<std::string> lines_as_list(const QString& text) {
  std::vector<std::string> list;
  for (const QString& line : text.split(u'\n')) {
    const std::string entry = trimmed_text(line);
    if (!entry.empty()) list.push_back(entry);
  }
  return list;
}

QString list_as_lines(const std::vector<std::string>& entries) {
  QStringList lines;
  for (const auto& entry : entries) lines << qs(entry);
  return lines.join(u'\n');
}

QString tip_with_shortcut(const char* key, const char* shortcut) {
  return qs(t(key)) + " (" + QKeySequence(shortcut).toString(QKeySequence::NativeText) + ")";
}

// The style sheet's padding and arrow are not in the box's own size hint: without this the
// longer choices of some languages are cut.
void fit_widest_choice(QComboBox* menu) {
  int widest = 0;
  for (int i = 0; i < menu->count(); ++i)
    widest = std::max(widest, menu->fontMetrics().horizontalAdvance(menu->itemText(i)));
  menu->setMinimumWidth(widest + 2 * 8 + 24);
}

QPushButton* queue_button(QWidget* parent, const char* object_name) {
  auto* button = new QPushButton(parent);
  button->setObjectName(object_name);
  button->setMinimumWidth(70);  // a longer word in another language widens it rather than being cut
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  style_primary_button(button);
  return button;
}

QSpinBox* number_box(QWidget* parent, const char* object_name, int maximum, int value) {
  auto* box = new QSpinBox(parent);
  box->setObjectName(object_name);
  box->setRange(0, maximum);
  // Typing 150 must not pass through a bound of 1 on the way: the value counts once typed.
  box->setKeyboardTracking(false);
  const QSignalBlocker quiet(box);
  box->setValue(std::clamp(value, 0, maximum));
  return box;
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

void VocarelApp::_load_reading_rules() {
  _session->set_speaking_rules(settings->speaking_rules());
  SpeechLimits limits;
  limits.max_wait_s = static_cast<int>(settings->get(setting::SPEECH_MAX_WAIT_S));
  limits.max_queue = static_cast<int>(settings->get(setting::SPEECH_MAX_QUEUE));
  tts->set_limits(limits);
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
  const SpeakingRules& rules = _session->speaking_rules();
  QWidget* dialog = make_dialog(root, "reading_rules", qs(t("rules_title")));

  auto* outer = new QVBoxLayout(dialog);
  outer->setContentsMargins(16, 16, 16, 16);
  QFrame* card = make_panel(dialog, "reading_rules_card");
  outer->addWidget(card);
  auto* grid = new QGridLayout(card);
  grid->setContentsMargins(18, 16, 18, 16);
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(8);
  int row = 0;

  auto* title = make_label(card, "text", 18, true, qs(t("rules_title")));
  grid->addWidget(title, row++, 0, 1, 2);

  auto* commands = new QCheckBox(qs(t("rules_skip_commands")), card);
  commands->setObjectName("rules_skip_commands");
  commands->setChecked(rules.skip_commands);
  grid->addWidget(commands, row++, 0, 1, 2);
  QObject::connect(commands, &QCheckBox::toggled, this,
                   [this](bool checked) { _store_reading_rule(setting::SKIP_COMMANDS, checked); });

  auto add_labelled = [&](const char* key, QWidget* control) {
    auto* label = make_label(card, "muted", 12, false, qs(t(key)));
    label->setBuddy(control);
    control->setAccessibleName(label->text());
    control->setToolTip(label->text());
    grid->addWidget(label, row, 0);
    grid->addWidget(control, row++, 1);
  };

  auto* format = new QComboBox(card);
  format->setObjectName("rules_spoken_format");
  const Fields example{{"author", "Ana"}, {"text", t("rules_example_text")}};
  format->addItems({qs(t("speak_comment", example)), qs(t("rules_example_text")),
                    qs(t("speak_comment_name_text", example))});
  format->setCurrentIndex(static_cast<int>(rules.spoken_format));
  fit_widest_choice(format);
  add_labelled("rules_spoken_format", format);
  QObject::connect(format, &QComboBox::activated, this, [this](int index) {
    _store_reading_rule(setting::SPOKEN_FORMAT,
                        std::string(spoken_format_word(static_cast<SpokenFormat>(index))));
  });

  // Emoji: left out of the speech, or said by name.
  auto* emoji = new QComboBox(card);
  emoji->setObjectName("rules_emoji_speech");
  emoji->addItems({qs(t("rules_emoji_skip")), qs(t("rules_emoji_name"))});
  emoji->setCurrentIndex(rules.emoji_speech == EmojiSpeech::skip ? 0 : 1);
  fit_widest_choice(emoji);
  add_labelled("rules_emoji_speech", emoji);
  QObject::connect(emoji, &QComboBox::activated, this, [this](int index) {
    _store_reading_rule(setting::EMOJI_SPEECH,
                        std::string(emoji_speech_word(index == 0 ? EmojiSpeech::skip : EmojiSpeech::name)));
  });

  struct NumberRule {
    const char* label_key;
    const char* object_name;
    setting::WholeKey key;
    int maximum;
    int value;
  };
  const NumberRule numbers[] = {
      {"rules_max_chars", "rules_max_chars", setting::MAX_SPOKEN_CHARS, 100'000, rules.max_spoken_chars},
      {"rules_min_gift", "rules_min_gift", setting::MIN_GIFT_DIAMONDS, 1'000'000,
       static_cast<int>(std::clamp<long long>(rules.min_gift_diamonds, 0, 1'000'000))},
      {"rules_max_wait", "rules_max_wait", setting::SPEECH_MAX_WAIT_S, 86'400,
       static_cast<int>(settings->get(setting::SPEECH_MAX_WAIT_S))},
      {"rules_max_queue", "rules_max_queue", setting::SPEECH_MAX_QUEUE, 100'000,
       static_cast<int>(settings->get(setting::SPEECH_MAX_QUEUE))},
  };
  for (const NumberRule& number : numbers) {
    QSpinBox* box = number_box(card, number.object_name, number.maximum, number.value);
    add_labelled(number.label_key, box);
    QObject::connect(box, &QSpinBox::valueChanged, this, [this, key = number.key](int value) {
      _store_reading_rule(key, static_cast<long long>(value));
    });
  }

  auto add_list = [&](const char* key, const char* object_name, const setting::ListKey& list_key,
                      const std::vector<std::string>& entries) {
    auto* label = make_label(card, "muted", 12, false, qs(t(key)));
    grid->addWidget(label, row++, 0, 1, 2);
    auto* edit = new QPlainTextEdit(card);
    edit->setObjectName(object_name);
    edit->setPlainText(list_as_lines(entries));
    edit->setAccessibleName(label->text());
    edit->setTabChangesFocus(true);
    edit->setFixedHeight(84);
    grid->addWidget(edit, row++, 0, 1, 2);
    QObject::connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, list_key] {
      _store_reading_rule(list_key, lines_as_list(edit->toPlainText()));
    });
  };
  add_list("rules_ignored_users", "rules_ignored_users", setting::IGNORED_USERS, rules.ignored_users);
  add_list("rules_banned_words", "rules_banned_words", setting::BANNED_WORDS, rules.banned_words);

  auto* action = new QComboBox(card);
  action->setObjectName("rules_banned_action");
  action->addItems({qs(t("rules_action_skip")), qs(t("rules_action_remove")), qs(t("rules_action_bleep"))});
  action->setCurrentIndex(static_cast<int>(rules.banned_words_action));
  fit_widest_choice(action);
  add_labelled("rules_banned_action", action);
  QObject::connect(action, &QComboBox::activated, this, [this](int index) {
    _store_reading_rule(setting::BANNED_WORDS_ACTION,
                        std::string(banned_words_action_word(static_cast<BannedWordsAction>(index))));
  });

  _add_hotkey_fields(card, grid, row);

  QPushButton* close = make_close_button(card, dialog, "rules_close", qs(t("rules_close")));
  grid->addWidget(close, row++, 0, 1, 2, Qt::AlignLeft);

  outer->activate();
  dialog->adjustSize();
  dialog->setMinimumSize(dialog->size());
  show_centred_over(dialog, root);
}

}  // namespace vocarel
