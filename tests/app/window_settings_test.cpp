// The header, settings panel and footer: the language menu, the load of the stored settings
// (odd values included), and what each handler stores and passes on.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/i18n.h"
#include "ui/app_window_helpers.h"
#include "ui/overlay.h"
#include "ui/widgets/on_off_switch.h"
#include "ui/widgets/value_slider.h"
#include "window_support.h"

namespace vocarel::testing {
namespace {

using Configured = std::tuple<std::string, std::optional<std::string>, int, double>;

// The order matters: tests refer to these voices by position, with 0 and 2 sharing the label "Ana
// (Feminina)" under different ids and 1 being the only "Antonio".
std::vector<Voice> three_voices() {
  return {{"v1", "Ana", "Feminina", std::nullopt},
          {"edge:pt-BR-AntonioNeural", "Antonio", "Masculina", std::nullopt},
          {"v3", "Ana", "Feminina", std::nullopt}};  // same label as the first
}

// Each helper finds a control by its object name and works it as a user would. The tests then
// compare the places a change can reach: the settings file through stored() or read_config(), the
// calls recorded in h.speech->configured, the sources' flags and the overlay. What is stored may
// differ from what is applied, since values are rounded for the file, so many tests check both.
class Settings : public WindowTest {
 protected:
  QComboBox* menu(const std::string& name) const { return widget<QComboBox>(name); }
  ValueSlider* slider(const std::string& name) const { return widget<ValueSlider>(name); }
  // Check boxes, switches and push buttons share this base class, so one lookup serves them all.
  QAbstractButton* button(const std::string& name) const { return widget<QAbstractButton>(name); }
  void choose_language(const QString& name) { choose(menu("language_menu"), name); }
  // The user moving a slider to a value and letting go.
  void move(ValueSlider* slider, double value) {
    // The value is set before the signals go out, so a handler that reads the slider sees the new
    // position. The signals follow the order of a drag: moved, then released.
    slider->setValue(value);
    emit slider->userMoved(value);
    emit slider->userReleased();
  }
  Configured last_configured(const std::string& narrator) {
    // The list grows with each configuration, so it is searched from the newest end. When the
    // narrator was never configured, the result is an empty name, no voice, rate 0 and volume 0.
    for (auto it = h.speech->configured.rbegin(); it != h.speech->configured.rend(); ++it) {
      if (std::get<0>(*it) == narrator) return *it;
    }
    return {};
  }
};

// 0.125, 0.375 and 0.625 are exact in binary, so they are true ties and go to the even digit:
// 0.12, 0.38, 0.62. 0.135 and 2.675 are not exact: the first is held slightly above its decimal
// form and gives 0.14, the second slightly below and gives 2.67.
TEST(Rounding, TwoDecimalsTiesToEvenOnTheExactValue) {
  const std::vector<std::pair<double, double>> cases = {
      {0.125, 0.12}, {0.375, 0.38}, {0.625, 0.62}, {0.135, 0.14}, {2.675, 2.67},
      {0.999, 1.0},  {1.0, 1.0},    {0.0, 0.0},    {0.2, 0.2},    {0.85, 0.85},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(round_two_decimals(value), expected) << value;
}

TEST(Placement, CentredOverTakesTheFloorAndClampsAtZero) {
  // The arguments are the window's x, y, width and height, then the dialog's width and height: 100
  // + (980 - 420) / 2 = 380 and 50 + (820 - 300) / 2 = 310.
  EXPECT_EQ(centred_over(100, 50, 980, 820, 420, 300), std::make_pair(380, 310));
  // The spare room is odd here: 561 / 2 and 521 / 2 are taken down to 280 and 260.
  EXPECT_EQ(centred_over(0, 0, 981, 821, 420, 300), std::make_pair(280, 260));
  // A dialog wider than its window: floor(-101 / 2) is -51, not -50.
  EXPECT_EQ(centred_over(60, 10, 100, 100, 201, 101), std::make_pair(9, 9));
  // Here 10 - 51 = -41 is held at 0, while the height still gives 10 - 1 = 9. Each axis is clamped
  // by itself.
  EXPECT_EQ(centred_over(10, 10, 100, 100, 201, 101), std::make_pair(0, 9));
  EXPECT_EQ(centred_over(-900, -5, 980, 820, 420, 830), std::make_pair(0, 0));
}

TEST_F(Settings, LanguageMenuRelabelsEverythingAndStoresTheCode) {
  start();
  // A connected card and a listening voice row are set up before the first language change, so the
  // loop tests live status texts and not just the initial ones.
  post(StatusEvent{"tiktok", SourceStatus::connected, "fulano"});
  post(VoiceStatusEvent{VoiceStatus::listening, ""});
  const std::vector<std::tuple<std::string, std::string, std::string>> expected = {
      {"en", "Stopped", "Connected \u2014 fulano"}, {"es", "Detenido", "Conectado \u2014 fulano"},
      {"fr", "Arrete", "Connecte \u2014 fulano"},   {"de", "Gestoppt", "Verbunden \u2014 fulano"},
      {"it", "Fermato", "Connesso \u2014 fulano"},  {"pt", "Parado", "Conectado \u2014 fulano"},
  };
  QStringList apply_texts;
  for (const auto& [code, stopped, connected] : expected) {
    // The menu lists the languages in the order of LANGUAGES, so the position found there is also
    // the menu index.
    int index = -1;
    for (size_t i = 0; i < LANGUAGES.size(); ++i) {
      if (LANGUAGES[i].code == code) index = static_cast<int>(i);
    }
    choose(menu("language_menu"), index);
    EXPECT_EQ(get_language(), code);
    EXPECT_EQ(stored()["language"], code);
    EXPECT_EQ(status_text("youtube"), stopped);
    EXPECT_EQ(status_text("tiktok"), connected);
    EXPECT_EQ(button("chk_comments")->text().toStdString(), t("chk_comments"));
    EXPECT_EQ(button("footer_copy_btn")->text().toStdString(), t("footer_copy_button"));
    EXPECT_EQ(widget<QLineEdit>("test_entry")->placeholderText().toStdString(), t("test_placeholder"));
    EXPECT_EQ(handle_entry("tiktok2")->placeholderText().toStdString(), t("handle_placeholder"));
    apply_texts << apply_button("youtube")->text();
    // The voice status keeps the language it was written in.
    EXPECT_EQ(widget<QLabel>("voice_cmd_status")->text(), "Ouvindo...");
  }
  apply_texts.removeDuplicates();
  // Six languages must give at least five different texts. That leaves room for two languages to
  // share a word, yet fails if the button stops being relabelled.
  EXPECT_GE(apply_texts.size(), 5);
  // Only the language was written.
  const auto file = stored();
  EXPECT_EQ(file["read_comments"], true);
  EXPECT_EQ(file["volume"], 1.0);
}

TEST_F(Settings, UnknownLanguageNameFallsBackToPortuguese) {
  // Starting in German separates a real fallback to Portuguese from simply keeping the previous
  // language.
  start(R"({"language": "de"})");
  EXPECT_EQ(menu("language_menu")->currentText(), "Deutsch");
  // A name the program does not know, as a menu entry to pick.
  menu("language_menu")->addItem("Klingon");
  choose_language("Klingon");
  EXPECT_EQ(get_language(), "pt");
  EXPECT_EQ(stored()["language"], "pt");
  // The menu also leaves the unknown entry, so what it shows agrees with the language in use.
  EXPECT_EQ(menu("language_menu")->currentText(), "Portugues");
}

TEST_F(Settings, ReadingTogglesStoreAllThreeAndReachTheSources) {
  start();
  button("chk_gifts")->click();
  auto file = stored();
  EXPECT_EQ(file["read_comments"], true);
  EXPECT_EQ(file["read_follows"], true);
  EXPECT_EQ(file["read_gifts"], false);
  EXPECT_EQ(file["announce_name"], true);
  EXPECT_FALSE(h.tiktok_sources[0]->source->read_gifts);
  EXPECT_FALSE(h.tiktok_sources[1]->source->read_gifts);

  button("chk_comments")->click();
  button("chk_follows")->click();
  EXPECT_FALSE(h.tiktok_sources[1]->source->read_comments);
  EXPECT_FALSE(h.tiktok_sources[0]->source->read_follows);
  EXPECT_FALSE(h.youtube_source->source->read_comments);
  EXPECT_TRUE(h.youtube_source->source->read_follows);  // YouTube has comments only
  EXPECT_TRUE(h.youtube_source->source->read_gifts);
  // Whether the name is said has one control, in the reading rules window.
  EXPECT_EQ(window()->findChild<QWidget*>("chk_announce_name"), nullptr);
}

TEST_F(Settings, VoiceMenusStoreTheFirstVoiceOfALabel) {
  h.voices = three_voices();
  start(R"({"voice_tiktok": "v3"})");
  // The stored third voice shows its label, which names the first voice: the first speaks.
  EXPECT_EQ(menu("voice_tiktok_menu")->currentText(), "Ana (Feminina)");
  // The id handed to speech is found through the label shown, not taken from the file, so "v3"
  // becomes "v1" even though "v3" exists.
  EXPECT_EQ(std::get<1>(last_configured("tiktok")), "v1");

  choose(menu("voice_youtube_menu"), "Antonio (Masculina)");
  EXPECT_EQ(stored()["voice_youtube"], "edge:pt-BR-AntonioNeural");
  EXPECT_EQ(std::get<1>(last_configured("youtube")), "edge:pt-BR-AntonioNeural");

  // The entry is found by its data, the voice's position in the list, because a search by text
  // would stop at the first "Ana". Picking it still stores "v1", since the label decides.
  choose(menu("voice_youtube_menu"),
         menu("voice_youtube_menu")->findData(QVariant::fromValue<qulonglong>(2)));  // the second "Ana"
  EXPECT_EQ(stored()["voice_youtube"], "v1");
  EXPECT_EQ(std::get<1>(last_configured("youtube")), "v1");
  EXPECT_EQ(stored()["voice_tiktok"], "v3");  // the other menu is not written
}

// The gender word follows the interface language, and the online voices say on their item
// that they need the internet.
TEST_F(Settings, VoiceMenusWordTheGenderInTheLanguageAndMarkOnlineVoices) {
  h.voices = three_voices();
  start(R"({"language": "de", "voice_youtube": "edge:pt-BR-AntonioNeural"})");
  QComboBox* voices = menu("voice_youtube_menu");
  EXPECT_EQ(voices->currentText(), QString::fromUtf8("Antonio (M\u00e4nnlich)"));
  const int online = voices->currentIndex();
  EXPECT_EQ(voices->itemData(online, Qt::ToolTipRole).toString(), "online, braucht Internet");
  const int local = voices->findData(QVariant::fromValue<qulonglong>(0));
  EXPECT_EQ(voices->itemText(local), "Ana (Weiblich)");
  EXPECT_FALSE(voices->itemData(local, Qt::ToolTipRole).isValid());
  choose_language("English");
  EXPECT_EQ(menu("voice_youtube_menu")->currentText(), "Antonio (Male)");
  EXPECT_EQ(std::get<1>(last_configured("youtube")), "edge:pt-BR-AntonioNeural");  // still the same voice
}

// Opening the local synthesizer would hold up the first frame: the window opens with the
// voices it has, reads the whole catalogue once it is drawn, and then finds the stored
// choice among the local voices.
TEST_F(Settings, LocalVoicesArriveAfterTheFirstFrameAndTheStoredChoiceIsFoundAgain) {
  const auto all = three_voices();
  h.voices = {all[1]};  // the online voice alone
  h.all_voices = all;
  start(R"({"voice_tiktok": "v3"})");
  EXPECT_EQ(*h.all_voices_asked, 0);  // not drawn yet
  EXPECT_EQ(menu("voice_tiktok_menu")->count(), 1);
  EXPECT_EQ(std::get<1>(last_configured("tiktok")), "v3");  // the stored voice, not the stand-in

  window()->show();
  ASSERT_TRUE(wait_until([&] { return menu("voice_tiktok_menu")->count() == 3; }));
  EXPECT_EQ(*h.all_voices_asked, 1);
  EXPECT_EQ(menu("voice_tiktok_menu")->currentText(), "Ana (Feminina)");
  EXPECT_EQ(std::get<1>(last_configured("tiktok")), "v1");
  EXPECT_EQ(stored(), nlohmann::json::parse(R"({"voice_tiktok": "v3"})"));  // nothing is stored
}

TEST_F(Settings, NoVoicesShowsADashAndUsesTheStoredId) {
  // With no voices to match, a stored text is passed on as it is, while a number is not a voice id
  // and reaches speech as no voice.
  start(R"({"voice_tiktok": "gone", "voice_youtube": 5})");
  EXPECT_EQ(menu("voice_tiktok_menu")->count(), 1);
  EXPECT_EQ(menu("voice_tiktok_menu")->currentText(), "-");
  EXPECT_EQ(std::get<1>(last_configured("tiktok")), "gone");
  EXPECT_EQ(std::get<1>(last_configured("youtube")), std::nullopt);
  // Picking the dash replaces the stored id with an empty one, so "gone" is lost once the user
  // chooses it.
  choose(menu("voice_tiktok_menu"), 0);
  EXPECT_EQ(stored()["voice_tiktok"], "");
}

TEST_F(Settings, SpeechSlidersRoundVolumeTruncateRateAndStoreBoth) {
  start();
  // The file gets the rounded 0.12, but speech gets the exact 0.125.
  move(slider("volume_slider"), 0.125);
  EXPECT_EQ(stored()["volume"], 0.12);
  // No voices and the default empty voice ids: both narrators get "" (the default voice).
  EXPECT_EQ(last_configured("tiktok"), (Configured{"tiktok", "", 175, 0.125}));
  EXPECT_EQ(last_configured("youtube"), (Configured{"youtube", "", 175, 0.125}));

  move(slider("volume_slider"), 0.375);
  EXPECT_EQ(stored()["volume"], 0.38);

  move(slider("rate_slider"), 259.99);
  // The rate is cut, not rounded: 259.99 is stored as 259, where rounding would give 260.
  EXPECT_EQ(stored()["rate"], 259);
  // The type is checked separately because the JSON library treats 259 and 259.0 as equal.
  EXPECT_TRUE(stored()["rate"].is_number_integer());
  EXPECT_EQ(stored()["volume"], 0.38);
  EXPECT_EQ(std::get<2>(last_configured("youtube")), 259);
  // A move of the rate slider configures speech with both values again, and the volume still comes
  // unrounded from its own slider.
  EXPECT_EQ(std::get<3>(last_configured("youtube")), 0.375);
}

TEST_F(Settings, ARealDragOnTheRateSliderStoresBothValues) {
  start(R"({"volume": 1.5, "rate": 180})");
  EXPECT_DOUBLE_EQ(slider("volume_slider")->value(), 1.0);
  EXPECT_EQ(std::get<3>(last_configured("tiktok")), 1.0);
  // Loading holds the volume at 1.0 for the slider and for speech but leaves the 1.5 in the file
  // until something is changed.
  EXPECT_EQ(stored()["volume"], 1.5);
  ValueSlider* rate = slider("rate_slider");
  window()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
  // A press and release two pixels from the left edge is enough to bring the rate below its
  // starting 180. The exact result depends on the slider's width, so the test asks only for a
  // lower number.
  QTest::mousePress(rate, Qt::LeftButton, {}, QPoint(2, rate->height() / 2));
  QTest::mouseRelease(rate, Qt::LeftButton, {}, QPoint(2, rate->height() / 2));
  const auto file = stored();
  EXPECT_EQ(file["volume"], 1.0);  // held at the slider's end, now written
  EXPECT_LT(file["rate"].get<int>(), 180);
}

TEST_F(Settings, ADragIsWrittenAtItsReleaseAndAKeyStepAtClose) {
  start();
  ValueSlider* volume = slider("volume_slider");
  window()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
  const int y = volume->height() / 2;
  QTest::mousePress(volume, Qt::LeftButton, {}, QPoint(2, y));
  // The pointer moves in small steps to the middle, as a hand would, so the slider goes through a
  // whole series of values before the release.
  for (int x = 4; x <= volume->width() / 2; x += 2) QTest::mouseMove(volume, QPoint(x, y));
  QTest::mouseRelease(volume, Qt::LeftButton, {}, QPoint(volume->width() / 2, y));
  const double released_at = std::round(volume->value() * 100) / 100;
  // Proves that the moves counted: a slider left where the press landed would be close to 0.
  EXPECT_GT(released_at, 0.2);
  EXPECT_EQ(stored()["volume"], released_at);  // no waiting: the release wrote it

  // A key step right after has no release; closing the window writes it.
  volume->setFocus();
  QTest::keyClick(volume, Qt::Key_PageUp);
  const double stepped_to = std::round(volume->value() * 100) / 100;
  // The step must be visible after rounding; otherwise the last comparison would also pass with
  // the value the release had already written.
  ASSERT_GT(stepped_to, released_at);
  // Closing has to write the pending change at once, because no later event would save the key
  // step.
  window()->close();
  EXPECT_EQ(stored()["volume"], stepped_to);
}

TEST_F(Settings, OverlaySwitchAlphaAndGeometry) {
  start();
  ASSERT_FALSE(overlay().window->isVisible());
  button("overlay_switch")->click();
  EXPECT_EQ(stored()["overlay_enabled"], true);
  EXPECT_TRUE(overlay().window->isVisible());
  // With no place of its own it opens where the window places it (beside the main window;
  // the test screen is too small for that to be apart from it) on the screen; that place is
  // not stored.
  const QRect opened = overlay().window->geometry();
  EXPECT_NE(overlay().get_geometry(), OVERLAY_DEFAULT_GEOMETRY);
  EXPECT_TRUE(window()->screen()->availableGeometry().contains(opened)) << overlay().get_geometry();
  EXPECT_EQ(stored()["overlay_geometry"], OVERLAY_DEFAULT_GEOMETRY);

  move(slider("overlay_alpha_slider"), 0.625);
  EXPECT_DOUBLE_EQ(overlay().alpha(), 0.625);
  EXPECT_EQ(stored()["overlay_alpha"], 0.62);

  // A move on the overlay in edit mode stores its geometry string at each step.
  overlay().set_editable(true);
  overlay()._start_move(100, 100);
  overlay()._do_move(40, 120);
  // The step is written at once or, right after the alpha's write, within the interval.
  EXPECT_TRUE(wait_until([&] { return stored()["overlay_geometry"] == overlay().get_geometry(); }, 1000));
  EXPECT_EQ(overlay().window->geometry(), opened.translated(-60, 20));
  overlay().set_editable(false);

  button("overlay_switch")->click();
  EXPECT_EQ(stored()["overlay_enabled"], false);
  EXPECT_FALSE(overlay().window->isVisible());
}

TEST_F(Settings, EditButtonShowsTheOverlayAndTheSwitchFollows) {
  start();
  const std::string edit = t("overlay_edit_button"), lock = t("overlay_lock_button");
  EXPECT_EQ(button("overlay_edit_btn")->text().toStdString(), edit);

  // Editing needs a visible overlay, so this one click also shows it, turns the switch on and
  // stores that state.
  button("overlay_edit_btn")->click();
  EXPECT_TRUE(overlay().is_editable());
  EXPECT_TRUE(overlay().window->isVisible());
  EXPECT_TRUE(button("overlay_switch")->isChecked());
  EXPECT_EQ(stored()["overlay_enabled"], true);
  EXPECT_EQ(button("overlay_edit_btn")->text().toStdString(), lock);

  // Leaving edit mode keeps the overlay up and stores nothing.
  const std::string before = h.read_config();
  button("overlay_edit_btn")->click();
  EXPECT_FALSE(overlay().is_editable());
  EXPECT_TRUE(overlay().window->isVisible());
  EXPECT_TRUE(button("overlay_switch")->isChecked());
  EXPECT_EQ(h.read_config(), before);
  EXPECT_EQ(button("overlay_edit_btn")->text().toStdString(), edit);

  // The switch off in edit mode hides it but leaves edit mode on.
  button("overlay_edit_btn")->click();
  // Visibility and edit mode are separate states: hiding the overlay keeps the button on its lock
  // text, and showing it again finds edit mode still on.
  button("overlay_switch")->click();
  EXPECT_FALSE(overlay().window->isVisible());
  EXPECT_EQ(button("overlay_edit_btn")->text().toStdString(), lock);
  button("overlay_switch")->click();
  EXPECT_TRUE(overlay().window->isVisible());
  EXPECT_TRUE(overlay().is_editable());
}

TEST_F(Settings, EditModeFromTheOverlayOnlyRelabelsTheButton) {
  start(R"({"language": "fr"})");
  const std::string before = h.read_config();
  // Edit mode begins at the overlay here, so the window has to be told of it. Unlike the edit
  // button, this way neither turns the switch on nor writes to the file.
  overlay()._on_right_click();
  EXPECT_EQ(button("overlay_edit_btn")->text().toStdString(), t("overlay_lock_button"));
  EXPECT_FALSE(button("overlay_switch")->isChecked());
  EXPECT_EQ(h.read_config(), before);
  choose_language("English");
  // A change of language must keep the button on its lock text, not fall back to the edit text.
  EXPECT_EQ(button("overlay_edit_btn")->text().toStdString(), "Lock overlay");
}

TEST_F(Settings, CopyButtonRestoresAfterEachClickInTheLanguageOfThatMoment) {
  h.timings.copy_restore_ms = 400;
  start();
  // Other text is placed on the clipboard first, so a match afterwards proves that the click
  // copied the key.
  QGuiApplication::clipboard()->setText("something else");
  QElapsedTimer clock;
  clock.start();
  button("footer_copy_btn")->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), widget<QLineEdit>("pix_entry")->text());
  EXPECT_EQ(button("footer_copy_btn")->text(), "Copiado!");

