/*
 * Fits the label's text to its current width at each paint, using the same shortened string to
 * draw and to decide the tooltip.
 */
#include "ui/widgets/eliding_label.h"

#include <QPainter>
#include <QStyle>

namespace vocarel {

QString ElidingLabel::shownText() const {
  return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, contentsRect().width()));
}

QSize ElidingLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void ElidingLabel::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QString shown = shownText();
  // This replaces any tooltip set from outside, and clears it while the text fits.
  setToolTip(shown == text() ? QString() : text());
  style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(), isEnabled(),
                        shown, foregroundRole());
}

}  // namespace vocarel
