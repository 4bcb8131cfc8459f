// The activity log, the narration policy with its speech debug log, the test row and
// the live-dropped alert.
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWidget>

#include "base/files/config_file.h"
#include "base/files/paths.h"
#include "core/i18n.h"
#include "core/log_format.h"
#include "core/narration.h"
#include "ui/app.h"
#include "ui/app_style.h"
#include "ui/app_window_helpers.h"
#include "ui/overlay.h"
#include "ui/theme.h"
#include "ui/widgets/widget_look.h"

namespace vocarel {

namespace {

constexpr int LOG_BOX_RADIUS_PX = 10;
constexpr int LOG_BOX_PADDING_PX = 6;

std::string trimmed(const QString& text) { return text.trimmed().toStdString(); }

}  // namespace

void VocarelApp::_append_log(const std::string& platform, RecordKind msg_kind, const std::string& author,
                             const std::string& text) {
  // Banned words are masked here too: the log is often on screen while streaming.
  const std::string line =
      activity_log_line(MessageEvent{platform, msg_kind, author, displayed_text(text, _speaking_rules)},
                        get_language(), now_hms());

  _append_log_line(line);
}

void VocarelApp::_append_log_line(const std::string& line) {
  _activity_file->append(line);
  _log_pending += QString::fromStdString(line);
  if (!_in_poll) _flush_logs();
}

void VocarelApp::_flush_logs() {
  if (_debug_log) _debug_log->flush();
  _activity_file->flush();
  // The chat log is the streamer's record of the live: losing lines is said, once per cause.
  if (_activity_file->failing()) {
    _report_problem(
        [path = path_text(_activity_file->current_path())] {
          return t("activity_file_failed", {{"text", path}});
        },
        "activity_file");
  } else {
    _clear_problem("activity_file");
  }
  if (_log_pending.isEmpty() || !log_box) return;
  // One edit block per poll: the box lays out and trims its oldest lines once, not per line.
  // The box is read-only for the user; code may still insert at the end.
  QTextDocument* doc = log_box->document();
  QTextCursor cursor(doc);
  cursor.beginEditBlock();
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(_log_pending);
  cursor.endEditBlock();
  // The oldest lines leave in an edit of their own, selected by position: an edit spanning
  // both ends, or a cursor walking block by block, would lay out every line the box holds.
  // The trailing line feed leaves one empty block after the newest line.
  if (const int excess = doc->blockCount() - 1 - LOG_BOX_MAX_LINES; excess > 0) {
    QTextCursor oldest(doc);
    oldest.beginEditBlock();
    oldest.setPosition(doc->findBlockByNumber(excess).position(), QTextCursor::KeepAnchor);
    oldest.removeSelectedText();
    oldest.endEditBlock();
  }
  _log_pending.clear();
  log_box->verticalScrollBar()->setValue(log_box->verticalScrollBar()->maximum());
}

void VocarelApp::_maybe_speak(const std::string& platform, RecordKind msg_kind, const std::string& author,
                              const std::string& text, long long diamonds) {
  // The boxes are read as they stand now: a record queued before a change follows the change.
  const ReadingToggles toggles{var_comments.get(), var_follows.get(), var_gifts.get(),
                               var_announce_name.get()};
  const auto speech = speech_for(MessageEvent{platform, msg_kind, author, text, diamonds}, toggles,
                                 get_language(), now_hms(), _speaking_rules);
  if (!speech) return;
  _log_tts_debug(speech->debug_line);
  tts->speak(speech->narrator, speech->phrase);
}

std::filesystem::path VocarelApp::_debug_log_path() const {
  // Never the shared temporary folder: the log holds viewers' words, and a link planted
  // there would lead them into another account's files.
  return (_components.temp_dir.empty() ? std::filesystem::path(".") : _components.temp_dir) /
         "vocarel_tts_debug.log";
}

void VocarelApp::_log_tts_debug(const std::string& debug_line) {
  // Kept open for the whole run; the poll flushes it, so readers see each poll's lines.
  if (!_debug_log) _debug_log = std::make_unique<AppendFile>(_debug_log_path());
  _debug_log->append(debug_line);
  if (!_in_poll) _debug_log->flush();
}

void VocarelApp::_build_log_panel(QWidget* parent) {
  auto* panel = new QWidget(parent);
  panel->setObjectName("log_panel");
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(20, 4, 20, 16);
  column->setSpacing(0);

  _build_queue_controls(panel, column);
  column->addSpacing(4);

  log_box = new QPlainTextEdit(panel);
  log_box->setObjectName("log_box");
  log_box->setReadOnly(true);
  log_box->setUndoRedoEnabled(false);  // the log only grows: no undo history to keep
  // A word wider than the box breaks where it must instead of widening the line.
  log_box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // Whatever the window's size, the log shows its last lines; the settings above give way.
  log_box->setMinimumHeight(LOG_BOX_MIN_LINES * log_box->fontMetrics().lineSpacing() +
                            2 * (LOG_BOX_PADDING_PX + log_box->frameWidth() +
                                 static_cast<int>(log_box->document()->documentMargin())));
  WidgetLook log_look;
  log_look.fill = palette_color("panel");
  log_look.border = palette_color("border");
  log_look.text = palette_color("text");
  log_look.radius = LOG_BOX_RADIUS_PX;
  log_look.padding = QMargins(LOG_BOX_PADDING_PX, LOG_BOX_PADDING_PX, LOG_BOX_PADDING_PX, LOG_BOX_PADDING_PX);
  set_widget_look(log_box, log_look);
  column->addWidget(log_box, 1);
  column->addSpacing(8);

  auto* row = new QWidget(panel);
  auto* row_layout = new QHBoxLayout(row);
  row_layout->setContentsMargins(0, 0, 0, 0);
  row_layout->setSpacing(0);

  test_platform_menu = new QComboBox(row);
  test_platform_menu->setObjectName("test_platform_menu");
  // One entry per narrator, posing as the first source that speaks with it.
  for (std::size_t n = 0; n < NARRATORS.size(); ++n) {
    for (const SourceSlot& slot : SOURCE_SLOTS) {
      if (slot.narrator != n) continue;
      test_platform_menu->addItem(qs(std::string(NARRATORS[n].platform_name)), qs(std::string(slot.key)));
      break;
    }
  }
  test_platform_menu->setCurrentIndex(0);
  test_platform_menu->setFixedWidth(100);
  row_layout->addWidget(test_platform_menu);
  row_layout->addSpacing(8);

  test_entry = new QLineEdit(row);
  test_entry->setObjectName("test_entry");
  row_layout->addWidget(test_entry, 1);
  QObject::connect(test_entry, &QLineEdit::returnPressed, this, [this] { _on_test_message(); });

  test_button = new QPushButton(row);
  test_button->setObjectName("test_button");
  test_button->setFixedWidth(90);
  style_primary_button(test_button);
  row_layout->addSpacing(8);
  row_layout->addWidget(test_button);
  QObject::connect(test_button, &QPushButton::clicked, this, [this] { _on_test_message(); });

  column->addWidget(row);
  parent->layout()->addWidget(panel);
  if (auto* box = qobject_cast<QBoxLayout*>(parent->layout())) box->setStretchFactor(panel, 1);
}

void VocarelApp::_on_test_message() {
  const std::string text = trimmed(test_entry->text());
  if (text.empty()) return;
  const std::string platform = test_platform_menu->currentData().toString().toStdString();
  const std::string author = "Teste";
  _append_log(platform, RecordKind::comment, author, text);
  _maybe_speak(platform, RecordKind::comment, author, text);
  if (const auto shown =
          overlay_record(MessageEvent{platform, RecordKind::comment, author, text}, _speaking_rules)) {
    if (var_overlay_enabled.get())
      overlay->add_message(shown->platform, shown->kind, shown->author, shown->text);
    _publish_web_overlay_line(shown->platform, shown->kind, shown->author, shown->text);
  }
  test_entry->clear();
}

void VocarelApp::_check_live_dropped(const std::string& platform, long long check_id) {
  // The live came back or the user stopped the source in the meantime: no longer news.
  if (_closing || !_live_drops.take_due(platform, check_id)) return;
  _alert_live_dropped(platform);
}

void VocarelApp::_alert_live_dropped(const std::string& platform) {
  static constexpr std::pair<int, int> TONES[] = {{880, 180}, {660, 180}, {440, 260}};
  if (tones) {
    for (const auto& [frequency_hz, duration_ms] : TONES) {
      if (!tones->beep(frequency_hz, duration_ms)) break;
    }
  }
  tts->speak(narrator_for(platform), live_dropped_phrase(platform, get_language()));
}

}  // namespace vocarel