  // With a restore time of 400 ms and clicks at about 0 and 200 ms, the two timers end near 400
  // and 600 ms.
  pump(200);
  button("footer_copy_btn")->click();  // a second click half-way
  ASSERT_TRUE(wait_until([&] { return button("footer_copy_btn")->text() == "Copiar"; }, 2000));
  // Restored by the first click's timer, not held back by the second.
  EXPECT_LT(clock.elapsed(), 200 + 400);
  // The text is already restored, so a marker is set to make the second click's timer visible when
  // it writes "Copiar" over it.
  button("footer_copy_btn")->setText("marker");
  ASSERT_TRUE(wait_until([&] { return button("footer_copy_btn")->text() == "Copiar"; }, 2000));

  // A language change while the feedback shows puts the copy text back at once.
  button("footer_copy_btn")->click();
  choose_language("Deutsch");
  EXPECT_EQ(button("footer_copy_btn")->text().toStdString(), t("footer_copy_button"));
  choose_language("English");
  // Waiting 500 ms lets the timer of the click made in Portuguese run out. It must write the text
  // of the current language, "Copy", not that of the click or of the German in between.
  pump(500);
  EXPECT_EQ(button("footer_copy_btn")->text(), "Copy");
}

TEST_F(Settings, FooterLinksAndDonationKey) {
  start();
  window()->findChild<QPushButton*>("footer_tiktok_btn")->click();
  window()->findChild<QPushButton*>("footer_youtube_btn")->click();
  // Stops the test here if a link was not opened, since the next lines index the list.
  ASSERT_EQ(h.opened_urls.size(), 2u);
  EXPECT_NE(h.opened_urls[0].find("tiktok.com"), std::string::npos);
  EXPECT_NE(h.opened_urls[1].find("youtube.com"), std::string::npos);
  EXPECT_TRUE(widget<QLineEdit>("pix_entry")->isReadOnly());
  // Checks the form of the key, lowercase hexadecimal groups of 8-4-4-4-12, and not its value.
  EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")
                  .match(widget<QLineEdit>("pix_entry")->text())
                  .hasMatch());
  EXPECT_TRUE(h.read_config().empty());  // nothing of this is stored
}

