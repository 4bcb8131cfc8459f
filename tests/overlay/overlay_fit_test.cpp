// The overlay at its smallest size and in edit mode: the viewer line shortens instead of
// being cut, the newest message stays whole (the font steps down first), and every text
// stays readable on the red edit backdrop.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include "ui/overlay.h"
#include "ui/widgets/eliding_label.h"

namespace vocarel {
namespace {

const std::string MIN_GEOMETRY = "220x120+0+0";

// The height the newest message takes in the message area, and the area's height.
std::pair<int, int> newest_and_room(const ChatOverlay& overlay) {
  QTextDocument* doc = overlay.text->document();
  const QTextBlock newest = doc->lastBlock().previous();  // the empty line after it is shown too
  return {static_cast<int>(doc->documentLayout()->blockBoundingRect(newest).height() +
                           doc->documentLayout()->blockBoundingRect(doc->lastBlock()).height()),
          overlay.text->viewport()->height()};
}

TEST(OverlayAtItsMinimum, TheViewerLineShortensWithItsWholeTextInTheTooltip) {
  ChatOverlay overlay(nullptr);
  overlay.set_geometry(MIN_GEOMETRY);
  overlay.show();
  overlay.set_viewer_counts({{"tiktok", 1234567}, {"tiktok2", 7654321}, {"youtube", 25000}});
  QApplication::processEvents();
  auto* line = qobject_cast<ElidingLabel*>(overlay.viewer_label.data());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text(), "[TikTok] 1.234.567  [TikTok 2] 7.654.321  [YouTube] 25.000");
  EXPECT_TRUE(line->shownText().endsWith(QChar(0x2026))) << line->shownText().toStdString();
  EXPECT_LE(line->fontMetrics().horizontalAdvance(line->shownText()), line->contentsRect().width());
  EXPECT_LE(line->geometry().right(), overlay.window->width());
  line->repaint();
  EXPECT_EQ(line->toolTip(), line->text());

  overlay.set_viewer_counts({{"youtube", 20}});  // a short line is shown as it is
  EXPECT_EQ(line->shownText(), "[YouTube] 20");
}

TEST(OverlayAtItsMinimum, TheNewestMessageIsWholeFontSteppingDownToAFloor) {
  ChatOverlay overlay(nullptr);
  overlay.set_geometry(MIN_GEOMETRY);
  overlay.show();
  QApplication::processEvents();
  overlay.add_message("youtube", RecordKind::comment, "Ana", "oi");
  EXPECT_EQ(overlay.message_point_size(), OVERLAY_MESSAGE_PT);  // a short one fits as it is

  // Two lines at the full size, which the smallest overlay has no room for.
  overlay.add_message("tiktok", RecordKind::comment, "Bia", "que live boa demais, salve galera");
  QApplication::processEvents();
  const auto [height, room] = newest_and_room(overlay);
  EXPECT_LE(height, room);
  EXPECT_LT(overlay.message_point_size(), OVERLAY_MESSAGE_PT);
  EXPECT_GE(overlay.message_point_size(), OVERLAY_MESSAGE_FLOOR_PT);
  // Every fragment has the size chosen, tags included, and the tag stays bold.
  QTextDocument* doc = overlay.text->document();
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it)
      EXPECT_EQ(it.fragment().charFormat().fontPointSize(), overlay.message_point_size());
  }
  EXPECT_EQ(doc->lastBlock().previous().begin().fragment().charFormat().fontWeight(), QFont::Bold);

  // Given room again, the messages go back to their full size.
  overlay.set_geometry("420x260+0+0");
  QApplication::processEvents();
  EXPECT_EQ(overlay.message_point_size(), OVERLAY_MESSAGE_PT);

  // Far too long for the smallest overlay even at the floor: the floor, no smaller.
  overlay.set_geometry(MIN_GEOMETRY);
  std::string endless;
  for (int i = 0; i < 40; ++i) endless += "palavra ";
  overlay.add_message("tiktok2", RecordKind::comment, "Caio", endless);
  QApplication::processEvents();
  EXPECT_EQ(overlay.message_point_size(), OVERLAY_MESSAGE_FLOOR_PT);
}

