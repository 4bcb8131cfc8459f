// A drop-down menu of long names (the voices): the open list is wide enough to show every
// item whole (never wider than its screen), the closed box cuts a name that does not fit in
// its middle (the start and the end of a voice name tell voices apart) with the full name in
// its tooltip, each item's tooltip starts with its full name too, and typing searches the
// list for the items that contain the typed text.
#pragma once

#include <QComboBox>
#include <QElapsedTimer>
#include <QString>

namespace vocarel {

// The list's width is measured each time it opens, not when items are added: measuring
// every item's text takes a noticeable part of the window's start-up for a hundred voices,
// and most menus are never opened.
class WholeNamesComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit WholeNamesComboBox(QWidget* parent = nullptr);

  void showPopup() override;

  // A line the tooltip shows under the full name of the chosen item.
  void setHint(const QString& hint);

  // The text the closed box shows for its current item, cut to its width.
  QString shownText() const;

  // Typed text moves to the first item that contains it, ignoring case; each key within a
  // second of the previous one adds to the search, a later one starts a new search.
  static constexpr int SEARCH_RESET_MS = 1000;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int _text_room_px() const;
  void _update_tooltip();
  // Adds the key's text to the search; true when it was a search key.
  bool _search_key(QKeyEvent* event);

  QString _hint;
  QString _search;
  QElapsedTimer _since_last_key;
};

}  // namespace vocarel
