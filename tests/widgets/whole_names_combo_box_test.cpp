// The open list of a voice menu shows every name whole, also names added after it was built.
#include "ui/widgets/whole_names_combo_box.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QTest>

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

TEST(WholeNamesComboBox, ANarrowClosedBoxCutsTheNameInItsMiddleAndTheTooltipHoldsItWhole) {
  WholeNamesComboBox menu;
  menu.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  menu.setMinimumContentsLength(4);
  const QString name = "Microsoft Francisca Online (Natural) - Portuguese (Brazil) (Feminina)";
  menu.addItems({"Ana", name});
  menu.setHint("Voice that reads this platform");
  menu.resize(160, menu.sizeHint().height());
  menu.setCurrentIndex(1);
  const QString shown = menu.shownText();
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  EXPECT_TRUE(shown.startsWith("Micro")) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith("na)")) << shown.toStdString();  // the end tells voices apart
  EXPECT_EQ(menu.toolTip(), name + "\nVoice that reads this platform");

  menu.setCurrentIndex(0);
  EXPECT_EQ(menu.shownText(), "Ana");
  EXPECT_EQ(menu.toolTip(), "Ana\nVoice that reads this platform");
}

TEST(WholeNamesComboBox, TypingFindsTheFirstItemThatContainsTheText) {
  WholeNamesComboBox menu;
  menu.addItems({"Antonio - Portugues (Brasil) (Neural)", "Afrikaans",
                 "Francisca - Portugues (Brasil) (Neural)", "Microsoft Francisca Online"});
  menu.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));

  // On the closed box the first key opens the list and starts the search.
  QTest::keyClicks(&menu, "fran");
  ASSERT_TRUE(menu.view()->isVisible());
  EXPECT_EQ(menu.view()->currentIndex().row(), 2);  // not only names that start with it
  QTest::keyClicks(menu.view(), "cisca - p");
  EXPECT_EQ(menu.view()->currentIndex().row(), 2);
  QTest::keyClick(menu.view(), Qt::Key_Backspace);
  EXPECT_EQ(menu.view()->currentIndex().row(), 2);
  QTest::keyClick(menu.view(), Qt::Key_Return);  // Return picks it
  EXPECT_EQ(menu.currentIndex(), 2);

  // A new search in the open list after a pause; upper case matches lower case.
  menu.showPopup();
  QTest::qWait(WholeNamesComboBox::SEARCH_RESET_MS + 50);
  QTest::keyClicks(menu.view(), "ONLINE");
  EXPECT_EQ(menu.view()->currentIndex().row(), 3);
  QTest::keyClick(menu.view(), Qt::Key_Escape);
  EXPECT_EQ(menu.currentIndex(), 2);  // leaving the list picks nothing
}

}  // namespace
}  // namespace vocarel
