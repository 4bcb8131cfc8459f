#include "ui/widgets/whole_names_combo_box.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <algorithm>

namespace vocarel {

namespace {
// Room beside the widest text: the item's own padding (a menu-style item has the most) and
// the scroll bar a long list shows.
constexpr int ITEM_PADDING_PX = 24;
constexpr int SCROLL_BAR_ROOM_PX = 16;
}  // namespace

void WholeNamesComboBox::showPopup() {
  // Every item's text is measured, not the view's own size hint: that one only looks at the
  // rows in view, and a closed list has none.
  QAbstractItemView* list = view();
  const QFontMetrics metrics(list->font());
  int widest = 0;
  for (int row = 0; row < count(); ++row) widest = std::max(widest, metrics.horizontalAdvance(itemText(row)));
  list->setMinimumWidth(widest + ITEM_PADDING_PX + 2 * list->frameWidth() + SCROLL_BAR_ROOM_PX);
  QComboBox::showPopup();
}

}  // namespace vocarel
