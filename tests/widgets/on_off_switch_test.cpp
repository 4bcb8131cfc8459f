// The switch answers the user, not the code that sets it.
#include "ui/widgets/on_off_switch.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

namespace vocarel {
namespace {

// A new switch is off, so each of the three calls really changes the state; a signal sent on
// change would be counted.
TEST(OnOffSwitch, SettingFromCodeDoesNotEmitClicked) {
  OnOffSwitch sw("Overlay");
  QSignalSpy clicked(&sw, &OnOffSwitch::clicked);
  sw.setChecked(true);
  sw.setChecked(false);
  sw.setChecked(true);
  EXPECT_TRUE(sw.isChecked());
  EXPECT_EQ(clicked.count(), 0);
}

TEST(OnOffSwitch, UserClicksAndSpaceToggleAndReportTheNewState) {
  OnOffSwitch sw("Ler comentários");
  // No layout sizes the widget here, and the click points below are worked out from its width and
  // height.
  sw.resize(sw.sizeHint());
  QSignalSpy clicked(&sw, &OnOffSwitch::clicked);

  QTest::mouseClick(&sw, Qt::LeftButton, {}, QPoint(10, sw.height() / 2));              // on the track
  QTest::mouseClick(&sw, Qt::LeftButton, {}, QPoint(sw.width() - 3, sw.height() / 2));  // on the text
  QTest::keyClick(&sw, Qt::Key_Space);

  // Fatal on a wrong count, since the lines below index the recorded signals. Starting from off,
  // three toggles report true, false, true.
  ASSERT_EQ(clicked.count(), 3);
  EXPECT_EQ(clicked.at(0).at(0).toBool(), true);
  EXPECT_EQ(clicked.at(1).at(0).toBool(), false);
  EXPECT_EQ(clicked.at(2).at(0).toBool(), true);
  EXPECT_TRUE(sw.isChecked());
}

TEST(OnOffSwitch, DisabledSwitchIgnoresTheUser) {
  OnOffSwitch sw;
  sw.resize(sw.sizeHint());
  sw.setEnabled(false);
  QSignalSpy clicked(&sw, &OnOffSwitch::clicked);
  // The same point toggles an enabled switch in the test above.
  QTest::mouseClick(&sw, Qt::LeftButton, {}, QPoint(10, sw.height() / 2));
  EXPECT_EQ(clicked.count(), 0);
  EXPECT_FALSE(sw.isChecked());
}

}  // namespace
}  // namespace vocarel
