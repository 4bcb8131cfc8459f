// A menu of the system's playback devices, listed afresh when it is opened or reached by the
// keyboard: devices come and go while the program runs, and reading the list means starting
// the sound system, which the window does not do before it is needed.
#pragma once

#include <functional>

#include "ui/widgets/whole_names_combo_box.h"

namespace vocarel {

class DeviceMenu : public WholeNamesComboBox {
  Q_OBJECT

 public:
  explicit DeviceMenu(QWidget* parent = nullptr);

  // Called before the list opens and when the menu takes the focus, to fill it anew.
  void setRefresh(std::function<void()> refresh);

  void showPopup() override;

 protected:
  void focusInEvent(QFocusEvent* event) override;

 private:
  std::function<void()> _refresh;
};

}  // namespace vocarel
