#include "ui/app_style.h"

namespace vocarel {

QString button_style(const std::string& color, const std::string& hover) {
  return QString(
             "QPushButton { background-color: %1; color: #ffffff; border: none; border-radius: 6px; "
             "padding: 4px 8px; min-height: 22px; }"
             "QPushButton:hover { background-color: %2; }"
             "QPushButton:pressed { background-color: %2; }")
      .arg(QString::fromStdString(color), QString::fromStdString(hover));
}

QString label_style(const std::string& color, int point_size, bool bold) {
  return QString("QLabel { color: %1; font-size: %2px; %3 background: transparent; }")
      .arg(QString::fromStdString(color))
      .arg(point_size)
      .arg(bold ? "font-weight: bold;" : "");
}

QString transparent_style() { return "background: transparent;"; }

}  // namespace vocarel
