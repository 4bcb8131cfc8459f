// A vertical scroll area that asks for the whole height of what it holds at its current
// width, so it scrolls only when the window is too short for it, and can give way down to
// a few rows when the window is. A plain QScrollArea asks for its widget's size at the
// widget's preferred width, which folding rows make too low or too high.
#pragma once

#include <QScrollArea>

namespace vocarel {

class FittingScrollArea : public QScrollArea {
  Q_OBJECT

 public:
  // min_height: the least it shows when the window is short.
  FittingScrollArea(QWidget* parent, int min_height);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int _min_height;
  int _laid_out_width = -1;
};

}  // namespace vocarel
