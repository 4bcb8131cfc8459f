/*
 * Drives a ChatOverlay through its setters, its handlers and simulated pointer events, then reads
 * back its widgets, geometry string, colours and message text. The fixture records what the
 * overlay reports through its two callbacks, which lets a test tell a change made by the user from
 * one made by code: setters leave the records empty, while drags and presses add to them. Later
 * tests cover how messages are worded, coloured and trimmed to ten. The last ones destroy the
 * overlay directly, through its master window and from inside its own event, and flush Qt's
 * deferred deletions by hand to see the widgets go.
 */
#include "ui/overlay.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <cmath>
#include <memory>

#include "core/i18n.h"

namespace vocarel {
namespace {

// Googletest builds a new fixture for each test, so every test begins with a fresh overlay without
// a master window and with empty records.
class OverlayTest : public ::testing::Test {
 protected:
  // The callbacks write into this fixture's lists: the first receives the geometry string after a
  // user's move or resize, the second the new edit state after a user's press.
  void SetUp() override {
    overlay = std::make_unique<ChatOverlay>(
        nullptr, [this](const std::string& g) { geometries.push_back(g); },
        [this](bool e) { editable_changes.push_back(e); });
  }

  // Pointer helpers in screen coordinates, so a drag follows the pointer whatever the
  // widget under it does meanwhile.
  static void press(QWidget* w, Qt::MouseButton button, QPoint global) {
    QTest::mousePress(w, button, {}, w->mapFromGlobal(global));
  }
  // The point is mapped anew at each step because the window may have moved since the last one.
  // With the window at 120,110 the screen point -20,30 lies at -140,-80 relative to it.
  static void drag(QWidget* w, QPoint global) { QTest::mouseMove(w, w->mapFromGlobal(global)); }
  static void release(QWidget* w, Qt::MouseButton button, QPoint global) {
    QTest::mouseRelease(w, button, {}, w->mapFromGlobal(global));
  }

  QWidget* viewport() const { return overlay->text->viewport(); }
  QPoint window_pos() const { return overlay->window->geometry().topLeft(); }
  // Each message ends with a line break, so splitting this text gives one more entry than there
  // are messages, the last one empty.
  QString lines() const { return overlay->text->toPlainText(); }

