// What DarkStyle draws and measures in place of style sheets: the same padding, colours and
// minimum sizes, so the window keeps its layout.
#include "ui/widgets/dark_style.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionFrame>

#include "ui/theme.h"
#include "ui/widgets/widget_look.h"

namespace vocarel {
namespace {

// Renders the widget offscreen, so it need not be shown first. The point is read in the image's
// pixels, which match widget coordinates only at a device pixel ratio of 1.
QColor colour_at(QWidget& widget, QPoint at) { return widget.grab().toImage().pixelColor(at); }

class DarkStyleTest : public testing::Test {
 protected:
  // The name returned tells which theme took effect. A fallback theme would make the colour checks
  // meaningless, and a fatal failure here keeps the test body from running.
  void SetUp() override { ASSERT_EQ(apply_theme(VOCAREL_SOURCE_DIR), "red_theme"); }
};

TEST_F(DarkStyleTest, ButtonsTakeTheirPaddingMinimumHeightAndColours) {
  struct Case {
    const char* name;
    bool compact;
    int padding_x, min_content_height;
  };
  // The two cases differ in both numbers. With text 16 pixels high, the theme button comes to
  // max(16, 20) + 8 = 28 and the compact one to max(16, 22) + 8 = 30; taller text takes over from
  // the minimum.
  const Case cases[] = {{"theme button", false, 12, 20}, {"compact button", true, 8, 22}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QPushButton button("Apply");
    const QColor face("#123456"), hover("#654321");
    if (c.compact) {
      set_widget_look(&button, compact_button_look(face, hover));
    } else {
      // Only the two colours are set here, so the expected padding of 12 and minimum of 20 must
      // come from what the look leaves unset.
      WidgetLook look;
      look.fill = face;
      look.hover = hover;
      set_widget_look(&button, look);
    }
    const QSize text = button.fontMetrics().size(Qt::TextShowMnemonic, "Apply");
    EXPECT_EQ(button.sizeHint().width(), text.width() + 2 * c.padding_x);
    EXPECT_EQ(button.sizeHint().height(), std::max(text.height(), c.min_content_height) + 8);
    button.resize(button.sizeHint());
    // Three pixels in lies within the side padding of 12 or 8, so no letter is hit, and half
    // height keeps clear of the corners.
    EXPECT_EQ(colour_at(button, {3, button.height() / 2}), face);
  }
}

TEST_F(DarkStyleTest, DisabledButtonTakesItsDisabledColours) {
  QPushButton themed("Copy");
  WidgetLook look = compact_button_look(QColor("#dc2626"), QColor("#991b1b"));
  QPushButton compact("Copy");
  set_widget_look(&compact, look);
  // Changed only after compact was given its look. If set_widget_look kept a reference to this
  // variable instead of its own copy, compact would turn grey too and its check below would fail.
  look.disabled_fill = QColor("#3a1414");
  QPushButton greyed("Copy");
  set_widget_look(&greyed, look);
  for (QPushButton* button : {&themed, &compact, &greyed}) {
    button->setEnabled(false);
    button->resize(80, 30);
  }
  // This button has no look of its own, so the theme decides.
  EXPECT_EQ(colour_at(themed, {3, 15}), current_theme().button_disabled);
  EXPECT_EQ(colour_at(compact, {3, 15}), QColor("#dc2626"));  // keeps its colour, as it always has
  EXPECT_EQ(colour_at(greyed, {3, 15}), QColor("#3a1414"));
}

TEST_F(DarkStyleTest, EntryOutlineShowsTheFocusAndTheTextKeepsItsInset) {
  QLineEdit entry;
  entry.resize(160, entry.sizeHint().height());
  // Drawing through a hand-made option lets the focus state be switched by flag, without a shown
  // window that really holds the keyboard focus.
  QStyleOptionFrame option;
  option.initFrom(&entry);
  option.lineWidth = 1;
  const Theme& theme = current_theme();
  for (const bool focused : {false, true}) {
    SCOPED_TRACE(focused ? "focused" : "not focused");
    option.state.setFlag(QStyle::State_HasFocus, focused);
    QImage image(entry.size(), QImage::Format_RGB32);
    // Green stands for "not painted": if the style left a checked pixel alone, the comparison
    // would fail instead of matching by chance.
    image.fill(Qt::green);
    QPainter painter(&image);
    entry.style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, &entry);
    painter.end();
    // x = 80 is the middle of the 160-pixel width, so row 0 shows the straight part of the outline
    // and not a corner.
    EXPECT_EQ(image.pixelColor(80, 0), focused ? theme.entry_focus : theme.entry_border);
    EXPECT_EQ(image.pixelColor(80, entry.height() / 2), theme.entry_bg);
  }
  // One pixel of outline and 8 by 4 of padding around the text.
  EXPECT_EQ(entry.style()->subElementRect(QStyle::SE_LineEditContents, &option, &entry),
            entry.rect().adjusted(9, 5, -9, -5));
}

TEST_F(DarkStyleTest, TextBoxesKeepTheirPaddingAndColours) {
  QPlainTextEdit themed;
  QPlainTextEdit own;
  WidgetLook look;
  look.fill = QColor("#161616");
  look.padding = QMargins(6, 6, 6, 6);
  set_widget_look(&own, look);
  for (QPlainTextEdit* box : {&themed, &own}) {
    box->resize(200, 100);
    box->show();  // lays the viewport out
  }
  EXPECT_EQ(themed.viewport()->geometry().topLeft(), QPoint(5, 5));  // outline 1 + padding 4
  // Its own padding of 6 plus the outline of 1; the look replaces the theme's padding of 4.
  EXPECT_EQ(own.viewport()->geometry().topLeft(), QPoint(7, 7));
  EXPECT_EQ(themed.palette().color(QPalette::Base), current_theme().text_box_bg);
  EXPECT_EQ(themed.palette().color(QPalette::Text), current_theme().text_box_text);
}

TEST_F(DarkStyleTest, ScrollBarIsAThinHandleWithoutArrows) {
  QScrollBar bar(Qt::Vertical);
  // With a page step of 10, a handle in true proportion would be about 300 * 10 / 100010 = 0.03
  // pixels long, so the style's minimum length decides.
  bar.setRange(0, 100000);
  bar.setPageStep(10);
  bar.resize(bar.sizeHint().width(), 300);
  EXPECT_EQ(bar.sizeHint().width(), 10);

  // The bar's own initStyleOption is protected, so the option is filled by hand. It has to agree
  // with the bar's values for the rectangles to match what the bar paints.
  QStyleOptionSlider option;
  option.initFrom(&bar);
  option.orientation = Qt::Vertical;
  option.minimum = bar.minimum();
  option.maximum = bar.maximum();
  option.pageStep = bar.pageStep();
  option.sliderPosition = 0;
  option.subControls = QStyle::SC_All;
  QStyle* style = bar.style();
  EXPECT_TRUE(
      style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddLine, &bar).isEmpty());
  EXPECT_TRUE(
      style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSubLine, &bar).isEmpty());
  // A long document still leaves a handle that can be grabbed, inside a 2-pixel margin.
  const QRect handle = style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
  // The width is 10 - 2 * 2 = 6. The handle covers rows 2 to 25, so the point (5, 12) sampled next
  // lies on it.
  EXPECT_EQ(handle, QRect(2, 2, 6, 24));
  EXPECT_EQ(colour_at(bar, {5, 12}), current_theme().text_box_scrollbar);

  option.sliderPosition = bar.maximum();
  // QRect::bottom() is the last row inside the rectangle: 297 of 300, which leaves rows 298 and
  // 299 as the margin.
  EXPECT_EQ(style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar).bottom(),
            bar.height() - 3);
}

