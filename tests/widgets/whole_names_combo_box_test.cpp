// The open list of a voice menu shows every name whole, also names added after it was built.
#include "ui/widgets/whole_names_combo_box.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QScreen>
#include <QTest>
#include <QToolTip>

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

// A name wider than the screen: the list stops at the screen's edge, and the item's tooltip
// holds the whole name with what the menu says of the item.
TEST(WholeNamesComboBox, TheOpenListStaysOnTheScreenAndAnItemsTooltipHoldsItsWholeName) {
  WholeNamesComboBox menu;
  QString endless = "Microsoft Francisca Online (Natural)";
  const int screen_width = menu.screen()->availableGeometry().width();
  while (text_width(menu, endless) < 2 * screen_width) endless += " - Portuguese (Brazil)";
  menu.addItems({"Ana", endless});
  menu.setItemData(1, "online, needs the internet", Qt::ToolTipRole);
  menu.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));

  menu.showPopup();
  QWidget* popup = menu.view()->window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
  EXPECT_LE(menu.view()->minimumWidth(), screen_width);
  EXPECT_LE(popup->width(), screen_width);  // frame and margins included
  EXPECT_GT(popup->width(), screen_width * 3 / 4);

  QWidget* rows = menu.view()->viewport();
  const auto tooltip_of = [&](int row) {
    const QPoint at = menu.view()->visualRect(menu.model()->index(row, 0)).center();
    QHelpEvent help(QEvent::ToolTip, at, rows->mapToGlobal(at));
    QApplication::sendEvent(rows, &help);
    return QToolTip::text();
  };
  EXPECT_EQ(tooltip_of(1), endless + "\nonline, needs the internet");
  EXPECT_EQ(tooltip_of(0), "Ana");
  menu.hidePopup();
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
