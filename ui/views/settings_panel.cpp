#include "ui/views/settings_panel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/i18n.h"
#include "ui/app_style.h"
#include "ui/app_window_helpers.h"
#include "ui/app_wrapping_row.h"
#include "ui/theme.h"
#include "ui/widgets/on_off_switch.h"

namespace vocarel {

namespace {

// What the boxes of the first row stand for.
struct ReadingBox {
  const setting::FlagKey& key;
  const char* name;  // object name, and the string key of its words
  const char* tip_key;
};
const ReadingBox READING_BOXES[] = {
    {setting::READ_COMMENTS, "chk_comments", "tip_chk_comments"},
    {setting::READ_FOLLOWS, "chk_follows", "tip_chk_follows"},
    {setting::READ_GIFTS, "chk_gifts", "tip_chk_gifts"},
};
// Whether the name is said is part of how a comment is spoken: the reading rules window's
// spoken-form menu decides it, so no box here can say otherwise.

}  // namespace

SettingsPanel::SettingsPanel(Settings& settings, SettingStore store, QWidget* parent)
    : RoundedPanel(color_named("panel"), color_named("border"), DEFAULT_CORNER_RADIUS_PX, parent),
      _binding(settings, std::move(store)) {
  setObjectName("settings_panel");
  _rows = new QVBoxLayout(this);
  _rows->setContentsMargins(0, 0, 0, 0);
  _rows->setSpacing(0);

  // Four long labels in some languages: they fold into two lines rather than being cut.
  auto* toggles_row = new QWidget(this);
  auto* toggles = new WrappingRow(toggles_row, 16, 6);
  toggles->setContentsMargins(14, 8, 14, 6);
  _rows->addWidget(toggles_row);
  for (const ReadingBox& reading : READING_BOXES) {
    auto* box = new QCheckBox(toggles_row);
    box->setObjectName(reading.name);
    _binding.bind_flag(box, reading.key);
    toggles->addWidget(box);
  }
}

QWidget* SettingsPanel::add_row(QHBoxLayout** line, int top, int bottom) {
  QWidget* row = make_row(this, line, 14, top, 14, bottom);
  _rows->addWidget(row);
  return row;
}

void SettingsPanel::add_block(QWidget* block) { _rows->addWidget(block); }

OnOffSwitch* SettingsPanel::add_flag_switch(QWidget* row, const setting::FlagKey& key,
                                            const char* object_name) {
  auto* on_off = new OnOffSwitch(row);
  on_off->setObjectName(object_name);
  on_off->setOnColor(palette_color("green"));
  _binding.bind_flag(on_off, key);
  return on_off;
}

void SettingsPanel::refresh_texts() {
  for (const ReadingBox& reading : READING_BOXES) {
    auto* box = findChild<QCheckBox*>(reading.name);
    box->setText(qs(t(reading.name)));
    // Named by its own words, which follow its text.
    box->setToolTip(qs(t(reading.tip_key)));
    box->setAccessibleDescription(box->toolTip());
  }
}

}  // namespace vocarel