// A link planted at config.json (or any file that cannot be used) is named in the window;
// the changes the user makes are refused with a visible reason and never reach the file.
TEST_F(Settings, ASettingsFileThatCannotBeUsedIsNamedAndChangesAreNotWrittenOverIt) {
  std::filesystem::create_directories(h.data_dir());
  const auto profile = h.data_dir() / "profile";
  std::ofstream(profile) << "export PATH=$HOME/bin:$PATH\n";
  std::filesystem::create_symlink(profile, h.data_dir() / "config.json");
  start();
  auto* banner = widget<QLabel>("problem_label");
  EXPECT_TRUE(banner->isVisibleTo(window()));
  EXPECT_TRUE(
      banner->text().startsWith("Não foi possível usar config.json (a symbolic link to a file that holds no "
                                "settings)"))
      << banner->text().toStdString();

  button("chk_gifts")->click();
  const QStringList lines = banner->text().split('\n');
  ASSERT_EQ(lines.size(), 2) << banner->text().toStdString();
  EXPECT_TRUE(lines[0].startsWith("Não foi possível salvar as configurações (")) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].startsWith("Não foi possível usar config.json")) << lines[1].toStdString();
  std::ifstream kept(profile, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "export PATH=$HOME/bin:$PATH\n");
  EXPECT_TRUE(std::filesystem::is_symlink(h.data_dir() / "config.json"));
  EXPECT_FALSE(std::filesystem::exists(h.data_dir() / "config.json.bad"));
}

