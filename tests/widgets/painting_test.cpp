// What the painted widgets and the themed check box actually put on screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QStyleOptionButton>
#include <QTest>

#include "ui/theme.h"
#include "ui/widgets/hover_button.h"
#include "ui/widgets/on_off_switch.h"
#include "ui/widgets/rounded_panel.h"

namespace vocarel {
namespace {

const QColor BACKDROP("#00ff00");

// Colours match within a small tolerance: antialiasing may touch an edge pixel.
testing::AssertionResult same_colour(QColor got, QColor want, int tolerance = 6) {
  const bool close = std::abs(got.red() - want.red()) <= tolerance &&
                     std::abs(got.green() - want.green()) <= tolerance &&
                     std::abs(got.blue() - want.blue()) <= tolerance;
  if (close) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "got " << got.name().toStdString() << ", want "
                                     << want.name().toStdString();
}

// A widget on a green backdrop, rendered offscreen, so unpainted corners show green.
class Stage {
 public:
  explicit Stage(QWidget* child, QSize size) {
    _host.setAutoFillBackground(true);
    QPalette palette = _host.palette();
    palette.setColor(QPalette::Window, BACKDROP);
    _host.setPalette(palette);
    child->setParent(&_host);
    child->setGeometry(QRect(QPoint(10, 10), size));
    _host.resize(size.width() + 20, size.height() + 20);
  }
  // The colour at a point given in the child's coordinates.
  QColor at(int x, int y) { return _host.grab().toImage().pixelColor(x + 10, y + 10); }
  QWidget* host() { return &_host; }

 private:
  QWidget _host;
};

class Painting : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(apply_theme(VOCAREL_SOURCE_DIR), "red_theme"); }
};

TEST_F(Painting, PanelIsRoundedWithAOnePixelOutline) {
  auto* panel = new RoundedPanel();
  Stage stage(panel, {120, 60});
  EXPECT_TRUE(same_colour(stage.at(60, 30), palette_color("panel")));
  EXPECT_TRUE(same_colour(stage.at(60, 0), palette_color("border"), 2));  // top edge
  EXPECT_TRUE(same_colour(stage.at(0, 30), palette_color("border"), 2));  // left edge
  EXPECT_TRUE(same_colour(stage.at(60, 1), palette_color("panel"), 2));   // just one pixel wide
  EXPECT_TRUE(same_colour(stage.at(0, 0), BACKDROP));                     // corner cut away
  EXPECT_TRUE(same_colour(stage.at(119, 59), BACKDROP));
}

TEST_F(Painting, PanelWithOwnColoursAndNoOutline) {
  auto* card = new RoundedPanel(palette_color("card"), QColor(), 8);
  Stage stage(card, {120, 60});
  EXPECT_TRUE(same_colour(stage.at(60, 0), palette_color("card"), 2));
  EXPECT_TRUE(same_colour(stage.at(0, 0), BACKDROP));
  EXPECT_TRUE(same_colour(stage.at(3, 3), palette_color("card")));  // inside the smaller radius
}

TEST_F(Painting, SwitchTrackAndKnobFollowTheState) {
  auto* sw = new OnOffSwitch();
  Stage stage(sw, sw->sizeHint());
  const int y = sw->sizeHint().height() / 2;
  const int left = 6, right = OnOffSwitch::TRACK_WIDTH_PX - 6;
  const Theme& theme = current_theme();

  EXPECT_TRUE(same_colour(stage.at(left, y), theme.switch_knob));  // off: knob at the left
  EXPECT_TRUE(same_colour(stage.at(right, y), theme.switch_off));

  sw->setChecked(true);
  EXPECT_TRUE(same_colour(stage.at(left, y), theme.switch_on));  // on: theme colour, knob right
  EXPECT_TRUE(same_colour(stage.at(right, y), theme.switch_knob));

  sw->setOnColor(palette_color("green"));
  EXPECT_TRUE(same_colour(stage.at(left, y), palette_color("green")));
}

TEST_F(Painting, CheckBoxIndicatorUsesTheThemeEvenUnderAStyleSheet) {
  // The main window colours its check-box texts with a style sheet of their own.
  auto* box = new QCheckBox("Ler presentes");
  box->setStyleSheet("QCheckBox { color: #a3a3a3; }");
  Stage stage(box, {160, 28});
  QStyleOptionButton option;
  option.initFrom(box);
  const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
  ASSERT_EQ(indicator.width(), 20);
  const QPoint inside = indicator.topLeft() + QPoint(4, 4);  // within the box, off the tick

  EXPECT_FALSE(same_colour(stage.at(inside.x(), inside.y()), current_theme().check_box_checked));
  box->setChecked(true);
  EXPECT_TRUE(same_colour(stage.at(inside.x(), inside.y()), current_theme().check_box_checked));
}

TEST_F(Painting, OptionMenuIsOneRoundedButtonInTheThemeColour) {
  // A text colour of its own must not cost the menu its look.
  auto* menu = new QComboBox();
  menu->addItems({"Português", "English"});
  menu->setStyleSheet("QComboBox { color: #a3a3a3; }");
  Stage stage(menu, {160, 28});
  EXPECT_TRUE(same_colour(stage.at(4, 14), current_theme().option_menu_fg));
  EXPECT_TRUE(same_colour(stage.at(150, 4), current_theme().option_menu_fg));  // no separate arrow box
  EXPECT_TRUE(same_colour(stage.at(0, 0), BACKDROP, 40));                      // rounded corner
}

TEST_F(Painting, HoverButtonChangesColourUnderThePointer) {
  auto* button = new HoverButton("TikTok", QColor("#fe2c55"), QColor("#d61f43"));
  Stage stage(button, {90, 30});
  stage.host()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.host()));
  QTest::mouseMove(stage.host(), QPoint(2, 2));  // on the backdrop
  EXPECT_TRUE(same_colour(stage.at(6, 15), QColor("#fe2c55")));
  QTest::mouseMove(button, QPoint(45, 15));
  EXPECT_TRUE(same_colour(stage.at(6, 15), QColor("#d61f43")));
  QTest::mouseMove(stage.host(), QPoint(2, 2));
  EXPECT_TRUE(same_colour(stage.at(6, 15), QColor("#fe2c55")));
}

}  // namespace
}  // namespace vocarel
