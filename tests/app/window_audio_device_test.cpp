// The output device menu: the system's devices after the default, a stored device that is not
// there kept and marked, the choice handed to the output and stored, and the problem line of a
// chosen device that went away.
#include <QComboBox>
#include <QLabel>

#include "core/i18n.h"
#include "window_support.h"

namespace vocarel::testing {
namespace {

class AudioDeviceMenu : public WindowTest {
 protected:
  void SetUp() override { set_language("pt"); }
  void TearDown() override { set_language("pt"); }
  QComboBox* device_menu() const { return widget<QComboBox>("audio_device_menu"); }
  std::vector<std::string> items() const {
    device_menu()->showPopup();  // the list is read as it opens
    std::vector<std::string> texts;
    for (int i = 0; i < device_menu()->count(); ++i)
      texts.push_back(device_menu()->itemText(i).toStdString());
    device_menu()->hidePopup();
    return texts;
  }
  std::string problem_text() const { return widget<QLabel>("problem_label")->text().toStdString(); }
  void note(bool fell_back, const std::string& device) const {
    h.audio_output->listener({fell_back, device});
    pump(20);
  }
};

TEST_F(AudioDeviceMenu, ListsTheDefaultThenTheSystemsDevicesAndStoresTheChoice) {
  h.audio_output->devices = {"Speakers", "Headset USB"};
  start();
  EXPECT_EQ(h.audio_output->chosen, std::vector<std::string>{""});  // the default until one is chosen
  EXPECT_EQ(items(), (std::vector<std::string>{t("audio_device_default"), "Speakers", "Headset USB"}));
  EXPECT_EQ(device_menu()->currentIndex(), 0);

  choose(device_menu(), 2);
  EXPECT_EQ(stored()["audio_device"], "Headset USB");
  EXPECT_EQ(h.audio_output->chosen.back(), "Headset USB");
  choose(device_menu(), 0);
  EXPECT_EQ(stored()["audio_device"], "");
  EXPECT_EQ(h.audio_output->chosen.back(), "");
}

TEST_F(AudioDeviceMenu, AStoredDeviceThatIsNotThereIsMarkedMissingAndKept) {
  h.audio_output->devices = {"Speakers"};
  start(R"j({"audio_device": "Cable Input (VB-Audio)"})j");
  EXPECT_EQ(h.audio_output->chosen, std::vector<std::string>{"Cable Input (VB-Audio)"});
  const std::string missing = t("audio_device_missing", {{"text", "Cable Input (VB-Audio)"}});
  EXPECT_EQ(items(), (std::vector<std::string>{t("audio_device_default"), "Speakers", missing}));
  EXPECT_EQ(device_menu()->currentText().toStdString(), missing);
  EXPECT_EQ(stored()["audio_device"], "Cable Input (VB-Audio)") << "silently replaced";

  h.audio_output->devices = {"Speakers", "Cable Input (VB-Audio)"};  // plugged in again
  EXPECT_EQ(items(),
            (std::vector<std::string>{t("audio_device_default"), "Speakers", "Cable Input (VB-Audio)"}));
  EXPECT_EQ(device_menu()->currentText(), "Cable Input (VB-Audio)");
}

TEST_F(AudioDeviceMenu, AChosenDeviceThatGoesAwayShowsALineUntilItIsBack) {
  h.audio_output->devices = {"Speakers", "Headset USB"};
  start(R"({"audio_device": "Headset USB", "language": "en"})");
  note(true, "Headset USB");
  EXPECT_EQ(problem_text(), t("audio_device_fell_back", {{"text", "Headset USB"}}));
  EXPECT_FALSE(widget<QLabel>("problem_label")->isHidden());
  note(false, "Headset USB");
  EXPECT_EQ(problem_text(), "");

  // A note about a device no longer chosen says nothing; a new choice clears the line.
  note(true, "Speakers");
  EXPECT_EQ(problem_text(), "");
  note(true, "Headset USB");
  choose(device_menu(), 1);
  EXPECT_EQ(problem_text(), "");
}

TEST_F(AudioDeviceMenu, IsNamedByItsLabelInEachLanguageAndSaysMissingInIt) {
  h.audio_output->devices = {"Speakers"};
  start(R"({"audio_device": "Cable"})");
  items();  // read the list: the stored device is marked missing
  for (const Language& language : LANGUAGES) {
    choose(widget<QComboBox>("language_menu"), QString::fromUtf8(language.name.data(), language.name.size()));
    EXPECT_EQ(device_menu()->currentText().toStdString(), t("audio_device_missing", {{"text", "Cable"}}));
    EXPECT_EQ(device_menu()->accessibleName(),
              QString::fromStdString(t("audio_device_label")).remove(':').trimmed());
    EXPECT_EQ(device_menu()->itemText(0).toStdString(), t("audio_device_default"));
  }
}

}  // namespace
}  // namespace vocarel::testing
