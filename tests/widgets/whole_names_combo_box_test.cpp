// The open list of a voice menu shows every name whole, also names added after it was built.
#include "ui/widgets/whole_names_combo_box.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QFontMetrics>

namespace vocarel {
namespace {

int text_width(const QComboBox& menu, const QString& text) {
  return menu.view()->fontMetrics().horizontalAdvance(text);
}

TEST(WholeNamesComboBox, OpenListFitsTheLongestNameEvenWhenTheMenuIsNarrow) {
  WholeNamesComboBox menu;
  menu.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  menu.setMinimumContentsLength(4);
  const QString long_name = "Microsoft Francisca Online (Natural) - Portuguese (Brazil) (Feminina)";
  menu.addItems({"Ana", long_name});
  menu.resize(120, menu.sizeHint().height());

  menu.showPopup();
  EXPECT_GE(menu.view()->minimumWidth(), text_width(menu, long_name));
  menu.hidePopup();

  // A longer name added later is measured at the next opening.
  const QString longer = long_name + " extra words that make it longer still";
  menu.addItem(longer);
  menu.showPopup();
  EXPECT_GE(menu.view()->minimumWidth(), text_width(menu, longer));
  menu.hidePopup();
  EXPECT_LT(menu.width(), text_width(menu, long_name));
}

}  // namespace
}  // namespace vocarel
