// What a new user meets in the window: a voice of their language without choosing one,
// the voice menus in that language's order, the "hear it" buttons, the sliders' values,
// a name and a tooltip on every control, the focus order, and problems worded in the
// interface language.
#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QPushButton>

#include "core/i18n.h"
#include "ui/widgets/value_slider.h"
#include "ui/widgets/whole_names_combo_box.h"
#include "window_support.h"

namespace vocarel::testing {
namespace {

using Configured = std::tuple<std::string, std::optional<std::string>, int, double>;

// Builds a voice that states its language outright. The third field stays empty, and the one-entry
// list is what tells these apart from the online voices below, which carry no list.
Voice local(const std::string& id, const std::string& name, const std::string& language) {
  return {id, name, "", std::vector<std::string>{language}};
}

// espeak-ng's shape: the local voices alphabetically (Afrikaans first), then the online ones.
std::vector<Voice> catalogue() {
  // The order is far from the one the menus should show, so a menu that merely copied the
  // catalogue would fail the ordering check.
  std::vector<Voice> voices = {local("af", "Afrikaans", "af"), local("en-us", "English (America)", "en-us"),
                               local("pt-br", "Portuguese (Brazil)", "pt-br")};
  // With nullopt for the languages, the "pt-BR" part of the id and name is the one hint of what
  // such a voice speaks. The id is the name with "edge:" before it, so tests expect the name in a
  // menu and the id in the engine and the store.
  for (const char* name : {"pt-BR-AntonioNeural", "en-US-GuyNeural", "de-DE-KatjaNeural"})
    voices.push_back({std::string("edge:") + name, name, "", std::nullopt});
  return voices;
}

// Fixture for tests that read the window by object name and the speech fake by narrator. Tests
// fill h.voices before start(), so the menus are built from that catalogue.
class Controls : public WindowTest {
 protected:
  // The interface language is set through a free function, not through the window, so a test that
  // ends in another language would hand it to the next one. Both SetUp and TearDown put Portuguese
  // back.
  void SetUp() override { set_language("pt"); }
  void TearDown() override { set_language("pt"); }
  QComboBox* menu(const std::string& name) const { return widget<QComboBox>(name); }
  std::optional<std::string> configured_voice(const std::string& narrator) const {
    // Searches from the newest call back, since a narrator is configured again after each change.
    // After Portuguese and then English, "tiktok" has two entries and the English one is returned.
    // A narrator that was not configured gives nullopt, the same as one configured without a
    // voice.
    for (auto it = h.speech->configured.rbegin(); it != h.speech->configured.rend(); ++it)
      if (std::get<0>(*it) == narrator) return std::get<1>(*it);
    return std::nullopt;
  }
  std::vector<std::string> menu_items(const std::string& name) const {
    std::vector<std::string> items;
    for (int i = 0; i < menu(name)->count(); ++i) items.push_back(menu(name)->itemText(i).toStdString());
    return items;
  }
  // Relies on the naming rule that the label beside a slider has the slider's object name plus
  // "_value".
  std::string value_text(const std::string& slider) const {
    return widget<QLabel>(slider + "_value")->text().toStdString();
  }
};

TEST_F(Controls, WithNoStoredVoiceTheInterfaceLanguageSpeaksAndNothingIsStored) {
  h.voices = catalogue();
  start();
  EXPECT_EQ(menu("voice_tiktok_menu")->currentText(), "pt-BR-AntonioNeural");
  EXPECT_EQ(configured_voice("tiktok"), "edge:pt-BR-AntonioNeural");
  EXPECT_EQ(configured_voice("youtube"), "edge:pt-BR-AntonioNeural");
  // Voices are grouped by language, with the interface language's group first, and in each group
  // the online voice precedes the local one. So the Portuguese pair leads, and Afrikaans, first in
  // the catalogue, ends up last.
  EXPECT_EQ(menu_items("voice_youtube_menu"),
            (std::vector<std::string>{"pt-BR-AntonioNeural", "Portuguese (Brazil)", "en-US-GuyNeural",
                                      "English (America)", "de-DE-KatjaNeural", "Afrikaans"}));
  // The automatic choice reaches the menu and the engine but not the settings file. Were it
  // stored, it would look like the user's own pick and no longer follow the language.
  EXPECT_TRUE(h.read_config().empty());

  // A new language brings its own voice to the top and to the narrators that have none;
  // only the language is stored.
  choose(menu("language_menu"), "English");
  EXPECT_EQ(menu("voice_tiktok_menu")->itemText(0), "en-US-GuyNeural");
  EXPECT_EQ(menu("voice_tiktok_menu")->currentText(), "en-US-GuyNeural");
  EXPECT_EQ(configured_voice("youtube"), "edge:en-US-GuyNeural");
  EXPECT_EQ(stored()["language"], "en");
  EXPECT_EQ(stored()["voice_tiktok"], "");  // the store's default, untouched
  EXPECT_EQ(stored()["voice_youtube"], "");

  // A voice the user picks stays through the next change of language.
  choose(menu("voice_youtube_menu"), "de-DE-KatjaNeural");
  // What is stored is the voice's id, not the name shown in the menu.
  EXPECT_EQ(stored()["voice_youtube"], "edge:de-DE-KatjaNeural");
  choose(menu("language_menu"), "Portugues");
  EXPECT_EQ(menu("voice_youtube_menu")->currentText(), "de-DE-KatjaNeural");
  // The two narrators now part ways: youtube has a stored voice and keeps it, while tiktok, still
  // stored as empty, goes back to the Portuguese one.
  EXPECT_EQ(configured_voice("youtube"), "edge:de-DE-KatjaNeural");
  EXPECT_EQ(configured_voice("tiktok"), "edge:pt-BR-AntonioNeural");
}

TEST_F(Controls, ALanguageWithoutItsOwnVoiceGetsTheCataloguesFirst) {
  // Neither voice speaks Italian, so the expected result is the first entry, "af". The menu shows
  // its name and the engine receives its id.
  h.voices = {local("af", "Afrikaans", "af"), local("sw", "Swahili", "sw")};
  start(R"({"language": "it"})");
  EXPECT_EQ(menu("voice_tiktok_menu")->currentText(), "Afrikaans");
  EXPECT_EQ(configured_voice("tiktok"), "af");
}

TEST_F(Controls, HearButtonsPreviewASampleOutsideTheQueueInTheVoicesLanguage) {
  h.voices = catalogue();
  start();
  widget<QPushButton>("hear_tiktok")->click();
  // An ASSERT, because the next line reads the first preview and must not run on an empty list.
  ASSERT_EQ(h.speech->previews.size(), 1u);
  EXPECT_EQ(h.speech->previews[0], std::make_pair(std::string("tiktok"), t_in("pt", "voice_sample")));
  EXPECT_TRUE(h.speech->spoken.empty());  // nothing joins the chat's queue

  choose(menu("voice_youtube_menu"), "de-DE-KatjaNeural");
  widget<QPushButton>("hear_youtube")->click();
  // The interface is still in Portuguese here, so a German sample shows that the text follows the
  // chosen voice and not the window.
  EXPECT_EQ(h.speech->previews.back(), std::make_pair(std::string("youtube"), t_in("de", "voice_sample")));
  EXPECT_EQ(configured_voice("youtube"), "edge:de-DE-KatjaNeural");  // the engine speaks it in that voice

  choose(menu("voice_youtube_menu"), "Afrikaans");  // not one of the six: the interface language
  widget<QPushButton>("hear_youtube")->click();
  EXPECT_EQ(h.speech->previews.back().second, t_in("pt", "voice_sample"));
  // A language without a sample would leave its voices' button with nothing to say.
  for (const Language& language : LANGUAGES) EXPECT_FALSE(t_in(language.code, "voice_sample").empty());
}

TEST_F(Controls, SlidersShowTheirValuesInTheInterfaceLanguage) {
  start(R"({"volume": 0.4, "rate": 200.7, "overlay_alpha": 0.5})");
  EXPECT_EQ(value_text("volume_slider"), "40%");
  // The rate drops its fraction, so 200.7 shows as 200 and not 201. Percentages are rounded
  // instead, as the 0.875 case below shows.
  EXPECT_EQ(value_text("rate_slider"), "200 ppm");
  // The percentage is of the value itself, not of the handle's place in the range. This slider
  // runs from 0.2 to 1.0, where 0.5 lies 37.5% of the way along, yet it shows 50%.
  EXPECT_EQ(value_text("overlay_alpha_slider"), "50%");

  auto* volume = widget<ValueSlider>("volume_slider");
  volume->setValue(0.875);  // what the user's drag does to the value
  emit volume->userMoved(0.875);
  // 0.875 is 87.5%, exactly halfway, and is rounded up.
  EXPECT_EQ(value_text("volume_slider"), "88%");
  choose(menu("language_menu"), "English");
  // The rate slider has not moved since the start, so the change of language has to rewrite the
  // label by itself.
  EXPECT_EQ(value_text("rate_slider"), "200 wpm");
  choose(menu("language_menu"), "Francais");
  // French sets a space before the percent sign, so the number format has to change along with the
  // words.
  EXPECT_EQ(value_text("overlay_alpha_slider"), "50 %");
  EXPECT_EQ(value_text("rate_slider"), "200 mots/min");
}

// Every widget the keyboard can reach, in the order Tab takes it there.
std::vector<QWidget*> tab_chain(QWidget* window) {
  std::vector<QWidget*> chain;
  // Qt links a window's widgets in a ring, whatever their focus policy, so the walk starts after
  // the window and ends on coming back to it.
  QWidget* start = window->nextInFocusChain();
  for (QWidget* w = start; w && w != window; w = w->nextInFocusChain()) {
    // Visibility is taken relative to the window, so this also works while the window itself is
    // not on screen. The last two conditions leave out other top-level windows and their contents.
    // Being enabled is not asked for, so a control disabled for the moment still counts.
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window) && !w->isWindow() &&
        w->window() == window)
      chain.push_back(w);
    // Stops a ring that returns to its first widget without passing through the window; the loop's
    // own condition would not end there.
    if (w->nextInFocusChain() == start) break;
  }
  return chain;
}

