// The log panel and its queue row alone: they show what they are given and report only what
// the user does.
#include "ui/views/log_panel.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "core/i18n.h"
#include "core/source_slots.h"
#include "ui/views/queue_bar.h"

namespace vocarel {
namespace {

// The fixture sets English because the tests compare literal texts such as "Resume". The language
// is shared by the whole process, so the destructor puts Portuguese back for the tests that
// follow.
struct LogPanelFixture : ::testing::Test {
  LogPanelFixture() {
    set_language("en");
    // The panel is a member, so it is built before the constructor body picks English; without
    // this call it could still show the earlier language.
    panel.refresh_texts();
  }
  ~LogPanelFixture() override { set_language("pt"); }
  template <typename Widget>
  Widget* part(const char* name) const {
    auto* found = panel.findChild<Widget*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  LogPanel panel{nullptr};
};

TEST_F(LogPanelFixture, TheBoxKeepsOnlyTheNewestLines) {
  QString lines;
  for (int i = 0; i < LOG_BOX_MAX_LINES + 3; ++i) lines += QString("line %1\n").arg(i);
  panel.append_lines(lines);
  panel.append_lines("last\n");
  const QStringList shown = part<QPlainTextEdit>("log_box")->toPlainText().split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(shown.size(), LOG_BOX_MAX_LINES);
  EXPECT_EQ(shown.front(), "line 4");
  EXPECT_EQ(shown.back(), "last");
}

TEST_F(LogPanelFixture, TheTestRowSendsTrimmedTextAsItsPlatformAndNothingForBlanks) {
  QSignalSpy sent(&panel, &LogPanel::testMessage);
  auto* entry = part<QLineEdit>("test_entry");
  entry->setText("   ");
  part<QPushButton>("test_button")->click();
  EXPECT_EQ(sent.count(), 0);
  entry->setText("  oi  ");
  // Return in the entry must send just as the button does, and the entry is emptied only after a
  // real send.
  QTest::keyClick(entry, Qt::Key_Return);
  ASSERT_EQ(sent.count(), 1);
  EXPECT_EQ(sent.at(0).at(0).value<std::string>(), std::string(SOURCE_SLOTS[0].key));
  EXPECT_EQ(sent.at(0).at(1).value<std::string>(), "oi");
  EXPECT_TRUE(entry->text().isEmpty());
}

TEST_F(LogPanelFixture, TheQueueRowShowsDropsOnASecondLineAndThePausedStateFirst) {
  QueueBar* bar = panel.queue_bar();
  QSignalSpy skipped(bar, &QueueBar::skipRequested);
  QSignalSpy rules(bar, &QueueBar::rulesRequested);
  bar->show_queue({3, 0, 0, false}, false);
  EXPECT_EQ(part<QLabel>("queue_status")->text(), QString::fromStdString(t("queue_waiting")) + " 3");
  bar->show_queue({3, 2, 1, false}, true);
  // Both non-zero drop counts share the second line, hence exactly one line break.
  const QString shown = part<QLabel>("queue_status")->text();
  EXPECT_TRUE(shown.startsWith(QString::fromStdString(t("queue_paused_state"))));
  EXPECT_EQ(shown.count('\n'), 1);
  // True stands for paused here, so the button offers to resume.
  bar->refresh_texts(true, "Ctrl+Shift+S", "Ctrl+Shift+X", "Ctrl+Shift+P");
  EXPECT_EQ(part<QPushButton>("queue_pause")->text(), "Resume");
  EXPECT_TRUE(part<QPushButton>("queue_skip")->toolTip().endsWith("(Ctrl+Shift+S)"));
  part<QPushButton>("queue_skip")->click();
  part<QPushButton>("rules_btn")->click();
  EXPECT_EQ(skipped.count() + rules.count(), 2);
}

}  // namespace
}  // namespace vocarel