// Every colour drawn on the edit backdrop: each text and the grip, all of the message
// runs (tags, names and words) whether shown before or after edit mode began.
std::vector<std::pair<std::string, QColor>> colours_on_backdrop(const ChatOverlay& overlay) {
  std::vector<std::pair<std::string, QColor>> colours{
      {"viewer counts", overlay.viewer_label->palette().color(QPalette::WindowText)},
      {"top viewers", overlay.top_viewers_label->palette().color(QPalette::WindowText)},
      {"message area", overlay.text->palette().color(QPalette::Text)},
      {"grip", overlay._grip->color()}};
  QTextDocument* doc = overlay.text->document();
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it)
      colours.emplace_back(it.fragment().text().toStdString(),
                           it.fragment().charFormat().foreground().color());
  }
  return colours;
}

TEST(OverlayEditMode, EveryTextReadsAtLeastFourAndAHalfToOneOnTheOpaqueEditBackdrop) {
  const QColor backdrop(EDIT_COLOR);
  for (const auto& [platform, label] : PLATFORM_LABEL) {
    EXPECT_GE(contrast_ratio(ChatOverlay::tag_color(platform, true), backdrop), 4.5) << platform;
  }
  // The ratio itself: black on white is 21, a colour on itself 1, and #ef4444 on white 3.76.
  EXPECT_NEAR(contrast_ratio(QColor("#000000"), QColor("#ffffff")), 21.0, 1e-9);
  EXPECT_NEAR(contrast_ratio(QColor("#ef4444"), QColor("#ef4444")), 1.0, 1e-9);
  EXPECT_NEAR(contrast_ratio(QColor("#ef4444"), QColor("#ffffff")), 3.76, 0.01);
  // The tags as they were, on the red: the fault the edit colours mend.
  EXPECT_LT(contrast_ratio(QColor(PLATFORM_COLOR.at("tiktok").c_str()), backdrop), 1.5);

  ChatOverlay overlay(nullptr);
  overlay.set_alpha(0.3);
  overlay.set_viewer_counts({{"tiktok", 120}, {"youtube", 7}});
  overlay.set_top_viewers({"Ana", "Bia"});
  const auto normal = colours_on_backdrop(overlay);
  overlay.add_message("tiktok", RecordKind::comment, "Ana", "oi");
  overlay.set_editable(true);
  overlay.add_message("youtube", RecordKind::comment, "Bia", "ola");
  overlay.add_message("twitch", RecordKind::follow, "Caio", "");
  // Opaque while editing, so the ratio holds over any game; the chosen opacity is kept.
  EXPECT_DOUBLE_EQ(overlay.backdrop->opacity(), 1.0);
  EXPECT_DOUBLE_EQ(overlay.alpha(), 0.3);
  const auto edit = colours_on_backdrop(overlay);
  ASSERT_GT(edit.size(), 8u);
  for (const auto& [what, colour] : edit) {
    // A shape beside text needs 3:1; every text 4.5:1.
    EXPECT_GE(contrast_ratio(colour, backdrop), what == "grip" ? 3.0 : 4.5)
        << what << " " << colour.name().toStdString();
  }

  // Leaving edit mode gives every colour back, for what was shown before it and during it.
  overlay.set_editable(false);
  EXPECT_DOUBLE_EQ(overlay.backdrop->opacity(), 0.3);
  QTextDocument* doc = overlay.text->document();
  const auto first_run = [doc](int block) {
    return doc->findBlockByNumber(block).begin().fragment().charFormat().foreground().color();
  };
  EXPECT_EQ(first_run(0), QColor(PLATFORM_COLOR.at("tiktok").c_str()));
  EXPECT_EQ(first_run(1), QColor(PLATFORM_COLOR.at("youtube").c_str()));
  for (const auto& [what, colour] : colours_on_backdrop(overlay)) {
    if (what.find('[') == std::string::npos) {
      EXPECT_NE(colour, QColor(EDIT_TEXT_COLOR)) << what;  // no edit colour is left behind
    }
  }
  EXPECT_EQ(colours_on_backdrop(overlay)[1].second, normal[1].second);
  overlay.add_message("tiktok2", RecordKind::follow, "Caio", "");
  EXPECT_EQ(first_run(3), QColor(PLATFORM_COLOR.at("tiktok2").c_str()));
}

}  // namespace
}  // namespace vocarel