TEST_F(DarkStyleTest, OptionMenuListIsDrawnInTheThemeListColours) {
  // Qt draws the list as a menu, from the menus' palette: a window colour of the menu's own
  // parent must not show through.
  QWidget parent;
  QPalette dark = parent.palette();
  dark.setColor(QPalette::Window, QColor("#0a0a0a"));
  parent.setPalette(dark);
  // The parent owns the combo box and deletes it at the end of the test.
  auto* menu = new QComboBox(&parent);
  menu->addItems({"Português", "English", "Español"});
  menu->setCurrentIndex(0);
  parent.show();
  menu->showPopup();
  QAbstractItemView* list = menu->view();
  // The viewport is grabbed, not the whole list, because visualRect answers in viewport
  // coordinates.
  const QImage shown = list->viewport()->grab().toImage();
  const QRect current = list->visualRect(menu->model()->index(0, 0));
  const QRect other = list->visualRect(menu->model()->index(2, 0));
  const Theme& theme = current_theme();
  // The current row is highlighted as soon as the list opens. Two pixels from the left edge, the
  // sample shows the row's background and not its text.
  EXPECT_EQ(shown.pixelColor(current.left() + 2, current.center().y()), theme.option_menu_list_hover);
  EXPECT_EQ(shown.pixelColor(other.left() + 2, other.center().y()), theme.option_menu_list_bg);
  menu->hidePopup();
}

}  // namespace
}  // namespace vocarel
