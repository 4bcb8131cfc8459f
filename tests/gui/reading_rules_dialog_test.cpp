// The reading rules window alone over a real Settings: it shows what is stored, writes what
// the user changes through Settings, and follows changes made elsewhere while it is open.
#include "ui/views/reading_rules_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <fstream>
#include <stdexcept>

#include "core/i18n.h"
#include "tests/foundation/test_support.h"
#include "ui/hotkey_field.h"

namespace vocarel {
namespace {

using testing::ScratchFolder;

struct RulesFixture : ::testing::Test {
  explicit RulesFixture(const std::string& stored = "{}") {
    set_language("pt");
    std::ofstream(folder / "config.json") << stored;
    settings = std::make_unique<Settings>(folder.path());
  }
  ~RulesFixture() override {
    delete dialog.data();
    set_language("pt");
  }
  void open() {
    dialog = new ReadingRulesDialog(
        *settings,
        [this](const std::function<void()>& write) {
          ++writes;
          try {
            write();
          } catch (const std::exception& e) {
            failures.emplace_back(e.what());
          }
        },
        nullptr);
  }
  template <typename Widget>
  Widget* part(const char* name) const {
    auto* found = dialog->findChild<Widget*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  nlohmann::json stored() const {
    std::ifstream file(folder / "config.json");
    return nlohmann::json::parse(file);
  }

  ScratchFolder folder;
  std::unique_ptr<Settings> settings;
  QPointer<ReadingRulesDialog> dialog;
  int writes = 0;
  std::vector<std::string> failures;
};

struct OddlyStored : RulesFixture {
  OddlyStored()
      : RulesFixture(R"({"skip_commands": false, "spoken_format": "shout", "emoji_speech": "skip",
          "max_spoken_chars": 5000000, "min_gift_diamonds": -3, "speech_max_queue": 7,
          "ignored_users": ["ana", 5, "bia"], "banned_words_action": "remove",
          "hotkeys": {"skip": "Ctrl+Alt+S", "clear": "no such keys"}})") {}
};

TEST_F(OddlyStored, EachControlShowsTheRuleAsTheRulesReadIt) {
  open();
  EXPECT_FALSE(part<QCheckBox>("rules_skip_commands")->isChecked());
  EXPECT_EQ(part<QComboBox>("rules_spoken_format")->currentIndex(), 0);  // an unknown word: the default
  EXPECT_EQ(part<QComboBox>("rules_emoji_speech")->currentIndex(), 0);
  EXPECT_EQ(part<QComboBox>("rules_banned_action")->currentIndex(), 1);
  EXPECT_EQ(part<QSpinBox>("rules_max_chars")->value(), 0);  // read as no limit, not as 100000
  EXPECT_EQ(part<QSpinBox>("rules_min_gift")->value(), 0);
  EXPECT_EQ(part<QSpinBox>("rules_max_queue")->value(), 7);
  EXPECT_EQ(part<QPlainTextEdit>("rules_ignored_users")->toPlainText(), "ana\nbia");
  EXPECT_EQ(part<HotkeyField>("rules_hotkey_skip")->text(), "Ctrl+Alt+S");
  EXPECT_TRUE(part<HotkeyField>("rules_hotkey_clear")->text().isEmpty());
  EXPECT_EQ(writes, 0);  // showing writes nothing
}

TEST_F(RulesFixture, WhatTheUserChangesIsWrittenThroughSettings) {
  open();
  dialog->show();
  part<QCheckBox>("rules_skip_commands")->click();
  QComboBox* format = part<QComboBox>("rules_spoken_format");
  format->setCurrentIndex(1);
  emit format->activated(1);
  part<QSpinBox>("rules_max_wait")->setValue(30);
  part<QPlainTextEdit>("rules_banned_words")->setPlainText(" feio \n\nchato");
  const auto file = stored();
  EXPECT_EQ(file["skip_commands"], false);
  EXPECT_EQ(file["spoken_format"], "text_only");
  EXPECT_EQ(file["speech_max_wait_s"], 30);
  EXPECT_EQ(file["banned_words"], nlohmann::json::parse(R"(["feio", "chato"])"));
  EXPECT_EQ(writes, 4);
  // The text stays as typed while it stands for the stored list.
  EXPECT_EQ(part<QPlainTextEdit>("rules_banned_words")->toPlainText(), " feio \n\nchato");
}

// A rules window over a settings file of its own, several to a test.
struct RulesOver : RulesFixture {
  using RulesFixture::RulesFixture;
  void TestBody() override {}
};

// One menu for how a comment is spoken, over the two members an older file may hold in any
// combination: it shows what they mean together, and each choice writes both.
TEST(SpokenFormMenu, ShowsWhatBothMembersMeanAndEachChoiceWritesBoth) {
  struct Stored {
    const char* json;
    int shown;  // 0 "Ana says", 1 the text alone, 2 "Ana: "
  };
  const Stored stored_cases[] = {
      {R"({})", 0},
      {R"({"announce_name": true, "spoken_format": "name_text"})", 2},
      {R"({"announce_name": false, "spoken_format": "name_says"})", 1},  // the name off wins
      {R"({"announce_name": false, "spoken_format": "name_text"})", 1},
      {R"({"announce_name": true, "spoken_format": "text_only"})", 1},
      {R"({"announce_name": "yes", "spoken_format": 7})", 0},  // unreadable: both defaults
  };
  for (const Stored& c : stored_cases) {
    SCOPED_TRACE(c.json);
    RulesOver rig(c.json);
    rig.open();
    EXPECT_EQ(rig.part<QComboBox>("rules_spoken_format")->currentIndex(), c.shown);
    EXPECT_EQ(rig.writes, 0);
  }

  RulesOver rig(R"({"announce_name": false, "spoken_format": "name_says"})");
  rig.open();
  QComboBox* menu = rig.part<QComboBox>("rules_spoken_format");
  const std::pair<int, nlohmann::json> choices[] = {
      {2, nlohmann::json::parse(R"({"announce_name": true, "spoken_format": "name_text"})")},
      {1, nlohmann::json::parse(R"({"announce_name": false, "spoken_format": "text_only"})")},
      {0, nlohmann::json::parse(R"({"announce_name": true, "spoken_format": "name_says"})")},
  };
  for (const auto& [index, written] : choices) {
    menu->setCurrentIndex(index);
    emit menu->activated(index);
    const auto file = rig.stored();
    EXPECT_EQ(file["announce_name"], written["announce_name"]) << index;
    EXPECT_EQ(file["spoken_format"], written["spoken_format"]) << index;
    EXPECT_EQ(menu->currentIndex(), index);
  }
  // The name turned off elsewhere (the older box, a hand edit) shows as the text alone.
  rig.settings->set(setting::ANNOUNCE_NAME, false);
  EXPECT_EQ(menu->currentIndex(), 1);
  EXPECT_TRUE(rig.failures.empty());
}

TEST_F(RulesFixture, ChangesMadeElsewhereShowWithoutBeingWrittenBack) {
  open();
  settings->set(setting::MAX_SPOKEN_CHARS, 50LL);
  settings->set(setting::IGNORED_USERS, {"caio"});
  settings->set(setting::EMOJI_SPEECH, "skip");
  settings->set_hotkey("pause", "Ctrl+Alt+P");
  EXPECT_EQ(part<QSpinBox>("rules_max_chars")->value(), 50);
  EXPECT_EQ(part<QPlainTextEdit>("rules_ignored_users")->toPlainText(), "caio");
  EXPECT_EQ(part<QComboBox>("rules_emoji_speech")->currentIndex(), 0);
  EXPECT_EQ(part<HotkeyField>("rules_hotkey_pause")->text(), "Ctrl+Alt+P");
  EXPECT_EQ(writes, 0);

  // Closed, it hears nothing more (a change after it is gone must not reach it).
  dialog->close();
  QTest::qWait(0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dialog.isNull());
  settings->set(setting::MAX_SPOKEN_CHARS, 60LL);
}

TEST_F(RulesFixture, AKeyCombinationInUseIsRefusedAndRemovingOneClearsIt) {
  settings->set_hotkey("skip", "Ctrl+Alt+S");
  open();
  dialog->show();
  HotkeyField* clear = part<HotkeyField>("rules_hotkey_clear");
  QTest::keyClick(clear, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_TRUE(part<QLabel>("rules_hotkey_note")->isVisibleTo(dialog));
  EXPECT_TRUE(clear->text().isEmpty());
  EXPECT_FALSE(settings->hotkey("clear"));

  QTest::keyClick(clear, Qt::Key_X, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_FALSE(part<QLabel>("rules_hotkey_note")->isVisibleTo(dialog));
  EXPECT_EQ(clear->text(), "Ctrl+Alt+X");
  EXPECT_EQ(stored()["hotkeys"]["clear"], "Ctrl+Alt+X");

  part<QToolButton>("rules_hotkey_skip_remove")->click();
  EXPECT_TRUE(part<HotkeyField>("rules_hotkey_skip")->text().isEmpty());
  EXPECT_EQ(stored()["hotkeys"]["skip"], "");
}

TEST_F(RulesFixture, AFailedSaveKeepsTheChangeShownAndTheWindowGoesOn) {
  open();
  ASSERT_EQ(chmod(folder.path().c_str(), 0500), 0);
  part<QSpinBox>("rules_max_queue")->setValue(9);
  chmod(folder.path().c_str(), 0700);
  if (geteuid() != 0) {
    EXPECT_EQ(failures.size(), 1U);
  }
  EXPECT_EQ(settings->get(setting::SPEECH_MAX_QUEUE), 9);
  EXPECT_EQ(part<QSpinBox>("rules_max_queue")->value(), 9);
}

}  // namespace
}  // namespace vocarel
