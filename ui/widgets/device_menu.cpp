#include "ui/widgets/device_menu.h"

#include <QFocusEvent>
#include <utility>

namespace vocarel {

DeviceMenu::DeviceMenu(QWidget* parent) : WholeNamesComboBox(parent) {}

void DeviceMenu::setRefresh(std::function<void()> refresh) { _refresh = std::move(refresh); }

void DeviceMenu::showPopup() {
  if (_refresh) _refresh();
  WholeNamesComboBox::showPopup();
}

void DeviceMenu::focusInEvent(QFocusEvent* event) {
  // The arrow keys change a closed menu's item: the list they walk must be today's.
  if (_refresh && event->reason() != Qt::PopupFocusReason) _refresh();
  WholeNamesComboBox::focusInEvent(event);
}

}  // namespace vocarel
