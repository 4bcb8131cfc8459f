// One live source's card: its title, the speaker that says whether it is read aloud, the
// on/off switch, the handle entry with its apply button, and the status line with its dot.
// The window makes one per source slot; the card knows nothing of sources or settings: it
// shows what it is given and says what the user did through its signals.
#pragma once

#include <QIcon>
#include <QWidget>
#include <string>

#include "core/source_slots.h"
#include "core/source_status.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vocarel {

class OnOffSwitch;

class SourceCard : public QWidget {
  Q_OBJECT

 public:
  // The speaker's two icons are drawn once by the window and shared by its cards.
  struct Icons {
    QIcon sound_on;
    QIcon sound_off;
  };

  // one_line_entry puts the name field and its button on the title's line.
  SourceCard(const SourceSlot& slot, Icons icons, QWidget* parent = nullptr, bool one_line_entry = false);

  const SourceSlot& slot() const { return _slot; }

  // What the entry holds, trimmed: the account as the user typed it, applied or not.
  std::string entry_text() const;
  // The chat room id field's text, trimmed; empty on cards without one (only Kick's has it).
  std::string room_text() const;
  void show_room(const std::string& room);
  bool switched_on() const;

  // Setting from code never emits the signals below.
  void show_handle(const std::string& handle);
  void show_switched_on(bool on);
  void show_read_aloud(bool on);
  // The dot's colour and the status word in the current language, with " — " and the
  // detail when there is one. dropped: the live that was read went away and the source is
  // retrying, which reads unlike a live not started yet.
  void show_status(SourceStatus status, const std::string& detail, bool dropped = false);
  // Placeholder, button text, accessible names and tips in the current language.
  void refresh_texts();

 signals:
  void switchToggled(bool on);
  void applyRequested();
  void readAloudToggled(bool on);

 private:
  void _show_read_aloud_icon();

  const SourceSlot& _slot;
  Icons _icons;
  OnOffSwitch* _switch = nullptr;
  QLineEdit* _entry = nullptr;
  QLineEdit* _room = nullptr;
  QLabel* _room_help = nullptr;
  QPushButton* _apply = nullptr;
  QToolButton* _read_aloud = nullptr;
  QLabel* _dot = nullptr;
  QLabel* _status = nullptr;
};

}  // namespace vocarel
