#include "ui/widgets/whole_names_combo_box.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolTip>
#include <algorithm>

namespace vocarel {

namespace {
// Room beside the widest text: the item's own padding (a menu-style item has the most) and
// the scroll bar a long list shows.
constexpr int ITEM_PADDING_PX = 24;
constexpr int SCROLL_BAR_ROOM_PX = 16;

bool is_search_text(const QString& text) {
  return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
}
}  // namespace

WholeNamesComboBox::WholeNamesComboBox(QWidget* parent) : QComboBox(parent) {
  QObject::connect(this, &QComboBox::currentIndexChanged, this, [this] { _update_tooltip(); });
}

void WholeNamesComboBox::showPopup() {
  // Every item's text is measured, not the view's own size hint: that one only looks at the
  // rows in view, and a closed list has none.
  QAbstractItemView* list = view();
  // The search hears the keys typed into the open list. Asking for the view makes it, with its
  // popup frame, so that waits for the first opening instead of the window's construction;
  // installing the same filter again replaces it.
  list->installEventFilter(this);
  list->viewport()->installEventFilter(this);
  const QFontMetrics metrics(list->font());
  int widest = 0;
  for (int row = 0; row < count(); ++row) widest = std::max(widest, metrics.horizontalAdvance(itemText(row)));
  int wanted = widest + ITEM_PADDING_PX + 2 * list->frameWidth() + SCROLL_BAR_ROOM_PX;
  // A minimum wider than the screen would push the list's right part off it: there the
  // item's tooltip holds what the list cannot show.
  if (const QScreen* shown_on = screen()) {
    // The popup's own frame and margins go around the list.
    int around = 0;
    if (const QWidget* popup = list->parentWidget()) {
      around += popup->contentsMargins().left() + popup->contentsMargins().right();
      if (const QLayout* layout = popup->layout())
        around += layout->contentsMargins().left() + layout->contentsMargins().right();
    }
    wanted = std::min(wanted, shown_on->availableGeometry().width() - around);
  }
  list->setMinimumWidth(wanted);
  _search.clear();
  QComboBox::showPopup();
}

void WholeNamesComboBox::setHint(const QString& hint) {
  _hint = hint;
  _update_tooltip();
}

void WholeNamesComboBox::_update_tooltip() {
  const QString name = currentText();
  setToolTip(_hint.isEmpty() ? name : name.isEmpty() ? _hint : name + "\n" + _hint);
}

int WholeNamesComboBox::_text_room_px() const {
  QStyleOptionComboBox option;
  initStyleOption(&option);
  return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this).width();
}

QString WholeNamesComboBox::shownText() const {
  return fontMetrics().elidedText(currentText(), Qt::ElideMiddle, std::max(0, _text_room_px()));
}

void WholeNamesComboBox::paintEvent(QPaintEvent* /*event*/) {
  QStylePainter painter(this);
  painter.setPen(palette().color(QPalette::Text));
  QStyleOptionComboBox option;
  initStyleOption(&option);
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  option.currentText = shownText();
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

bool WholeNamesComboBox::_search_key(QKeyEvent* event) {
  const QString typed = event->text();
  const bool backspace = event->key() == Qt::Key_Backspace;
  if (!backspace && !is_search_text(typed)) return false;
  if (!_since_last_key.isValid() || _since_last_key.elapsed() > SEARCH_RESET_MS) _search.clear();
  _since_last_key.start();
  if (backspace) {
    _search.chop(1);
  } else {
    _search += typed;
  }
  if (_search.isEmpty()) return true;
  for (int row = 0; row < count(); ++row) {
    if (itemText(row).contains(_search, Qt::CaseInsensitive)) {
      view()->setCurrentIndex(model()->index(row, modelColumn(), rootModelIndex()));
      view()->scrollTo(view()->currentIndex());
      break;
    }
  }
  return true;
}

void WholeNamesComboBox::keyPressEvent(QKeyEvent* event) {
  // Typing on the closed box opens the list and searches it; Return then picks the item.
  if (is_search_text(event->text()) && event->text() != " ") {
    if (!view()->isVisible()) showPopup();
    _search_key(event);
    return;
  }
  QComboBox::keyPressEvent(event);
}

bool WholeNamesComboBox::eventFilter(QObject* watched, QEvent* event) {
  // An item's tooltip starts with its whole name, then says what the menu put on the item.
  if (watched == view()->viewport() && event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex item = view()->indexAt(help->pos());
    if (!item.isValid()) return false;
    const QString name = item.data(Qt::DisplayRole).toString();
    const QString said = item.data(Qt::ToolTipRole).toString();
    QToolTip::showText(help->globalPos(), said.isEmpty() ? name : name + "\n" + said, view()->viewport(),
                       view()->visualRect(item));
    return true;
  }
  if (watched == view() && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (_search_key(key)) return true;
  }
  return QComboBox::eventFilter(watched, event);
}

}  // namespace vocarel
