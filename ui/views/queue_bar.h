// The row above the activity log: its title, the speech queue's waiting and dropped counts,
// Skip, Clear, Pause/Resume and the reading rules button. It shows what it is given and
// says what the user pressed; the queue and its shortcuts are the window's.
#pragma once

#include <QWidget>

#include "core/speech_queue.h"

class QLabel;
class QPushButton;

namespace vocarel {

class QueueBar : public QWidget {
  Q_OBJECT

 public:
  explicit QueueBar(QWidget* parent);

  // The counts on the right; paused, the row says so first and in the warning colour.
  void show_queue(const SpeechQueueCounts& counts, bool paused);
  // Words, tips (with each button's shortcut) and names in the current language.
  void refresh_texts(bool paused, const QString& skip_keys, const QString& clear_keys,
                     const QString& pause_keys);

 signals:
  void skipRequested();
  void clearRequested();
  void pauseToggleRequested();
  void rulesRequested();

 private:
  QLabel* _title = nullptr;
  QLabel* _status = nullptr;
  QPushButton* _skip = nullptr;
  QPushButton* _clear = nullptr;
  QPushButton* _pause = nullptr;
  QPushButton* _rules = nullptr;
};

}  // namespace vocarel
