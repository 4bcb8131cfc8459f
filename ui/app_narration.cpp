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

#include "core/i18n.h"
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

void VocarelApp::_flush_logs() {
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

std::filesystem::path VocarelApp::_debug_log_path() const {
  // Never the shared temporary folder: the log holds viewers' words, and a link planted
  // there would lead them into another account's files.
  return (_components.temp_dir.empty() ? std::filesystem::path(".") : _components.temp_dir) /
         "vocarel_tts_debug.log";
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
  _session->test_message(platform, text);
  test_entry->clear();
}

}  // namespace vocarel
