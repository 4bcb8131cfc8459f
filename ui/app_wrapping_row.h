// A row layout that keeps its widgets on one line while the width allows and otherwise
// folds them into an aligned grid of fewer columns (4, then 2, then 1), so that longer
// translations wrap onto a second line instead of being cut.
#pragma once

#include <QLayout>
#include <QList>

namespace vocarel {

class WrappingRow : public QLayout {
 public:
  WrappingRow(QWidget* parent, int horizontal_spacing, int vertical_spacing);
  ~WrappingRow() override;

  void addItem(QLayoutItem* item) override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

  // The number of columns used at the given outer width.
  int columns_for(int width) const;

  // On one line, share the spare width out between the items (the first against the left
  // end, the last against the right end) instead of leaving it after the last.
  void set_spread(bool spread) { _spread = spread; }

 private:
  QSize _arrangement(int columns) const;  // outer size of the grid with that many columns
  QList<int> _column_widths(int columns) const;
  QList<int> _row_heights(int columns) const;
  QList<int> _candidates() const;
  void _hold_folded_height(int width);

  QList<QLayoutItem*> _items;
  int _horizontal_spacing = 0;
  int _vertical_spacing = 0;
  bool _spread = false;
};

}  // namespace vocarel
