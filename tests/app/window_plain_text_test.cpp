// Text from outside (server messages, names, comments, voice names, paths and library
// errors) reaches every label, list and text area of the window as the literal text, never
// as markup that would restyle the window or plant a link in it.
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "ui/overlay.h"
#include "window_support.h"

namespace vocarel::testing {
namespace {

const std::string MARKUP = "<b style='font-size:30px'>RICH</b><a href='https://x/'>aqui</a>";  // fits a name

// The text as the label draws it: rich text comes back without its tags.
std::string shown(QLabel* label) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
  return accessible ? accessible->text(QAccessible::Name).toStdString() : std::string("(no interface)");
}

TEST(PlainText, OutsideTextReachesEveryLabelListAndTextAreaLiterally) {
  Harness h;
  h.voices = {{"v1", MARKUP, "Feminina", std::nullopt}};
  auto app = std::make_unique<VocarelApp>(h.base_dir(), h.data_dir(), h.components(), MARKUP);
  ASSERT_TRUE(drained(*app));
  find<QAbstractButton>(*app, "overlay_switch")->click();

  h.report(StatusEvent{"tiktok", SourceStatus::error, MARKUP});
  h.report(VoiceStatusEvent{VoiceStatus::error, MARKUP});
  h.report(TopViewersEvent{"tiktok", {MARKUP}});
  h.report(MessageEvent{"youtube", RecordKind::comment, MARKUP, MARKUP});
  ASSERT_TRUE(drained(*app));

  EXPECT_NE(shown(find<QLabel>(*app, "problem_label")).find(MARKUP), std::string::npos);
  EXPECT_EQ(shown(find<QLabel>(*app, "status_tiktok")), "Erro \u2014 " + MARKUP);
  EXPECT_EQ(shown(find<QLabel>(*app, "voice_cmd_status")), MARKUP);
  ChatOverlay& overlay = overlay_of(*app);
  EXPECT_EQ(shown(overlay.top_viewers_label), "Top: TikTok 1: \u2068" + MARKUP + "\u2069");
  EXPECT_NE(find<QPlainTextEdit>(*app, "log_box")->toPlainText().toStdString().find(MARKUP),
            std::string::npos);
  EXPECT_NE(overlay.text->toPlainText().toStdString().find(MARKUP), std::string::npos);
  EXPECT_EQ(find<QComboBox>(*app, "voice_tiktok_menu")->itemText(0).toStdString(), MARKUP + " (Feminina)");

  // Every other label too, whatever it shows today.
  QList<QLabel*> labels = app->main_window()->findChildren<QLabel*>();
  labels += overlay.window->findChildren<QLabel*>();
  for (QLabel* label : labels)
    EXPECT_EQ(label->textFormat(), Qt::PlainText)
        << label->objectName().toStdString() << ": " << label->text().toStdString();
}

}  // namespace
}  // namespace vocarel::testing
