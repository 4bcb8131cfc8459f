/*
 * Lays items out in a grid whose column count depends on the width offered. The candidate counts
 * are tried from the widest down, each measured from the items' size hints, and the first that
 * fits is used. heightForWidth and setGeometry both choose through columns_for, so the height
 * promised to Qt matches the rows really placed. Placing the items also updates the holder's
 * minimum height.
 */
#include "ui/app_wrapping_row.h"

#include <QWidget>
#include <algorithm>

namespace vocarel {

WrappingRow::WrappingRow(QWidget* parent, int horizontal_spacing, int vertical_spacing)
    : QLayout(parent), _horizontal_spacing(horizontal_spacing), _vertical_spacing(vertical_spacing) {}

// The layout owns its items and deletes them here; the widgets behind them belong to their parent
// widget. An item removed with takeAt passes to the caller.
WrappingRow::~WrappingRow() {
  while (!_items.isEmpty()) delete _items.takeFirst();
}

void WrappingRow::addItem(QLayoutItem* item) { _items.append(item); }
int WrappingRow::count() const { return static_cast<int>(_items.size()); }
QLayoutItem* WrappingRow::itemAt(int index) const {
  return (index >= 0 && index < _items.size()) ? _items[index] : nullptr;
}
QLayoutItem* WrappingRow::takeAt(int index) {
  return (index >= 0 && index < _items.size()) ? _items.takeAt(index) : nullptr;
}
Qt::Orientations WrappingRow::expandingDirections() const { return {}; }
bool WrappingRow::hasHeightForWidth() const { return true; }

QList<int> WrappingRow::_candidates() const {
  // Halving keeps the columns aligned: four toggles go 4, 2, 1.
  QList<int> result;
  // At least 1 even when empty: starting from 0, the loop would stay at 0 and never reach its end.
  // Halving rounds up, so five items try 5, 3, 2, 1.
  int columns = std::max(1, count());
  while (true) {
    result.append(columns);
    if (columns == 1) break;
    columns = (columns + 1) / 2;
  }
  return result;
}

QList<int> WrappingRow::_column_widths(int columns) const {
  QList<int> widths(columns, 0);
  for (int i = 0; i < count(); ++i)
    widths[i % columns] = std::max(widths[i % columns], _items[i]->sizeHint().width());
  return widths;
}

QList<int> WrappingRow::_row_heights(int columns) const {
  QList<int> heights((count() + columns - 1) / columns, 0);
  for (int i = 0; i < count(); ++i)
    heights[i / columns] = std::max(heights[i / columns], _items[i]->sizeHint().height());
  return heights;
}

QSize WrappingRow::_arrangement(int columns) const {
  const QMargins m = contentsMargins();
  int width = 0, height = 0;
  const QList<int> widths = _column_widths(columns);
  for (int w : widths) width += w;
  width += _horizontal_spacing * std::max(0, static_cast<int>(widths.size()) - 1);
  const QList<int> heights = _row_heights(columns);
  for (int h : heights) height += h;
  height += _vertical_spacing * std::max(0, static_cast<int>(heights.size()) - 1);
  return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

// Takes the outer width, margins included. With items 80, 100, 60 and 90 wide, spacing 10 and no
// margins, four columns need 330 + 30 = 360. At width 300 that fails; two columns need max(80, 60)
// + max(100, 90) + 10 = 190, so the answer is 2. One column is the answer even when it does not
// fit.
int WrappingRow::columns_for(int width) const {
  const QList<int> candidates = _candidates();
  for (int columns : candidates) {
    if (_arrangement(columns).width() <= width) return columns;
  }
  return 1;
}

int WrappingRow::heightForWidth(int width) const { return _arrangement(columns_for(width)).height(); }

// The width is that of a single column, so the window may shrink until the row folds. The height
// is that of one line; _hold_folded_height asks for more once the row has folded.
QSize WrappingRow::minimumSize() const {
  const QSize narrow = _arrangement(1);
  return {narrow.width(), _arrangement(std::max(1, count())).height()};
}

QSize WrappingRow::sizeHint() const { return _arrangement(std::max(1, count())); }

void WrappingRow::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  const QRect area = rect.marginsRemoved(contentsMargins());
  const int columns = columns_for(rect.width());
  const QList<int> widths = _column_widths(columns);
  const QList<int> heights = _row_heights(columns);
  int gap = _horizontal_spacing;
  // Three items 50 wide in an area of 400 get gaps of (400 - 150) / 2 = 125. The test for more
  // than one item also keeps the division away from zero.
  if (_spread && heights.size() == 1 && count() > 1) {
    int used = 0;
    for (int w : widths) used += w;
    gap = std::max(_horizontal_spacing, (area.width() - used) / (count() - 1));
  }
  int y = area.y();
  for (int row = 0; row < heights.size(); ++row) {
    int x = area.x();
    for (int column = 0; column < columns; ++column) {
      const int index = row * columns + column;
      if (index >= count()) break;
      QLayoutItem* item = _items[index];
      const QSize hint = item->sizeHint();
      // Each item keeps its hinted size, at the left of its column and centred in the row's
      // height.
      item->setGeometry(QRect(QPoint(x, y + (heights[row] - hint.height()) / 2), hint));
      x += widths[column] + gap;
    }
    y += heights[row] + _vertical_spacing;
  }
  _hold_folded_height(rect.width());
}

void WrappingRow::_hold_folded_height(int width) {
  // A short window squeezes the rows above the log down to their minimum, which is one
  // line: a folded row would lose its second line under the next row. The holder's minimum
  // follows the folding, so the squeeze goes to the widgets that can give room (the log).
  QWidget* holder = parentWidget();
  // Only a holder that has this as its own layout is changed; a nested row must not set the
  // minimum of a widget that holds other things too.
  if (holder == nullptr || holder->layout() != this) return;
  const int needed = heightForWidth(width);
  if (holder->minimumHeight() != needed) holder->setMinimumHeight(needed);
}

}  // namespace vocarel
