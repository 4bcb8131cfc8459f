// The lower part of the window: the queue's row (QueueBar), the activity log box, which keeps
// the newest LOG_BOX_MAX_LINES lines, and the test row that poses as a live comment. It shows
// what it is given and says what the user typed.
#pragma once

#include <QString>
#include <QWidget>
#include <string>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vocarel {

class QueueBar;

// The activity log box shows at least this many lines at any window size.
inline constexpr int LOG_BOX_MIN_LINES = 8;
// The activity log box keeps this many of the newest lines: enough to scroll back over
// several minutes of a busy live, while a twelve-hour stream no longer piles up every line
// in memory. The whole session is kept in the data folder's activity files instead.
inline constexpr int LOG_BOX_MAX_LINES = 5000;

class LogPanel : public QWidget {
  Q_OBJECT

 public:
  explicit LogPanel(QWidget* parent);

  QueueBar* queue_bar() const { return _queue_bar; }
  // Lines (each with its line feed) at the end, in one edit; the oldest beyond the limit go
  // and the box scrolls to the newest.
  void append_lines(const QString& lines);
  // Texts, names and tips in the current language.
  void refresh_texts();

 signals:
  // The test row's text (trimmed, never empty) and the platform key it poses as.
  void testMessage(const std::string& platform, const std::string& text);

 private:
  void _send_test_message();

  QueueBar* _queue_bar = nullptr;
  QPlainTextEdit* _log_box = nullptr;
  QComboBox* _test_platform = nullptr;
  QLineEdit* _test_entry = nullptr;
  QPushButton* _test_button = nullptr;
};

}  // namespace vocarel