TEST_F(Controls, EveryControlHasANameAndATooltipInEachLanguage) {
  h.voices = catalogue();
  start();
  // Filled during the "pt" pass and compared with in the others, so Portuguese has to come first
  // in LANGUAGES. Before that pass, operator[] would add an empty string, which differs from any
  // real tooltip.
  std::map<std::string, std::string> portuguese_tips;
  for (const Language& language : LANGUAGES) {
    choose(menu("language_menu"), QString::fromUtf8(language.name.data(), language.name.size()));
    // The chain is collected again after each change of language, so the controls checked are
    // those the window has at that point.
    for (QWidget* control : tab_chain(window())) {
      const std::string name = control->objectName().toStdString();
      SCOPED_TRACE(std::string(language.code) + " " + name);
      // The object name is the key of the tooltip map, so a control without one ends the test
      // here, and its class name helps to find it.
      ASSERT_FALSE(name.empty()) << control->metaObject()->className();
      QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
      ASSERT_NE(accessible, nullptr);
      EXPECT_FALSE(accessible->text(QAccessible::Name).trimmed().isEmpty());
      const std::string tip = control->toolTip().toStdString();
      EXPECT_FALSE(tip.empty());
      if (language.code == "pt") {
        // Keyed by object name and not by pointer, so the comparison holds even if a control is
        // rebuilt when the language changes.
        portuguese_tips[name] = tip;
      } else if (name != "pix_entry") {
        // The text itself is not checked, just that it is no longer the Portuguese one. pix_entry
        // is exempt: its tooltip may stay the same, but must not be empty.
        EXPECT_NE(tip, portuguese_tips[name]) << "not relabelled";
      }
    }
  }
  // The closed voice menu may cut a name; its tooltip always holds the whole of it.
  EXPECT_TRUE(menu("voice_tiktok_menu")->toolTip().startsWith(menu("voice_tiktok_menu")->currentText()));
}