TEST_F(Settings, AnUnreadableSettingsFileIsNamedOnceAndKeptBeforeTheFirstChange) {
  const std::string broken = "{\"speech_api_key\": \"chave\" \"rate\": 200}";
  start(broken);
  auto* banner = widget<QLabel>("problem_label");
  const std::string copy = (h.data_dir() / "config.json.bad").string();
  EXPECT_TRUE(banner->isVisibleTo(window()));
  EXPECT_EQ(banner->text().toStdString(),
            "Nao foi possivel ler config.json; as configuracoes padrao estao em uso. O arquivo original sera "
            "guardado como " +
                copy + " na primeira alteracao.");
  EXPECT_FALSE(std::filesystem::exists(copy));

  button("chk_gifts")->click();
  EXPECT_EQ(stored()["read_gifts"], false);
  std::ifstream kept(copy, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), broken);
}

TEST_F(Settings, StoredSettingsReachTheWidgetsWithoutWritingAnything) {
  h.voices = three_voices();
  const std::string file =
      R"({"tiktok": {"enabled": false, "handle": "@Ana"}, "tiktok2": {"enabled": true, "handle": "bia"},
      "read_comments": false, "read_follows": true, "read_gifts": false, "announce_name": false,
      "volume": 0.4, "rate": 200, "voice_tiktok": "edge:pt-BR-AntonioNeural", "voice_youtube": "nobody",
      "overlay_enabled": false, "overlay_alpha": 0.5, "overlay_geometry": "300x200+-50+10"})";
  start(file);
  EXPECT_EQ(handle_entry("tiktok")->text(), "@Ana");
  EXPECT_FALSE(card_switch("tiktok")->isChecked());
  EXPECT_TRUE(card_switch("tiktok2")->isChecked());
  EXPECT_FALSE(button("chk_comments")->isChecked());
  EXPECT_TRUE(button("chk_follows")->isChecked());
  EXPECT_FALSE(button("chk_gifts")->isChecked());
  EXPECT_FALSE(h.tiktok_sources[0]->source->read_comments);
  EXPECT_FALSE(h.tiktok_sources[1]->source->read_gifts);
  EXPECT_DOUBLE_EQ(slider("volume_slider")->value(), 0.4);
  EXPECT_DOUBLE_EQ(slider("rate_slider")->value(), 200);
  EXPECT_EQ(menu("voice_tiktok_menu")->currentText(), "Antonio (Masculina)");
  EXPECT_EQ(menu("voice_youtube_menu")->currentText(), "Ana (Feminina)");  // unknown id: the first voice
  EXPECT_EQ(last_configured("youtube"), (Configured{"youtube", "v1", 200, 0.4}));
  EXPECT_EQ(overlay().get_geometry(), "300x200+-50+10");
  EXPECT_DOUBLE_EQ(overlay().alpha(), 0.5);
  EXPECT_FALSE(overlay().window->isVisible());
  EXPECT_EQ(h.read_config(), file);  // the unknown voice id is not rewritten; nothing is
}

