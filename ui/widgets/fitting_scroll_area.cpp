#include "ui/widgets/fitting_scroll_area.h"

#include <QResizeEvent>
#include <QScrollBar>

namespace vocarel {

FittingScrollArea::FittingScrollArea(QWidget* parent, int min_height)
    : QScrollArea(parent), _min_height(min_height) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  // Its rows take the focus, not the area: Tab goes from the cards straight into them.
  setFocusPolicy(Qt::NoFocus);
  // The window's background shows through, as it does around the other blocks.
  viewport()->setAutoFillBackground(false);
}

QSize FittingScrollArea::sizeHint() const {
  QSize hint = QScrollArea::sizeHint();
  const QWidget* content = widget();
  if (!content) return hint;
  const int width = viewport()->width() > 0 ? viewport()->width() : content->sizeHint().width();
  const int height =
      content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
  hint.setHeight(height + 2 * frameWidth());
  return hint;
}

QSize FittingScrollArea::minimumSizeHint() const {
  return {QScrollArea::minimumSizeHint().width(), std::min(_min_height, sizeHint().height())};
}

void FittingScrollArea::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  // Another width folds the rows differently: the height asked for changes with it.
  if (event->size().width() != _laid_out_width) {
    _laid_out_width = event->size().width();
    updateGeometry();
  }
}

}  // namespace vocarel

namespace vocarel {

bool FittingScrollArea::eventFilter(QObject* watched, QEvent* event) {
  // The content's layout changed (a language with longer texts): so does the height it needs,
  // which QScrollArea itself does not pass on to the window's layout.
  if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
  return QScrollArea::eventFilter(watched, event);
}

}  // namespace vocarel