  std::unique_ptr<ChatOverlay> overlay;
  // Geometry strings reported by the overlay, oldest first, one for each step of a drag.
  std::vector<std::string> geometries;
  // Edit states reported by the overlay, oldest first; a call to set_editable adds nothing.
  std::vector<bool> editable_changes;
};

TEST_F(OverlayTest, StartsHiddenAtDefaultsAndIgnoresBadGeometry) {
  EXPECT_FALSE(overlay->window->isVisible());
  EXPECT_FALSE(overlay->backdrop->isVisible());
  EXPECT_EQ(overlay->get_geometry(), "420x260+80+80");
  EXPECT_DOUBLE_EQ(overlay->alpha(), 0.85);
  EXPECT_FALSE(overlay->is_editable());
  EXPECT_EQ(overlay->line_count(), 0);
  EXPECT_EQ(overlay->max_lines(), 10);
  EXPECT_EQ(overlay->window->windowTitle(), "Vocarel - Overlay");
  const Qt::WindowFlags flags = overlay->window->windowFlags();
  EXPECT_TRUE(flags & Qt::FramelessWindowHint);
  EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(overlay->keep_on_top_timer().isActive());
  EXPECT_EQ(overlay->keep_on_top_timer().interval(), 400);

  // A string is taken whole or not at all: a missing offset, a zero width, a trailing space or a
  // minus in place of the plus leaves the geometry as it was. A negative offset is written after
  // the plus, as in +-80.
  for (const char* bad :
       {"", "abc", "420x260", "420x260+80", "0x260+80+80", "420x260+80+80 ", "420x260-80+80", "x+1+1"}) {
    overlay->set_geometry(bad);
    EXPECT_EQ(overlay->get_geometry(), "420x260+80+80") << bad;
  }
  EXPECT_TRUE(geometries.empty());
}

// The 220x120 minimum belongs to dragging the grip; set_geometry accepts 100x50. In 300x200+-50+10
// the window starts 50 pixels left of the screen's origin.
TEST_F(OverlayTest, GeometryRoundTripsAndMayGoBelowGripMinimum) {
  overlay->show();
  for (const char* g : {"300x200+-50+10", "100x50+0+0", "640x480+1920+-30", "420x260+80+80"}) {
    overlay->set_geometry(g);
    EXPECT_EQ(overlay->get_geometry(), g);
    // The backdrop fills the whole window and the grip sits in its bottom-right corner.
    QApplication::processEvents();
    EXPECT_EQ(overlay->backdrop->geometry(), overlay->window->rect()) << g;
    EXPECT_EQ(overlay->_grip->geometry().bottomRight(), overlay->window->rect().bottomRight()) << g;
  }
  EXPECT_TRUE(geometries.empty()) << "set_geometry is not a user move";
}

// Values outside 0.1 to 1.0 are moved to the nearer bound, infinity included.
TEST_F(OverlayTest, AlphaIsHeldWithinBounds) {
  const std::pair<double, double> cases[] = {{0.05, 0.1}, {1.5, 1.0}, {0.2, 0.2},     {0.1, 0.1},
                                             {1.0, 1.0},  {-3, 0.1},  {INFINITY, 1.0}};
  for (const auto& [given, held] : cases) {
    overlay->set_alpha(given);
    EXPECT_DOUBLE_EQ(overlay->alpha(), held) << given;
  }
  // NaN compares false with both bounds, so clamping alone would not catch it. Starting from 0.5,
  // which is neither bound nor the default, shows that the old value is kept.
  overlay->set_alpha(0.5);
  overlay->set_alpha(NAN);
  EXPECT_DOUBLE_EQ(overlay->alpha(), 0.5);
}

TEST_F(OverlayTest, ShowAndHideKeepEverythingElse) {
  overlay->set_geometry("300x200+-50+10");
  overlay->set_alpha(0.3);
  overlay->set_editable(true);
  overlay->add_message("youtube", RecordKind::comment, "Ana", "sent while hidden");

  // Showing twice and hiding twice must do no more than doing it once; the message added before
  // the first showing must still be there.
  overlay->show();
  overlay->show();
  EXPECT_TRUE(overlay->window->isVisible());
  EXPECT_TRUE(overlay->backdrop->isVisible());
  EXPECT_TRUE(lines().contains("sent while hidden"));

  overlay->hide();
  overlay->hide();
  EXPECT_FALSE(overlay->window->isVisible());
  overlay->show();
  EXPECT_EQ(overlay->get_geometry(), "300x200+-50+10");
  EXPECT_DOUBLE_EQ(overlay->alpha(), 0.3);
  EXPECT_TRUE(overlay->is_editable());
  EXPECT_EQ(overlay->line_count(), 1);
}

// Until it has a place of its own the overlay opens where the window asks, at each showing.
TEST_F(OverlayTest, WithoutAPlaceOfItsOwnItOpensWhereTheDefaultPlaceSays) {
  // Captured by reference below, so moving this rectangle changes the next answer without setting
  // the callback again.
  QRect asked{600, 40, 420, 260};
  std::vector<QSize> sizes;
  overlay->set_default_place([&](QSize size) -> std::optional<QRect> {
    sizes.push_back(size);
    return asked;
  });
  // Setting exactly the default geometry does not count as a place of its own, so the callback is
  // still asked. The 300x200+5+6 further down does count.
  overlay->set_geometry(OVERLAY_DEFAULT_GEOMETRY);  // what a new settings file holds
  overlay->show();
  EXPECT_EQ(overlay->get_geometry(), "420x260+600+40");
  // One showing asks once, and passes the overlay's current size.
  EXPECT_EQ(sizes, (std::vector<QSize>{{420, 260}}));
  overlay->hide();
  asked.moveTo(30, 500);  // the main window moved meanwhile
  overlay->show();
  EXPECT_EQ(overlay->get_geometry(), "420x260+30+500");
  EXPECT_TRUE(geometries.empty());  // a place given is not stored

  // A move by the user makes the place its own: the next showing keeps it.
  overlay->set_editable(true);
  // The window stands at 30,500, so a press at 40,510 holds it 10,10 from its corner; moving the
  // pointer to 50,530 puts the corner at 40,520.
  overlay->_start_move(40, 510);
  overlay->_do_move(50, 530);
  overlay->hide();
  overlay->show();
  EXPECT_EQ(overlay->get_geometry(), "420x260+40+520");

  // So does a stored place; and no answer leaves the overlay where it is.
  ChatOverlay stored(nullptr);
  // The callback is set before the geometry here, and the stored place still wins at the showing.
  stored.set_default_place([&](QSize) -> std::optional<QRect> { return asked; });
  stored.set_geometry("300x200+5+6");
  stored.show();
  EXPECT_EQ(stored.get_geometry(), "300x200+5+6");
  ChatOverlay unanswered(nullptr);
  unanswered.set_default_place([](QSize) -> std::optional<QRect> { return std::nullopt; });
  unanswered.show();
  EXPECT_EQ(unanswered.get_geometry(), OVERLAY_DEFAULT_GEOMETRY);
}

// set_editable changes the mode and the colours without reporting back, so code that applies a
// stored or chosen state does not receive its own change as a user's action. The chosen opacity
// still reads 0.4 during edit mode.
TEST_F(OverlayTest, EditModeColoursTheBackdropAndGripWithoutCallback) {
  overlay->set_alpha(0.4);
  overlay->set_editable(true);
  EXPECT_TRUE(overlay->is_editable());
  EXPECT_EQ(overlay->backdrop->color(), QColor("#ef4444"));
  EXPECT_EQ(overlay->_grip->color(), QColor(EDIT_TEXT_COLOR));  // seen on the red
  EXPECT_DOUBLE_EQ(overlay->alpha(), 0.4);

  overlay->set_editable(false);
  EXPECT_EQ(overlay->backdrop->color(), QColor("#140505"));
  EXPECT_EQ(overlay->_grip->color(), QColor("#3a1414"));
  EXPECT_TRUE(editable_changes.empty());
}

TEST_F(OverlayTest, RightPressOnAnyPartButTheGripTogglesEditModeOnce) {
  overlay->show();
  const QPoint at = window_pos() + QPoint(60, 40);
  // Each part is pressed directly, as the toolkit delivers a press to the widget under the
  // pointer; a press that also reached the holding window would toggle twice.
  for (QWidget* part : {static_cast<QWidget*>(overlay->viewer_label.data()),
                        static_cast<QWidget*>(overlay->top_viewers_label.data()), viewport(),
                        static_cast<QWidget*>(overlay->text.data()),
                        static_cast<QWidget*>(overlay->backdrop.data()), overlay->window.data()}) {
    // The mode carries over from one part to the next, so the expected state is taken from the one
    // just before each press. Clearing the record then makes a single entry mean a single toggle.
    const bool before = overlay->is_editable();
    editable_changes.clear();
    press(part, Qt::RightButton, at);
    release(part, Qt::RightButton, at);
    EXPECT_EQ(overlay->is_editable(), !before) << part->metaObject()->className();
    EXPECT_EQ(editable_changes, std::vector<bool>{!before}) << part->metaObject()->className();
  }
  // A right press and release toggles the mode but neither moves the window nor reports a
  // geometry.
  EXPECT_EQ(window_pos(), QPoint(80, 80));
  EXPECT_TRUE(geometries.empty());
}

TEST_F(OverlayTest, LeftDragMovesOnlyInEditMode) {
  overlay->show();
  const QPoint start = window_pos() + QPoint(100, 100);

  // The same drag is tried first outside edit mode, where it must leave the window, the record and
  // the mode untouched.
  press(viewport(), Qt::LeftButton, start);
  drag(viewport(), start + QPoint(40, 30));
  release(viewport(), Qt::LeftButton, start + QPoint(40, 30));
  EXPECT_EQ(overlay->get_geometry(), "420x260+80+80");
  EXPECT_TRUE(geometries.empty());
  EXPECT_FALSE(overlay->is_editable());

  overlay->set_editable(true);
  press(viewport(), Qt::LeftButton, start);
  drag(viewport(), start + QPoint(40, 30));
  drag(viewport(), start + QPoint(-200, -150));  // past the screen's left and top edges
  release(viewport(), Qt::LeftButton, start + QPoint(-200, -150));
  // move_start keeps the pointer's offset inside the window, here 180 - 80 = 100 on both axes, and
  // not its place on the screen.
  EXPECT_EQ(overlay->move_start(), std::make_pair(100, 100));
  // Each step puts the corner at pointer minus offset: 220,210 gives 120,110, then -20,30 gives
  // -120,-70. Nothing holds the window on the screen, and the release reports no further geometry.
  EXPECT_EQ(geometries, (std::vector<std::string>{"420x260+120+110", "420x260+-120+-70"}));
  EXPECT_EQ(overlay->get_geometry(), "420x260+-120+-70");

  // A press on a label moves the same window, once per step.
  geometries.clear();
  // The window now stands at -120,-70, so a drag of 5,5 that begins on the label ends at -115,-65.
  // One entry shows that the label and the window did not both handle the step.
  const QPoint on_label = window_pos() + overlay->viewer_label->geometry().center();
  press(overlay->viewer_label, Qt::LeftButton, on_label);
  drag(overlay->viewer_label, on_label + QPoint(5, 5));
  release(overlay->viewer_label, Qt::LeftButton, on_label + QPoint(5, 5));
  EXPECT_EQ(geometries, std::vector<std::string>{"420x260+-115+-65"});
  EXPECT_TRUE(editable_changes.empty());
}

// Unlike a move, a resize needs no edit mode beforehand: a press on the grip turns it on and
// reports that.
TEST_F(OverlayTest, GripPressEntersEditModeAndResizesDownToMinimum) {
  overlay->show();
  QWidget* grip = overlay->_grip;
  // Five pixels in from the bottom-right corner of the 420x260 window, which is on the grip.
  const QPoint corner = window_pos() + QPoint(415, 255);

  press(grip, Qt::LeftButton, corner);
  EXPECT_TRUE(overlay->is_editable());
  EXPECT_EQ(editable_changes, std::vector<bool>{true});
  // The pointer's screen position and the window's size are stored at the press. Later steps are
  // measured from these and not from the step before.
  EXPECT_EQ(overlay->resize_start(), (std::array<int, 4>{corner.x(), corner.y(), 420, 260}));

  drag(grip, corner + QPoint(50, 40));
  QApplication::processEvents();
  // The grip followed the corner; the next step is delivered to it where it now is.
  EXPECT_EQ(grip->geometry().bottomRight(), overlay->window->rect().bottomRight());
  // Counted from the press, 420 - 270 = 150 and 260 - 170 = 90. Both are under the minimum, so
  // each side is held separately, at 220 and 120.
  drag(grip, corner + QPoint(-270, -170));  // would be 150 x 90
  release(grip, Qt::LeftButton, corner + QPoint(-270, -170));
  EXPECT_EQ(geometries, (std::vector<std::string>{"470x300+80+80", "220x120+80+80"}));

  // A right press on the grip in edit mode keeps edit mode on, and a right drag resizes too.
  geometries.clear();
  // The window is 220x120 by now, so this point is again five pixels in from its corner.
  const QPoint small_corner = window_pos() + QPoint(215, 115);
  press(grip, Qt::RightButton, small_corner);
  drag(grip, small_corner + QPoint(100, 80));
  release(grip, Qt::RightButton, small_corner + QPoint(100, 80));
  EXPECT_TRUE(overlay->is_editable());
  // This record was not cleared after the first press, so its single entry shows that the second
  // press reported no change.
  EXPECT_EQ(editable_changes, std::vector<bool>{true});
  // The resize starts again from the held size: 220 + 100 by 120 + 80.
  EXPECT_EQ(geometries, std::vector<std::string>{"320x200+80+80"});
}

// The handlers are called directly here, without the press that would normally come first. Outside
// edit mode a move stores no start offset, and a resize with no start stored must not change the
// size.
TEST_F(OverlayTest, HandlersOutsideEditModeDoNothing) {
  overlay->_start_move(100, 100);
  overlay->_do_move(300, 300);
  overlay->_do_resize(900, 900);
  EXPECT_EQ(overlay->get_geometry(), "420x260+80+80");
  EXPECT_EQ(overlay->move_start(), std::make_pair(0, 0));
  EXPECT_TRUE(geometries.empty());
  EXPECT_TRUE(editable_changes.empty());
}

TEST_F(OverlayTest, InformationLinesFollowTheirSetters) {
  overlay->set_viewer_counts({{"tiktok", 1500}, {"tiktok2", std::nullopt}, {"youtube", 20}});
  EXPECT_EQ(overlay->viewer_label->text(), "[TikTok] 1.500  [YouTube] 20");
  // Counts that are all absent must empty the label, not leave the previous text standing.
  overlay->set_viewer_counts(
      {{"tiktok", std::nullopt}, {"tiktok2", std::nullopt}, {"youtube", std::nullopt}});
  EXPECT_EQ(overlay->viewer_label->text(), "");

  // A QLabel left at its automatic format would take <b> for markup and show the name without its
  // tags.
  overlay->set_top_viewers({"TikTok 1: <b>ana</b>", "TikTok 2: caio"});
  EXPECT_EQ(overlay->top_viewers_label->text(), "Top: TikTok 1: <b>ana</b>, TikTok 2: caio");
  EXPECT_EQ(overlay->top_viewers_label->textFormat(), Qt::PlainText) << "names are never markup";
  overlay->set_top_viewers({});
  EXPECT_EQ(overlay->top_viewers_label->text(), "");
}

// The character format at a position of the message area.
QTextCharFormat format_at(QTextDocument* doc, int position) {
  QTextCursor cursor(doc);
  cursor.setPosition(position + 1);  // the format of the character before the cursor
  return cursor.charFormat();
}

// A name and a message are each wrapped in U+2068 and U+2069, Unicode's isolate marks, so
// right-to-left text inside them cannot reorder the rest of the line. A follow has fixed wording
// and ignores the message passed. The first TikTok account is tagged [TikTok 1] here, although the
// viewer line calls it [TikTok].
TEST_F(OverlayTest, MessagesCarryATagInThePlatformColour) {
  struct Case {
    const char* platform;
    RecordKind kind;
    const char* author;
    const char* message;
    const char* shown;
    // Null for a platform the overlay has no tag for; its line then begins with the space that
    // would follow the tag.
    const char* tag_color;
  };
  const Case cases[] = {
      {"tiktok2", RecordKind::follow, "Ana", "ignored", "[TikTok 2] \u2068Ana\u2069 comecou a seguir!\n",
       "#25f4ee"},
      {"youtube", RecordKind::comment, "Ana", "oi", "[YouTube] \u2068Ana\u2069: \u2068oi\u2069\n", "#ff0000"},
      {"tiktok", RecordKind::comment, "Bia", "<i>kkkk</i> vc",
       "[TikTok 1] \u2068Bia\u2069: \u2068<i>kkkk</i> vc\u2069\n", "#fe2c55"},
      {"twitch", RecordKind::comment, "Caio", "hi", "[Twitch] \u2068Caio\u2069: \u2068hi\u2069\n", "#9146ff"},
      {"elsewhere", RecordKind::comment, "Caio", "hi", " \u2068Caio\u2069: \u2068hi\u2069\n", nullptr},
  };
  for (const Case& c : cases) {
    // A new overlay for each case, so the document holds just this one line and positions count
    // from its start.
    ChatOverlay fresh(nullptr);
    fresh.add_message(c.platform, c.kind, c.author, c.message);
    QTextDocument* doc = fresh.text->document();
    EXPECT_EQ(doc->toPlainText(), c.shown);
    // Without a tag indexOf gives -1, so the length becomes 0.
    const int tag_length = QString(c.shown).indexOf(']') + 1;
    if (c.tag_color) {
      const QTextCharFormat tag = format_at(doc, 0);
      EXPECT_EQ(tag.foreground().color(), QColor(c.tag_color)) << c.platform;
      EXPECT_EQ(tag.fontWeight(), QFont::Bold) << c.platform;
      EXPECT_EQ(tag.fontPointSize(), 13) << c.platform;
    }
    // Steps over the space after the tag: [Twitch] fills positions 0 to 7, the space is at 8, and
    // 9 is the first character of the rest.
    const QTextCharFormat rest = format_at(doc, tag_length + 1);
    EXPECT_EQ(rest.foreground().color(), QColor("#f1f5f9")) << c.platform;
    EXPECT_NE(rest.fontWeight(), QFont::Bold) << c.platform;
  }
}

TEST_F(OverlayTest, EventsAreWordedWholeInTheInterfaceLanguage) {
  // The language is shared by the whole program, so it is set back to "pt" below for the tests
  // that follow.
  set_language("en");
  ChatOverlay fresh(nullptr);
  // A name that looks like a placeholder must come out literally and not be filled in a second
  // time.
  fresh.add_message("tiktok", RecordKind::follow, "{text}", "comecou a seguir");
  // The number is passed apart from the Portuguese text, so the line can be worded and grouped for
  // English, 1,500 and not 1.500.
  fresh.add_message("tiktok2", RecordKind::like, "Ana", "enviou 1.500 curtidas", 1500);
  fresh.add_message("tiktok", RecordKind::question, "Bia", "what time?");
  fresh.add_message("tiktok", RecordKind::subscription, "Caio", "assinou");
  set_language("pt");
  // Read after the language was switched back: a line is worded when it is added and keeps that
  // language afterwards.
  EXPECT_EQ(fresh.text->document()->toPlainText(),
            "[TikTok 1] \u2068{text}\u2069 started following!\n"
            "[TikTok 2] \u2068Ana\u2069 sent 1,500 likes!\n"
            "[TikTok 1] \u2068Bia\u2069 asks: \u2068what time?\u2069\n"
            "[TikTok 1] \u2068Caio\u2069 subscribed!\n");
}

TEST_F(OverlayTest, KeepsTheLastTenMessagesWithTheNewestInView) {
  overlay->set_geometry("300x150+0+0");  // far too small for ten lines
  overlay->show();
  for (int i = 1; i <= 11; ++i)
    overlay->add_message("youtube", RecordKind::comment, "u", "m" + std::to_string(i));
  QApplication::processEvents();

  EXPECT_EQ(overlay->line_count(), 10);
  const QStringList shown = lines().split('\n');
  ASSERT_EQ(shown.size(), 11);  // ten lines and the empty one after the last break
  // Eleven messages were added, so m1 is gone and m2 is now the oldest.
  EXPECT_EQ(shown.front(), "[YouTube] \u2068u\u2069: \u2068m2\u2069");
  EXPECT_EQ(shown[9], "[YouTube] \u2068u\u2069: \u2068m11\u2069");

  QScrollBar* bar = overlay->text->verticalScrollBar();
  // Without this the next check would prove little: if all the text fitted, value and maximum
  // would both be 0.
  EXPECT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());
  // Blocks count from 0, so 9 is the tenth and newest message; 10 is the empty line after it.
  QTextCursor last(overlay->text->document()->findBlockByNumber(9));
  EXPECT_TRUE(overlay->text->viewport()->rect().contains(overlay->text->cursorRect(last)));