// A screen reader finds each slider as a slider with its name, value and range, sets it as
// a user would, and every check box and switch saves when toggled through its action.
TEST_F(Controls, SlidersAndToggleActionsOnTheAccessibilityTree) {
  start(R"({"volume": 0.5, "rate": 200, "overlay_alpha": 0.4})");
  // Object name, value, lowest, highest and the Portuguese accessible name. The values repeat
  // those in the JSON above and must change with them.
  const std::tuple<const char*, double, double, double, const char*> sliders[] = {
      {"volume_slider", 0.5, 0.0, 1.0, "Volume"},
      {"rate_slider", 200, 100, 260, "Velocidade da fala"},
      {"overlay_alpha_slider", 0.4, 0.2, 1.0, "Transparencia"},
  };
  for (const auto& [name, value, low, high, label] : sliders) {
    SCOPED_TRACE(name);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget<QWidget>(name));
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Slider);
    EXPECT_EQ(accessible->text(QAccessible::Name), label);
    // The spoken value is the formatted text beside the slider, such as "50%", while the value
    // interface below gives the raw number, 0.5.
    EXPECT_EQ(accessible->text(QAccessible::Value), widget<QLabel>(std::string(name) + "_value")->text());
    QAccessibleValueInterface* values = accessible->valueInterface();
    ASSERT_NE(values, nullptr);
    EXPECT_DOUBLE_EQ(values->currentValue().toDouble(), value);
    EXPECT_DOUBLE_EQ(values->minimumValue().toDouble(), low);
    EXPECT_DOUBLE_EQ(values->maximumValue().toDouble(), high);
    EXPECT_GT(values->minimumStepSize().toDouble(), 0.0);
  }
  // Sets the value through the accessibility interface alone. The test emits no userMoved here,
  // unlike the drag test, so the change reaches the store only if the slider reports it by itself.
  QAccessible::queryAccessibleInterface(widget<QWidget>("volume_slider"))
      ->valueInterface()
      ->setCurrentValue(0.25);
  EXPECT_DOUBLE_EQ(stored()["volume"].get<double>(), 0.25);

  // The second member is the path to the setting in the stored JSON: {"tiktok", "enabled"} stands
  // for stored()["tiktok"]["enabled"].
  const std::pair<const char*, std::vector<std::string>> toggles[] = {
      {"chk_comments", {"read_comments"}},
      {"chk_follows", {"read_follows"}},
      {"chk_gifts", {"read_gifts"}},
      {"switch_tiktok", {"tiktok", "enabled"}},
      {"switch_tiktok2", {"tiktok2", "enabled"}},
      {"switch_youtube", {"youtube", "enabled"}},
      {"overlay_switch", {"overlay_enabled"}},
      {"web_overlay_switch", {"web_overlay_enabled"}},
  };
  for (const auto& [name, path] : toggles) {
    SCOPED_TRACE(name);
    auto* box = widget<QAbstractButton>(name);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::CheckBox);
    // Taken before the toggle, so the test does not depend on which settings are on by default.
    const bool before = box->isChecked();
    accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    drain();
    nlohmann::json value = stored();
    // Goes one level down per key. The json type's assignment takes its argument by value, so the
    // child is copied before its parent is replaced. A missing key yields null, which equals
    // neither true nor false and fails the check below.
    for (const std::string& key : path) value = value[key];
    EXPECT_EQ(value, !before);
  }
}