TEST_F(Settings, OddStoredValuesGiveDefaultsOrTheSlidersEnds) {
  // Texts where numbers and booleans belong, nulls, and values beyond the sliders' ranges.
  const std::string odd = R"({"tiktok": null, "tiktok2": {"enabled": null, "handle": 42},
      "youtube": {"enabled": "yes", "handle": ["x"]},
      "read_comments": "no", "read_follows": 0, "read_gifts": null, "announce_name": {},
      "volume": 1.5, "rate": "fast", "voice_tiktok": 7, "voice_youtube": null,
      "overlay_enabled": "true", "overlay_alpha": 0.05, "overlay_geometry": 12,
      "voice_commands_enabled": "on", "voice_commands_consent": true, "language": 3})";
  start(odd);
  EXPECT_EQ(get_language(), "pt");
  EXPECT_TRUE(card_switch("tiktok")->isChecked());
  EXPECT_FALSE(card_switch("tiktok2")->isChecked());
  EXPECT_TRUE(card_switch("youtube")->isChecked());
  EXPECT_TRUE(handle_entry("tiktok2")->text().isEmpty());
  EXPECT_TRUE(handle_entry("youtube")->text().isEmpty());
  for (auto* box : {button("chk_comments"), button("chk_follows"), button("chk_gifts")}) {
    EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
  }
  EXPECT_DOUBLE_EQ(slider("volume_slider")->value(), 1.0);
  EXPECT_DOUBLE_EQ(slider("rate_slider")->value(), 175);
  EXPECT_EQ(last_configured("tiktok"), (Configured{"tiktok", std::nullopt, 175, 1.0}));
  EXPECT_FALSE(button("overlay_switch")->isChecked());
  EXPECT_DOUBLE_EQ(slider("overlay_alpha_slider")->value(), 0.2);
  EXPECT_DOUBLE_EQ(overlay().alpha(), 0.2);
  EXPECT_EQ(overlay().get_geometry(), OVERLAY_DEFAULT_GEOMETRY);
  EXPECT_FALSE(button("voice_cmd_switch")->isChecked());
  EXPECT_TRUE(h.listener->calls.empty());
  EXPECT_EQ(h.read_config(), std::string(odd.begin(), odd.end()));  // the load writes nothing

  // Out-of-range values: the slider's end is what speech got and what a move stores.
  Harness high;
  high.write_config(R"({"volume": -3, "rate": 900})");
  auto second = high.build();
  EXPECT_EQ(std::get<2>(high.speech->configured.back()), 260);
  EXPECT_EQ(std::get<3>(high.speech->configured.back()), 0.0);
}

TEST_F(Settings, StoredOverlayShowsAtItsPlaceDuringConstruction) {
  h.write_config(R"({"overlay_enabled": true, "overlay_alpha": 0.5, "overlay_geometry": "300x200+40+30"})");
  // The window is built directly and checked at once, with no events run in between, so the
  // overlay's place, opacity and visibility must be set while the application is being
  // constructed.
  app = h.build();  // no event loop yet
  EXPECT_TRUE(overlay().window->isVisible());
  EXPECT_TRUE(button("overlay_switch")->isChecked());
  EXPECT_EQ(overlay().get_geometry(), "300x200+40+30");
  EXPECT_DOUBLE_EQ(overlay().alpha(), 0.5);
}

}  // namespace
}  // namespace vocarel::testing