  // Making the window taller or shorter keeps the newest message at the bottom.
  overlay->set_geometry("300x130+0+0");
  QApplication::processEvents();
  EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(OverlayTest, AMessageWithLineBreaksStaysOnOneLineAndLeavesWhole) {
  // A break inside a name or a message would start what looks like a message of its own.
  overlay->add_message("tiktok", RecordKind::comment, "Ana", "one\ntwo");
  // Each break character becomes one space, so \r\n and \n\n both leave two.
  overlay->add_message("tiktok", RecordKind::comment, "Bia\r\nline", "three\n\nfour");
  for (int i = 3; i <= 10; ++i) overlay->add_message("tiktok", RecordKind::comment, "u", std::to_string(i));
  QStringList shown = lines().split('\n');
  EXPECT_EQ(shown.size(), 10 + 1);
  EXPECT_EQ(shown[0], "[TikTok 1] \u2068Ana\u2069: \u2068one two\u2069");
  EXPECT_EQ(shown[1], "[TikTok 1] \u2068Bia  line\u2069: \u2068three  four\u2069");

  // The eleventh message pushes out the first one whole. Had its break been kept, dropping one
  // line would have left "two" behind as the oldest entry.
  overlay->add_message("tiktok", RecordKind::comment, "u", "11");
  shown = lines().split('\n');
  EXPECT_EQ(shown.front(), "[TikTok 1] \u2068Bia  line\u2069: \u2068three  four\u2069");
  EXPECT_EQ(shown.size(), 10 + 1);

  // Over a long live the area keeps exactly the last ten messages.
  for (int i = 12; i <= 40; ++i) overlay->add_message("tiktok", RecordKind::comment, "u", "x\ny");
  overlay->add_message("tiktok", RecordKind::comment, "u", "41");
  shown = lines().split('\n');
  EXPECT_EQ(overlay->line_count(), 10);
  EXPECT_EQ(shown.size(), 10 + 1);
  EXPECT_EQ(shown.front(), "[TikTok 1] \u2068u\u2069: \u2068x y\u2069");
  // The last entry is the empty one after the final break, so the newest message is at size - 2.
  EXPECT_EQ(shown[shown.size() - 2],
            "[TikTok 1] \u2068u\u2069: \u2068"
            "41\u2069");
}

// Of the 25 messages added between begin_batch and end_batch the last ten remain, m15 to m24, and
// the view ends at the bottom as it does after single adds.
TEST_F(OverlayTest, ABatchKeepsTheSameTenMessagesAsSingleAdds) {
  overlay->set_geometry("300x150+0+0");
  overlay->show();
  overlay->begin_batch();
  overlay->add_message("youtube", RecordKind::comment, "Ana", "a\nb");  // leaves whole, inside the batch
  for (int i = 1; i <= 24; ++i)
    overlay->add_message("youtube", RecordKind::comment, "u", "m" + std::to_string(i));
  overlay->end_batch();
  QApplication::processEvents();

  EXPECT_EQ(overlay->line_count(), 10);
  const QStringList shown = lines().split('\n');
  ASSERT_EQ(shown.size(), 11);
  EXPECT_EQ(shown.front(), "[YouTube] \u2068u\u2069: \u2068m15\u2069");
  EXPECT_EQ(shown[9], "[YouTube] \u2068u\u2069: \u2068m24\u2069");
  QScrollBar* bar = overlay->text->verticalScrollBar();
  EXPECT_EQ(bar->value(), bar->maximum());

  // Destroying inside a batch closes it; ending it afterwards is harmless.
  overlay->begin_batch();
  overlay->add_message("youtube", RecordKind::comment, "u", "late");
  overlay->destroy();
  overlay->end_batch();
}

TEST_F(OverlayTest, DestroyIsFinalAndEveryLaterCallIsHarmless) {
  overlay->show();
  // A QPointer turns null when its widget is deleted, so it can tell a window that is merely
  // closed from one that is gone.
  QPointer<QWidget> window = overlay->window;
  overlay->destroy();
  overlay->destroy();
  EXPECT_TRUE(overlay->is_destroyed());
  EXPECT_FALSE(overlay->keep_on_top_timer().isActive());
  // The deletion is deferred, and no event loop is running in the test to carry it out, so the
  // pending deletions are delivered here.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());

  overlay->show();
  overlay->hide();
  overlay->set_alpha(0.5);
  overlay->set_geometry("300x200+0+0");
  // A destroyed overlay answers with an empty string, not with its last geometry.
  EXPECT_EQ(overlay->get_geometry(), "");
  overlay->set_editable(true);
  overlay->set_top_viewers({"a"});
  overlay->set_viewer_counts({{"tiktok", 1}});
  overlay->add_message("tiktok", RecordKind::comment, "a", "b");
  // The handlers are called too, since a pointer or timer event could still arrive after the end.
  overlay->_on_right_click();
  overlay->_start_resize(1, 1);
  overlay->_do_resize(500, 500);
  overlay->_start_move(1, 1);
  overlay->_do_move(5, 5);
  // This call must not start the timer again, which the next line checks.
  overlay->_keep_on_top_loop();
  EXPECT_FALSE(overlay->keep_on_top_timer().isActive());
  EXPECT_TRUE(geometries.empty());
  EXPECT_TRUE(editable_changes.empty());
  // The destructor must also cope with an overlay that destroy has already taken down.
  overlay.reset();
}

// The master is not the window's Qt parent, so Qt's own parent-child deletion does not reach the
// window. The overlay has to notice the master's end itself, at once, even though its widgets are
// deleted later.
TEST(OverlayLifetime, FollowsTheMasterWindow) {
  auto master = std::make_unique<QWidget>();
  ChatOverlay overlay(master.get());
  overlay.show();
  QPointer<QWidget> window = overlay.window;
  EXPECT_EQ(window->parentWidget(), nullptr) << "an owned window would vanish with a minimised owner";
  master.reset();
  EXPECT_TRUE(overlay.is_destroyed());
  EXPECT_FALSE(window->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
}

// The right press toggles edit mode, and the callback for that destroys the overlay while the
// viewport is still handling the press. Deleting the widgets at that moment would return control
// into a freed object, so they have to outlive the event.
TEST(OverlayLifetime, DestroyFromInsideItsOwnPointerEvent) {
  // Declared before it is filled because the callback captures it by reference and needs the
  // finished overlay when the press comes.
  std::unique_ptr<ChatOverlay> overlay;
  overlay = std::make_unique<ChatOverlay>(nullptr, nullptr, [&](bool) { overlay->destroy(); });
  overlay->show();
  QPointer<QWidget> viewport = overlay->text->viewport();
  QTest::mousePress(viewport, Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_TRUE(overlay->is_destroyed());
  // The release is sent only if the viewport still exists; here it reaches an overlay that is
  // already destroyed.
  if (viewport) QTest::mouseRelease(viewport, Qt::RightButton, {}, QPoint(5, 5));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace vocarel