TEST_F(Controls, TheOverlaySwitchesAreNamedInTheNewLanguage) {
  start();
  for (const Language& language : LANGUAGES) {
    choose(menu("language_menu"), QString::fromUtf8(language.name.data(), language.name.size()));
    for (const auto& [name, key] :
         {std::pair<const char*, const char*>{"web_overlay_switch", "web_overlay_label"},
          {"overlay_switch", "overlay_label"}}) {
      // The accessible name is the visible label's text without its colon. t() reads the current
      // language, so this must come after the choice of language above.
      QString expected = QString::fromStdString(t(key)).remove(':').trimmed();
      EXPECT_EQ(QAccessible::queryAccessibleInterface(widget<QWidget>(name))->text(QAccessible::Name),
                expected)
          << language.code << " " << name;
    }
  }
}

// Qt's own words (a question's Yes and No, a text box's context menu) follow the language.
TEST_F(Controls, QtsOwnTextsFollowTheInterfaceLanguage) {
  start(R"({"language": "de"})");
  // Without a matching translation Qt returns the source text, so "&Ja" shows that a German one is
  // already installed at start.
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), "&Ja");
  // English comes last on purpose of the check: its answer is the source text itself, which
  // appears only once the translation of the language before it no longer replies.
  const std::pair<const char*, const char*> cases[] = {{"Portugues", "&Sim"},
                                                       {"Espanol", "&S\u00ed"},
                                                       {"Francais", "&Oui"},
                                                       {"Italiano", "&S\u00ec"},
                                                       {"English", "&Yes"}};
  for (const auto& [name, yes] : cases) {
    choose(menu("language_menu"), name);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QString::fromUtf8(yes)) << name;
  }
}

