// The settings panel alone over a real Settings: the reading boxes and the bound switches
// show what is stored, write every toggle whatever made it, and follow other writers.
#include "ui/views/settings_panel.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <fstream>

#include "core/i18n.h"
#include "tests/foundation/test_support.h"
#include "ui/widgets/on_off_switch.h"

namespace vocarel {
namespace {

struct PanelFixture : ::testing::Test {
  PanelFixture() {
    set_language("en");
    std::ofstream(folder / "config.json") << R"({"read_follows": false, "overlay_enabled": true})";
    settings = std::make_unique<Settings>(folder.path());
    panel = std::make_unique<SettingsPanel>(
        *settings,
        [this](const std::function<void()>& write) {
          ++writes;
          write();
        },
        nullptr);
    QHBoxLayout* line = nullptr;
    QWidget* row = panel->add_row(&line);
    overlay = panel->add_flag_switch(row, setting::OVERLAY_ENABLED, "overlay_switch");
    line->addWidget(overlay);
    panel->refresh_texts();
  }
  ~PanelFixture() override { set_language("pt"); }
  QCheckBox* box(const char* name) const { return panel->findChild<QCheckBox*>(name); }
  nlohmann::json stored() const {
    std::ifstream file(folder / "config.json");
    return nlohmann::json::parse(file);
  }

  testing::ScratchFolder folder;
  std::unique_ptr<Settings> settings;
  std::unique_ptr<SettingsPanel> panel;
  OnOffSwitch* overlay = nullptr;
  int writes = 0;
};

TEST_F(PanelFixture, BoxesAndSwitchesShowWhatIsStoredAndWriteEachToggle) {
  EXPECT_TRUE(box("chk_comments")->isChecked());
  EXPECT_FALSE(box("chk_follows")->isChecked());
  EXPECT_TRUE(overlay->isChecked());
  EXPECT_EQ(box("chk_gifts")->text(), QString::fromStdString(t("chk_gifts")));
  EXPECT_EQ(writes, 0);

  box("chk_follows")->click();
  box("chk_comments")->toggle();  // what a key or an assistive technology's action does
  overlay->click();
  EXPECT_EQ(writes, 3);
  const auto file = stored();
  EXPECT_EQ(file["read_follows"], true);
  EXPECT_EQ(file["read_comments"], false);
  EXPECT_EQ(file["overlay_enabled"], false);
}

TEST_F(PanelFixture, AChangeMadeElsewhereShowsWithoutBeingWrittenBack) {
  settings->set(setting::READ_GIFTS, false);
  settings->set(setting::OVERLAY_ENABLED, false);
  EXPECT_FALSE(box("chk_gifts")->isChecked());
  EXPECT_FALSE(overlay->isChecked());
  EXPECT_EQ(writes, 0);
  panel.reset();  // gone first, it hears no more
  settings->set(setting::READ_GIFTS, true);
}

}  // namespace
}  // namespace vocarel
