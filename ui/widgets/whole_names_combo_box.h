// A drop-down menu whose open list is wide enough to show every item whole, even where the
// closed menu has to cut a long name to fit its row.
#pragma once

#include <QComboBox>

namespace vocarel {

// The list's width is measured each time it opens, not when items are added: measuring
// every item's text takes a noticeable part of the window's start-up for a hundred voices,
// and most menus are never opened.
class WholeNamesComboBox : public QComboBox {
 public:
  using QComboBox::QComboBox;

  void showPopup() override;
};

}  // namespace vocarel
