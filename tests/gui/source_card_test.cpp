// A source card alone: it shows what it is given without answering itself, and reports
// only what the user does.
#include "ui/views/source_card.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "core/i18n.h"
#include "ui/widgets/on_off_switch.h"

namespace vocarel {
namespace {

// Widget names end in the slot's key, so the same prefix finds the matching part on whichever card
// is given. A missing part fails the test with its prefix.
template <typename Widget>
Widget* part(const SourceCard& card, const std::string& prefix) {
  auto* found = card.findChild<Widget*>(QString::fromStdString(prefix + std::string(card.slot().key)));
  EXPECT_NE(found, nullptr) << prefix;
  return found;
}

// The spies are declared after the card because members are built in order and each spy connects
// to it. The last test switches to English, so the destructor restores Portuguese.
struct CardFixture : ::testing::Test {
  CardFixture() { set_language("pt"); }
  ~CardFixture() override { set_language("pt"); }
  SourceCard card{SOURCE_SLOTS[1], {}};
  QSignalSpy toggled{&card, &SourceCard::switchToggled};
  QSignalSpy applied{&card, &SourceCard::applyRequested};
  QSignalSpy read_aloud{&card, &SourceCard::readAloudToggled};
};

TEST_F(CardFixture, WhatCodeShowsRaisesNoSignal) {
  // Blanks around the handle are trimmed, but the "@" stays.
  card.show_handle("  @Fulano ");
  // The switch and the read-aloud button both start on, so passing false is a real change that
  // could raise a signal.
  card.show_switched_on(false);
  card.show_read_aloud(false);
  card.show_status(SourceStatus::connected, "fulano");
  EXPECT_EQ(card.entry_text(), "@Fulano");
  EXPECT_FALSE(card.switched_on());
  EXPECT_FALSE(part<QToolButton>(card, "read_aloud_")->isChecked());
  EXPECT_EQ(toggled.count() + applied.count() + read_aloud.count(), 0);
}

TEST_F(CardFixture, TheUsersActionsReachTheSignals) {
  card.show();
  part<OnOffSwitch>(card, "switch_")->click();
  ASSERT_EQ(toggled.count(), 1);
  EXPECT_FALSE(toggled.at(0).at(0).toBool());  // the switch starts on

  part<QPushButton>(card, "apply_")->click();
  // Return in the handle field must ask to apply as the button does: one click and one key press
  // make two.
  QTest::keyClick(part<QLineEdit>(card, "handle_"), Qt::Key_Return);
  EXPECT_EQ(applied.count(), 2);

  part<QToolButton>(card, "read_aloud_")->click();
  ASSERT_EQ(read_aloud.count(), 1);
  EXPECT_FALSE(read_aloud.at(0).at(0).toBool());
}

TEST_F(CardFixture, TheStatusLineNamesTheWordInTheLanguageAndTheDetailAfterADash) {
  QLabel* status = part<QLabel>(card, "status_");
  card.show_status(SourceStatus::connected, "fulano");
  EXPECT_EQ(status->text(), QString::fromUtf8("Conectado \u2014 fulano"));
  // With no detail the dash goes too, leaving the status word alone.
  card.show_status(SourceStatus::waiting, "");
  EXPECT_EQ(status->text(), "Aguardando live...");
  set_language("en");
  // Changing the language does not by itself redo the card's texts; the test asks for that before
  // reading them.
  card.refresh_texts();
  EXPECT_EQ(part<QPushButton>(card, "apply_")->text(), "Apply");
  EXPECT_TRUE(part<OnOffSwitch>(card, "switch_")->accessibleName().contains("TikTok 2"));
}

}  // namespace
}  // namespace vocarel
