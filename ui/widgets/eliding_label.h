// A one-line label that ends its text with "…" when the text is wider than the label,
// instead of cutting it at the edge; the whole text stays in text() and in the tooltip.
#pragma once

#include <QLabel>

namespace vocarel {

class ElidingLabel : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;

  // What the label paints: the text, shortened with "…" when it does not fit.
  QString shownText() const;

  // Any width will do: the text shortens rather than widening its window.
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace vocarel
