// The slider holds real values within its range and tells only the user's moves.
#include "ui/widgets/value_slider.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <limits>
#include <vector>

namespace vocarel {
namespace {

// 200 pixels of travel: the handle's centre runs from x = 8 to x = 208.
constexpr int WIDTH_PX = 200 + ValueSlider::HANDLE_DIAMETER_PX;
constexpr int LEFT_X = ValueSlider::HANDLE_DIAMETER_PX / 2;

std::vector<double> values_of(const QSignalSpy& spy) {
  std::vector<double> values;
  for (const auto& args : spy) values.push_back(args.at(0).toDouble());
  return values;
}

TEST(ValueSlider, SetValueHoldsTheRangeAndNeverEmits) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double from, to, start, set, expected;
  };
  const Case cases[] = {
      {0, 1, 0.3, 0.125, 0.125},        // fine values are kept as they are
      {0, 1, 0.3, 1.5, 1.0},            // above the range: the upper end
      {0, 1, 0.3, -0.2, 0.0},           // below: the lower end
      {100, 260, 175, 259.99, 259.99},  // no rounding to whole steps
      {100, 260, 175, 40, 100},        {0.2, 1.0, 0.85, 0.05, 0.2},
      {0, 1, 0.3, std::nan(""), 0.3},  // not a number: the value stays
      {0, 1, 0.3, inf, 1.0},           {0, 1, 0.3, -inf, 0.0},
      {1, 0, 0.3, 2.0, 1.0},  // a reversed range holds the same way
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << ".." << c.to << " set " << c.set);
    ValueSlider slider(c.from, c.to);
    QSignalSpy moved(&slider, &ValueSlider::userMoved);
    slider.setValue(c.start);
    slider.setValue(c.set);
    EXPECT_DOUBLE_EQ(slider.value(), c.expected);
    EXPECT_EQ(moved.count(), 0);
  }
}

TEST(ValueSlider, NewRangeHoldsTheCurrentValueSilently) {
  ValueSlider slider(0, 1);
  QSignalSpy moved(&slider, &ValueSlider::userMoved);
  slider.setValue(0.9);
  slider.setRange(0, 0.5);
  EXPECT_DOUBLE_EQ(slider.value(), 0.5);
  EXPECT_EQ(moved.count(), 0);
}

TEST(ValueSlider, PressJumpsAndDragReportsEveryStep) {
  ValueSlider slider(100, 260);
  slider.resize(WIDTH_PX, slider.sizeHint().height());
  slider.setValue(175);
  QSignalSpy moved(&slider, &ValueSlider::userMoved);
  const int y = slider.height() / 2;

  QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(LEFT_X + 100, y));  // the middle
  QTest::mouseMove(&slider, QPoint(LEFT_X + 101, y));                       // one pixel on
  QTest::mouseMove(&slider, QPoint(LEFT_X + 150, y));
  QTest::mouseMove(&slider, QPoint(WIDTH_PX + 40, y));  // past the right end
  QTest::mouseMove(&slider, QPoint(WIDTH_PX + 80, y));  // still past it: nothing new
  QTest::mouseMove(&slider, QPoint(-30, y));            // past the left end
  QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(-30, y));

  const std::vector<double> expected = {180.0, 180.8, 220.0, 260.0, 100.0};
  const auto got = values_of(moved);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-9) << i;
  EXPECT_DOUBLE_EQ(slider.value(), 100.0);

  // Without a held button, moving over the slider changes nothing.
  QTest::mouseMove(&slider, QPoint(LEFT_X + 50, y));
  EXPECT_EQ(moved.count(), 5);
  // Nor does a right click.
  QTest::mouseClick(&slider, Qt::RightButton, {}, QPoint(LEFT_X + 50, y));
  EXPECT_EQ(moved.count(), 5);
}

TEST(ValueSlider, ReversedRangeRunsFromLeftToRight) {
  ValueSlider slider(1.0, 0.0);
  slider.resize(WIDTH_PX, slider.sizeHint().height());
  QSignalSpy moved(&slider, &ValueSlider::userMoved);
  QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(LEFT_X + 50, slider.height() / 2));
  ASSERT_EQ(moved.count(), 1);
  EXPECT_NEAR(moved.at(0).at(0).toDouble(), 0.75, 1e-9);
}

TEST(ValueSlider, KeysMoveByStepsAndStopAtTheEnds) {
  ValueSlider slider(100, 260);
  slider.setValue(259.5);
  QSignalSpy moved(&slider, &ValueSlider::userMoved);

  QTest::keyClick(&slider, Qt::Key_Left);   // 1/100 of the range: 1.6
  QTest::keyClick(&slider, Qt::Key_Right);  // back, then
  QTest::keyClick(&slider, Qt::Key_Right);  // held at 260
  QTest::keyClick(&slider, Qt::Key_End);    // already there: no report
  QTest::keyClick(&slider, Qt::Key_Home);
  QTest::keyClick(&slider, Qt::Key_PageUp);

  const std::vector<double> expected = {257.9, 259.5, 260.0, 100.0, 116.0};
  const auto got = values_of(moved);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-9) << i;
}

}  // namespace
}  // namespace vocarel
