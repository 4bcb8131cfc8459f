// The window's side of the global hot keys: what "hotkeys" binds at start and after a change
// in the reading rules window, what a press does, and how a refused binding is shown.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "core/i18n.h"
#include "window_support.h"

namespace vocarel::testing {
namespace {

using Calls = std::vector<std::string>;

class Hotkeys : public WindowTest {
 protected:
  void SetUp() override { set_language("pt"); }
  void TearDown() override { set_language("pt"); }

  // The keys are bound once the window has drawn itself or polled its queue.
  void start_with_keys(const std::string& config_json) {
    start(config_json);
    ASSERT_TRUE(wait_until([this] { return h.hotkeys->post != nullptr; }));
  }
  void press(const std::string& keys) {
    ASSERT_TRUE(h.press_hotkey(keys)) << keys << " is not bound";
    drain();
    pump(10);  // the press runs from the window's event loop, after the post
  }
  void open_rules() {
    widget<QPushButton>("rules_btn")->click();
    drain();
  }
  QLineEdit* field(const std::string& action) { return widget<QLineEdit>("rules_hotkey_" + action); }
  QLabel* note() { return widget<QLabel>("rules_hotkey_note"); }
  // Pressed in a field, as the user chooses a combination.
  void choose_keys(const std::string& action, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    h.hotkeys->calls.clear();
    QTest::keyClick(field(action), key, modifiers);
    drain();
  }
  nlohmann::json stored_hotkeys() const { return stored()["hotkeys"]; }
};

// Opening the keys' connection is not part of the first frame: it waits for the paint or a poll.
TEST_F(Hotkeys, TheKeysAreNotMadeWhileTheWindowIsBuilt) {
  h.write_config(R"({"hotkeys": {"skip": "Ctrl+Alt+S"}})");
  app = h.build();
  EXPECT_EQ(h.hotkeys->post, nullptr);
  EXPECT_TRUE(h.hotkeys->calls.empty());
  window()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
  ASSERT_TRUE(wait_until([this] { return !h.hotkeys->calls.empty(); }));
  EXPECT_EQ(h.hotkeys->calls, (Calls{"unbind_all", "bind:Ctrl+Alt+S"}));
}

TEST_F(Hotkeys, StoredKeysAreBoundAtStartAndEachPressDrivesTheQueue) {
  // Any spelling the parser reads; what it cannot read binds nothing; other members stay.
  start_with_keys(
      R"({"hotkeys": {"skip": "alt + ctrl + s", "clear": "Ctrl+Banana", "pause": "Shift+F9", "mute": "Ctrl+M"}})");
  EXPECT_EQ(h.hotkeys->calls, (Calls{"unbind_all", "bind:Ctrl+Alt+S", "bind:Shift+F9"}));
  EXPECT_FALSE(widget<QLabel>("problem_label")->isVisible());

  h.speech->controls.clear();
  press("Ctrl+Alt+S");
  press("Shift+F9");
  EXPECT_EQ(widget<QPushButton>("queue_pause")->text(), "Continuar");
  press("Shift+F9");
  EXPECT_EQ(h.speech->controls, (Calls{"skip", "pause", "resume"}));
  const std::string log = h.read_debug_log();
  for (const char* line : {"] queue=skip waiting=0", "] queue=pause waiting=0", "] queue=resume waiting=0"})
    EXPECT_NE(log.find(line), std::string::npos) << line;

  // Closing lets go of the keys; a press already on its way then does nothing.
  const auto late = h.hotkeys->bound.at("Ctrl+Alt+S");
  window()->close();
  EXPECT_EQ(h.hotkeys->calls.back(), "unbind_all");
  h.speech->controls.clear();
  h.hotkeys->post(late);
  pump(20);
  EXPECT_TRUE(h.speech->controls.empty());
}

TEST_F(Hotkeys, TheRulesWindowStoresTheCanonicalTextRefusesAKeyTakenByAnotherActionAndRebinds) {
  start_with_keys(R"({"hotkeys": {"skip": "Ctrl+Alt+S", "clear": 5, "mute": "Ctrl+M"}})");
  open_rules();
  EXPECT_EQ(field("skip")->text(), "Ctrl+Alt+S");
  EXPECT_EQ(field("clear")->text(), "");
  for (const char* action : {"skip", "clear", "pause"}) {
    EXPECT_FALSE(field(action)->accessibleName().isEmpty()) << action;
    EXPECT_FALSE(field(action)->toolTip().isEmpty()) << action;
  }

  choose_keys("skip", Qt::Key_K, Qt::AltModifier | Qt::ControlModifier);
  EXPECT_EQ(stored_hotkeys(),
            nlohmann::json::parse(R"({"skip": "Ctrl+Alt+K", "clear": 5, "mute": "Ctrl+M"})"));
  EXPECT_EQ(field("skip")->text(), "Ctrl+Alt+K");
  EXPECT_EQ(h.hotkeys->calls, (Calls{"unbind_all", "bind:Ctrl+Alt+K"}));
  h.speech->controls.clear();
  press("Ctrl+Alt+K");
  EXPECT_EQ(h.speech->controls, (Calls{"skip"}));

  // The same combination for a second action is refused and said so; nothing changes.
  choose_keys("clear", Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_TRUE(note()->isVisibleTo(note()->window()));
  EXPECT_TRUE(note()->text().contains("Ctrl+Alt+K")) << note()->text().toStdString();
  EXPECT_EQ(stored_hotkeys()["clear"], 5);
  EXPECT_EQ(field("clear")->text(), "");
  EXPECT_TRUE(h.hotkeys->calls.empty());

  // A key no combination can name is refused as well.
  choose_keys("pause", Qt::Key_Exclam, Qt::ShiftModifier);
  EXPECT_EQ(note()->text().toStdString(), t("rules_hotkey_unusable"));
  EXPECT_FALSE(stored_hotkeys().contains("pause"));

  choose_keys("pause", Qt::Key_PageUp, Qt::MetaModifier | Qt::ShiftModifier);
  EXPECT_FALSE(note()->isVisibleTo(note()->window()));
  EXPECT_EQ(stored_hotkeys()["pause"], "Shift+Super+PageUp");
  EXPECT_EQ(field("pause")->text(), "Shift+Super+PageUp");
  EXPECT_EQ(h.hotkeys->calls, (Calls{"unbind_all", "bind:Ctrl+Alt+K", "bind:Shift+Super+PageUp"}));

  h.hotkeys->calls.clear();
  widget<QToolButton>("rules_hotkey_skip_remove")->click();
  drain();
  EXPECT_EQ(stored_hotkeys()["skip"], "");
  EXPECT_EQ(field("skip")->text(), "");
  EXPECT_EQ(h.hotkeys->calls, (Calls{"unbind_all", "bind:Shift+Super+PageUp"}));
  EXPECT_FALSE(h.press_hotkey("Ctrl+Alt+K"));
}

// While a field waits for keys the combinations are let go, so pressing one already bound
// reaches the field instead of running its action; they come back once no field waits.
TEST_F(Hotkeys, AFieldWaitingForKeysHoldsTheCombinationsBackUntilItIsLeft) {
  start_with_keys(R"({"hotkeys": {"skip": "Ctrl+Alt+S", "pause": "Shift+F9"}})");
  open_rules();
  QWidget* rules = field("skip")->window();
  rules->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(rules));
  h.hotkeys->calls.clear();

  field("pause")->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(wait_until([this] { return field("pause")->hasFocus(); }));
  EXPECT_EQ(h.hotkeys->calls, (Calls{"unbind_all"}));
  EXPECT_FALSE(h.press_hotkey("Ctrl+Alt+S"));  // the system would hand it to the field now

  // Pressed in the field, the skip key is judged as a choice: taken by skip, nothing skipped.
  h.speech->controls.clear();
  QTest::keyClick(field("pause"), Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
  drain();
  EXPECT_TRUE(note()->text().contains("Ctrl+Alt+S")) << note()->text().toStdString();
  EXPECT_TRUE(h.speech->controls.empty());
  // A new choice is stored but still not bound while the focus moves on to the next field.
  choose_keys("pause", Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(stored_hotkeys()["pause"], "Ctrl+Alt+P");
  field("clear")->setFocus(Qt::TabFocusReason);
  pump(20);
  EXPECT_TRUE(h.hotkeys->bound.empty()) << h.hotkeys->calls.size();

  // Leaving the fields binds both again, and a press drives the queue as before.
  widget<QWidget>("rules_skip_commands")->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(wait_until([this] { return h.hotkeys->bound.size() == 2; }));
  EXPECT_EQ(h.hotkeys->calls.back(), "bind:Ctrl+Alt+P");
  press("Ctrl+Alt+S");
  EXPECT_EQ(h.speech->controls, (Calls{"skip"}));

  // A field holding the focus when its window is closed lets the keys go back too.
  field("skip")->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(wait_until([this] { return h.hotkeys->bound.empty(); }));
  rules->close();
  ASSERT_TRUE(wait_until([this] { return h.hotkeys->bound.size() == 2; }));
}

TEST_F(Hotkeys, RefusedBindingsAreShownInTheProblemLineInTheInterfaceLanguage) {
  h.hotkeys->refuse = {{"Ctrl+Alt+T", HotkeyBinding::taken},
                       {"Ctrl+Alt+U", HotkeyBinding::unknown_key},
                       {"Ctrl+Alt+V", HotkeyBinding::unavailable}};
  start_with_keys(
      R"({"language": "en", "hotkeys": {"skip": "Ctrl+Alt+T", "clear": "Ctrl+Alt+U", "pause": "Ctrl+Alt+V"}})");
  const auto keys = [](const char* text) { return *parse_key_combination(text); };
  const auto expected = [&] {
    return hotkey_binding_problem(HotkeyBinding::taken, keys("Ctrl+Alt+T")) + " " +
           hotkey_binding_problem(HotkeyBinding::unknown_key, keys("Ctrl+Alt+U")) + " " +
           hotkey_binding_problem(HotkeyBinding::unavailable, keys("Ctrl+Alt+V"));
  };
  auto* problem = widget<QLabel>("problem_label");
  EXPECT_EQ(problem->text().toStdString(), expected());
  EXPECT_NE(problem->text().indexOf("Ctrl+Alt+T"), -1);
  EXPECT_TRUE(h.hotkeys->bound.empty());

  choose(widget<QComboBox>("language_menu"), "Deutsch");
  EXPECT_EQ(problem->text().toStdString(), expected());
  EXPECT_TRUE(problem->text().startsWith("Das Tastenk")) << problem->text().toStdString();
}

}  // namespace
}  // namespace vocarel::testing
