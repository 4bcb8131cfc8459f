// The settings panel's output device menu and the problem line of a chosen device that went
// away: speech and tones go to the device picked here, by the name the system gives it.
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVariant>
#include <algorithm>

#include "core/i18n.h"
#include "ui/app.h"
#include "ui/app_window_helpers.h"
#include "ui/widgets/device_menu.h"

namespace vocarel {
namespace {

constexpr const char* AUDIO_DEVICE_PROBLEM = "audio_device";

}  // namespace

void VocarelApp::_build_audio_device_menu(QWidget* row_widget, QHBoxLayout* row) {
  audio_device_label = make_label(row_widget, "muted");
  audio_device_label->setObjectName("audio_device_label");
  row->addWidget(audio_device_label);
  row->addSpacing(6);
  auto* menu = new DeviceMenu(row_widget);
  menu->setObjectName("audio_device_menu");
  menu->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  menu->setMinimumContentsLength(10);
  menu->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  menu->setRefresh([this] { _fill_audio_device_menu(); });
  audio_device_label->setBuddy(menu);
  audio_device_menu = menu;
  QObject::connect(menu, &QComboBox::activated, this, [this](int index) { _on_audio_device_chosen(index); });
  row->addWidget(menu, 1);
}

void VocarelApp::_load_audio_device_setting() {
  const std::string device = settings->get(setting::AUDIO_DEVICE);
  if (_audio_output) _audio_output->choose(device);
  // The system's list is read when the menu is first reached, not at start: reading it
  // starts the sound system, which the window does not need before the first sound.
  const QSignalBlocker quiet(audio_device_menu);
  audio_device_menu->clear();
  audio_device_menu->addItem(qs(t("audio_device_default")), QString());
  if (!device.empty()) audio_device_menu->addItem(qs(device), qs(device));
  audio_device_menu->setCurrentIndex(audio_device_menu->count() - 1);
}

void VocarelApp::_fill_audio_device_menu() {
  const std::string chosen = settings->get(setting::AUDIO_DEVICE);
  const std::vector<std::string> present =
      _audio_output ? _audio_output->playback_devices() : std::vector<std::string>{};
  const QSignalBlocker quiet(audio_device_menu);
  audio_device_menu->clear();
  audio_device_menu->addItem(qs(t("audio_device_default")), QString());
  for (const std::string& device : present) audio_device_menu->addItem(qs(device), qs(device));
  // A device of another machine, or one unplugged, keeps its place as the choice: it is used
  // again when it is there, and the menu says it is not there now.
  if (!chosen.empty() && std::find(present.begin(), present.end(), chosen) == present.end()) {
    audio_device_menu->addItem(qs(t("audio_device_missing", {{"text", chosen}})), qs(chosen));
    const QString missing = qs(t("tip_audio_device_missing"));
    audio_device_menu->setItemData(audio_device_menu->count() - 1, missing, Qt::ToolTipRole);
    audio_device_menu->setItemData(audio_device_menu->count() - 1, missing, Qt::AccessibleDescriptionRole);
  }
  const int current = audio_device_menu->findData(qs(chosen));
  audio_device_menu->setCurrentIndex(std::max(current, 0));
}

void VocarelApp::_on_audio_device_chosen(int index) {
  const std::string device = audio_device_menu->itemData(index).toString().toStdString();
  if (device == settings->get(setting::AUDIO_DEVICE)) return;
  _store(setting::AUDIO_DEVICE, device);
  // A new choice starts afresh: the next sound says whether it is there.
  _clear_problem(AUDIO_DEVICE_PROBLEM);
  if (_audio_output) _audio_output->choose(device);
}

void VocarelApp::_on_audio_output_note(const AudioOutputNote& note) {
  if (note.device != settings->get(setting::AUDIO_DEVICE)) return;  // of a choice since replaced
  _fill_audio_device_menu();  // the sound system runs now: the menu marks the device as it is
  if (!note.fell_back) {
    _clear_problem(AUDIO_DEVICE_PROBLEM);
    return;
  }
  _report_problem(
      [device = note.device] {
        return t("audio_device_fell_back", {{"text", device}});
      },
      AUDIO_DEVICE_PROBLEM);
}

void VocarelApp::_refresh_audio_device_texts() {
  audio_device_label->setText(qs(t("audio_device_label")));
  audio_device_menu->setItemText(0, qs(t("audio_device_default")));
  // A device marked missing is worded in the new language too (its text is not its name).
  for (int i = 1; i < audio_device_menu->count(); ++i) {
    const QString device = audio_device_menu->itemData(i).toString();
    if (audio_device_menu->itemText(i) == device) continue;
    audio_device_menu->setItemText(i, qs(t("audio_device_missing", {{"text", device.toStdString()}})));
    const QString missing = qs(t("tip_audio_device_missing"));
    audio_device_menu->setItemData(i, missing, Qt::ToolTipRole);
    audio_device_menu->setItemData(i, missing, Qt::AccessibleDescriptionRole);
  }
  QString name = audio_device_label->text().trimmed();
  while (name.endsWith(':')) name.chop(1);
  audio_device_menu->setAccessibleName(name.trimmed());
  const QString tip = qs(t("tip_audio_device"));
  audio_device_menu->setAccessibleDescription(tip);
  if (auto* names = dynamic_cast<WholeNamesComboBox*>(audio_device_menu)) names->setHint(tip);
}

}  // namespace vocarel