TEST_F(Controls, TabGoesThroughTheWindowInTheOrderOfItsLayout) {
  start();
  std::vector<std::string> order;
  for (QWidget* control : tab_chain(window())) order.push_back(control->objectName().toStdString());
  // The whole list is compared, so a control that is added, hidden or moved must be changed here
  // too. Each platform's row has the same four stops, and kick adds its room field after them.
  EXPECT_EQ(order, (std::vector<std::string>{"language_menu",
                                             "read_aloud_tiktok",
                                             "switch_tiktok",
                                             "handle_tiktok",
                                             "apply_tiktok",
                                             "read_aloud_tiktok2",
                                             "switch_tiktok2",
                                             "handle_tiktok2",
                                             "apply_tiktok2",
                                             "read_aloud_youtube",
                                             "switch_youtube",
                                             "handle_youtube",
                                             "apply_youtube",
                                             "read_aloud_twitch",
                                             "switch_twitch",
                                             "handle_twitch",
                                             "apply_twitch",
                                             "read_aloud_kick",
                                             "switch_kick",
                                             "handle_kick",
                                             "apply_kick",
                                             "room_kick",
                                             "chk_comments",
                                             "chk_follows",
                                             "chk_gifts",
                                             "voice_tiktok_menu",
                                             "hear_tiktok",
                                             "voice_youtube_menu",
                                             "hear_youtube",
                                             "voice_twitch_menu",
                                             "hear_twitch",
                                             "voice_kick_menu",
                                             "hear_kick",
                                             "volume_slider",
                                             "rate_slider",
                                             "audio_device_menu",
                                             "overlay_switch",
                                             "overlay_alpha_slider",
                                             "overlay_edit_btn",
                                             "web_overlay_switch",
                                             "web_overlay_url_entry",
                                             "web_overlay_copy_btn",
                                             "chk_speech_to_page",
                                             "chk_speech_local",
                                             "web_overlay_port",
                                             "voice_cmd_switch",
                                             "voice_list_btn",
                                             "queue_skip",
                                             "queue_clear",
                                             "queue_pause",
                                             "rules_btn",
                                             "log_box",
                                             "test_platform_menu",
                                             "test_entry",
                                             "test_button",
                                             "footer_tiktok_btn",
                                             "footer_youtube_btn",
                                             "pix_entry",
                                             "footer_copy_btn"}));
}

TEST_F(Controls, ProblemsAreWordedInTheInterfaceLanguageWithTheSystemsReason) {
  h.write_config(R"({"language": "de"})");
  // Built directly instead of through start(), to pass the reason why the usual data folder could
  // not be used. That reason must appear word for word in the message.
  app = std::make_unique<VocarelApp>(h.base_dir(), h.data_dir(), h.components(), "Permission denied");
  drain();
  auto* problem = widget<QLabel>("problem_label");
  EXPECT_EQ(problem->text().toStdString(),
            "Datenordner nicht verfügbar (Permission denied); Einstellungen "
            "liegen in " +
                h.data_dir().string());

  // A save that fails: the settings file's place is taken by a folder.
  std::filesystem::remove(h.data_dir() / "config.json");
  // The inner folder keeps config.json from being empty, so it cannot be removed as a plain file
  // or an empty folder could, and the save has nowhere to go.
  std::filesystem::create_directories(h.data_dir() / "config.json" / "x");
  widget<QAbstractButton>("chk_gifts")->click();
  // The write fails on the writer's thread, which tells the window.
  ASSERT_TRUE(wait_until([&] { return problem->text().contains('\n'); })) << problem->text().toStdString();
  // Newest first, and the data folder's line stays below it.
  const QStringList lines = problem->text().split('\n');
  // Both lines are read by index below, so the test stops here if there are not exactly two.
  ASSERT_EQ(lines.size(), 2) << problem->text().toStdString();
  const std::string text = lines[0].toStdString();
  // Only the ends are compared, because the reason between the parentheses comes from the system
  // and differs between platforms.
  EXPECT_TRUE(text.starts_with("Einstellungen konnten nicht gespeichert werden (")) << text;
  EXPECT_TRUE(text.ends_with(")")) << text;
  EXPECT_TRUE(lines[1].startsWith("Datenordner nicht verfügbar")) << lines[1].toStdString();

  // The line follows a change of language (which fails to be stored as well).
  choose(widget<QComboBox>("language_menu"), "English");
  EXPECT_TRUE(problem->text().startsWith("Could not save the settings (")) << problem->text().toStdString();
}

}  // namespace
}  // namespace vocarel::testing
