#include "ui/widgets/painted_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace vocarel {

namespace {

// Each icon is drawn on a 16 × 16 grid; these sizes cover the usual button icon at scale
// factors 1, 1.5, 2 and 3 without the icon scaling a bitmap.
constexpr int ICON_SIZES[] = {16, 24, 32, 48};

QIcon draw_icon(const std::function<void(QPainter&)>& draw) {
  QIcon icon;
  for (const int size : ICON_SIZES) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 16.0, size / 16.0);
    draw(painter);
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

QPen line_pen(const QColor& color) {
  QPen pen(color, 1.4);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

}  // namespace

QIcon speaker_icon(bool sound_on, const QColor& color) {
  return draw_icon([sound_on, color](QPainter& painter) {
    QPainterPath body;
    body.moveTo(1.5, 6.0);
    body.lineTo(4.5, 6.0);
    body.lineTo(8.5, 2.5);
    body.lineTo(8.5, 13.5);
    body.lineTo(4.5, 10.0);
    body.lineTo(1.5, 10.0);
    body.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(body);

    painter.setPen(line_pen(color));
    painter.setBrush(Qt::NoBrush);
    if (sound_on) {
      // Two waves out of the cone: arcs around its tip, 40° above and below the axis.
      for (const double radius : {2.8, 5.3})
        painter.drawArc(QRectF(8.5 - radius, 8.0 - radius, 2 * radius, 2 * radius), -40 * 16, 80 * 16);
    } else {
      painter.drawLine(QPointF(10.5, 5.5), QPointF(15.0, 10.5));
      painter.drawLine(QPointF(15.0, 5.5), QPointF(10.5, 10.5));
    }
  });
}

QIcon clear_icon(const QColor& color) {
  return draw_icon([color](QPainter& painter) {
    painter.setPen(line_pen(color));
    painter.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
    painter.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
  });
}

}  // namespace vocarel
