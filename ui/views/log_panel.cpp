#include "ui/views/log_panel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include "core/i18n.h"
#include "core/source_slots.h"
#include "ui/app_style.h"
#include "ui/app_window_helpers.h"
#include "ui/theme.h"
#include "ui/views/queue_bar.h"
#include "ui/widgets/widget_look.h"

namespace vocarel {

namespace {

constexpr int LOG_BOX_RADIUS_PX = 10;
constexpr int LOG_BOX_PADDING_PX = 6;

// A control that shows its own words is named by them; an empty name leaves it so.
void describe(QWidget* control, const QString& name, const char* tip_key) {
  if (!name.isEmpty()) control->setAccessibleName(name);
  control->setToolTip(qs(t(tip_key)));
  control->setAccessibleDescription(qs(t(tip_key)));
}

}  // namespace

LogPanel::LogPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("log_panel");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 4, 20, 16);
  column->setSpacing(0);

  _queue_bar = new QueueBar(this);
  column->addWidget(_queue_bar);
  column->addSpacing(4);

  _log_box = new QPlainTextEdit(this);
  _log_box->setObjectName("log_box");
  _log_box->setReadOnly(true);
  _log_box->setUndoRedoEnabled(false);  // the log only grows: no undo history to keep
  // A word wider than the box breaks where it must instead of widening the line.
  _log_box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // Whatever the window's size, the log shows its last lines; the settings above give way.
  _log_box->setMinimumHeight(LOG_BOX_MIN_LINES * _log_box->fontMetrics().lineSpacing() +
                             2 * (LOG_BOX_PADDING_PX + _log_box->frameWidth() +
                                  static_cast<int>(_log_box->document()->documentMargin())));
  WidgetLook log_look;
  log_look.fill = palette_color("panel");
  log_look.border = palette_color("border");
  log_look.text = palette_color("text");
  log_look.radius = LOG_BOX_RADIUS_PX;
  log_look.padding = QMargins(LOG_BOX_PADDING_PX, LOG_BOX_PADDING_PX, LOG_BOX_PADDING_PX, LOG_BOX_PADDING_PX);
  set_widget_look(_log_box, log_look);
  column->addWidget(_log_box, 1);
  column->addSpacing(8);

  auto* row = new QWidget(this);
  auto* row_layout = new QHBoxLayout(row);
  row_layout->setContentsMargins(0, 0, 0, 0);
  row_layout->setSpacing(0);

  _test_platform = new QComboBox(row);
  _test_platform->setObjectName("test_platform_menu");
  // One entry per narrator, posing as the first source that speaks with it.
  for (std::size_t n = 0; n < NARRATORS.size(); ++n) {
    for (const SourceSlot& slot : SOURCE_SLOTS) {
      if (slot.narrator != n) continue;
      _test_platform->addItem(qs(std::string(NARRATORS[n].platform_name)), qs(std::string(slot.key)));
      break;
    }
  }
  _test_platform->setCurrentIndex(0);
  _test_platform->setFixedWidth(100);
  row_layout->addWidget(_test_platform);
  row_layout->addSpacing(8);

  _test_entry = new QLineEdit(row);
  _test_entry->setObjectName("test_entry");
  row_layout->addWidget(_test_entry, 1);
  QObject::connect(_test_entry, &QLineEdit::returnPressed, this, [this] { _send_test_message(); });

  _test_button = new QPushButton(row);
  _test_button->setObjectName("test_button");
  _test_button->setFixedWidth(90);
  style_primary_button(_test_button);
  row_layout->addSpacing(8);
  row_layout->addWidget(_test_button);
  QObject::connect(_test_button, &QPushButton::clicked, this, [this] { _send_test_message(); });

  column->addWidget(row);
}

void LogPanel::append_lines(const QString& lines) {
  if (lines.isEmpty()) return;
  // One edit block per poll: the box lays out and trims its oldest lines once, not per line.
  // The box is read-only for the user; code may still insert at the end.
  QTextDocument* doc = _log_box->document();
  QTextCursor cursor(doc);
  cursor.beginEditBlock();
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(lines);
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
  _log_box->verticalScrollBar()->setValue(_log_box->verticalScrollBar()->maximum());
}

void LogPanel::refresh_texts() {
  _test_entry->setPlaceholderText(qs(t("test_placeholder")));
  _test_button->setText(qs(t("test_button")));
  describe(_log_box, qs(t("activity_title")), "tip_log_box");
  describe(_test_platform, qs(t("acc_test_platform")), "tip_test_platform");
  describe(_test_entry, qs(t("tip_test_entry")), "tip_test_entry");
  describe(_test_button, {}, "tip_test_button");
}

void LogPanel::_send_test_message() {
  const std::string text = trimmed_text(_test_entry->text());
  if (text.empty()) return;
  const std::string platform = _test_platform->currentData().toString().toStdString();
  _test_entry->clear();
  emit testMessage(platform, text);
}

}  // namespace vocarel
