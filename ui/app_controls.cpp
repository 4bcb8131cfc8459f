// What makes the window's controls readable for a new user: the voice menus in the
// interface language's order with a default voice of that language, the "hear it" button
// beside each, the value shown beside each slider, and every control's accessible name
// and tooltip in the interface language.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <cmath>

#include "core/i18n.h"
#include "core/voice_order.h"
#include "ui/app.h"
#include "ui/app_style.h"
#include "ui/app_window_helpers.h"
#include "ui/control_value_texts.h"
#include "ui/theme.h"
#include "ui/widgets/on_off_switch.h"
#include "ui/widgets/value_slider.h"
#include "ui/widgets/whole_names_combo_box.h"

namespace vocarel {

namespace {

// A label's text as a control's name: "Voz do TikTok:" names its menu "Voz do TikTok".
QString name_from_label(const QLabel* label) {
  QString text = label->text().trimmed();
  while (text.endsWith(':')) text.chop(1);
  return text.trimmed();
}

// A control that shows its own words (a button, a check box) is named by them, which
// follow its text as it changes; an empty name leaves it so.
void describe(QWidget* control, const QString& name, const std::string& tip_key) {
  if (!control) return;
  if (!name.isEmpty()) control->setAccessibleName(name);
  control->setToolTip(qs(t(tip_key)));
  control->setAccessibleDescription(qs(t(tip_key)));
}

}  // namespace

std::string percent_text(double fraction) {
  return std::to_string(static_cast<int>(std::lround(fraction * 100.0))) + t("percent_suffix");
}

std::string rate_text(double words_per_minute) {
  return std::to_string(static_cast<int>(std::trunc(words_per_minute))) + " " + t("rate_unit");
}

// ---- voice menus ------------------------------------------------------------------------

QComboBox* VocarelApp::_make_voice_menu(QWidget* parent) {
  auto* menu = new WholeNamesComboBox(parent);
  // Long voice names must not widen the window: the menu takes its share of the row and
  // shows the start and the end of the name when the whole does not fit.
  menu->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  menu->setMinimumContentsLength(12);
  menu->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  _fill_voice_menu(menu);
  return menu;
}

void VocarelApp::_fill_voice_menu(QComboBox* menu) {
  const QSignalBlocker quiet(menu);
  menu->clear();
  if (voices.empty()) {
    menu->addItem("-");
    return;
  }
  // Each item keeps its place in the catalogue: the menu's order follows the language.
  for (const std::size_t index : voice_menu_order(voices, get_language())) {
    menu->addItem(qs(menu_label_in(voices[index], get_language())), static_cast<qulonglong>(index));
    // The list says which voices need the internet, on the item and to screen readers.
    if (is_online_voice(voices[index])) {
      const QString mark = qs(t("voice_online_mark"));
      menu->setItemData(menu->count() - 1, mark, Qt::ToolTipRole);
      menu->setItemData(menu->count() - 1, mark, Qt::AccessibleDescriptionRole);
    }
  }
}

void VocarelApp::_select_voice_in_menu(std::size_t narrator, const std::string& voice_id) {
  QComboBox* menu = _voice_menus[narrator];
  _shown_voice_ids[narrator].reset();
  if (voices.empty()) return;  // the menu keeps showing "-"
  std::optional<std::size_t> chosen;
  for (std::size_t i = 0; i < voices.size() && !chosen; ++i) {
    if (voices[i].id == voice_id) chosen = i;
  }
  // No voice chosen yet: a voice of the interface language speaks, and nothing is stored
  // until the user picks one. A stored voice this computer does not have gives the
  // catalogue's first voice, and the stored id stays for when the voice is back.
  if (!chosen) chosen = voice_id.empty() ? default_voice_index(voices, get_language()) : 0;
  const QSignalBlocker quiet(menu);
  menu->setCurrentIndex(std::max(0, menu->findData(static_cast<qulonglong>(*chosen))));
  _shown_voice_ids[narrator] = _voice_id_from_label(menu_label(voices[*chosen]));
}

void VocarelApp::_reorder_voice_menus() {
  for (std::size_t n = 0; n < NARRATORS.size(); ++n) {
    _fill_voice_menu(_voice_menus[n]);
    _select_voice_in_menu(n, settings->get(NARRATORS[n].voice));
  }
  _apply_tts_settings();
}

QPushButton* VocarelApp::_make_hear_button(QWidget* parent, std::size_t narrator) {
  auto* button = new QPushButton(parent);
  button->setObjectName(qs("hear_" + std::string(NARRATORS[narrator].key)));
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  style_primary_button(button);
  QObject::connect(button, &QPushButton::clicked, this, [this, narrator] { _on_hear_voice(narrator); });
  _hear_buttons[narrator] = button;
  return button;
}

void VocarelApp::_on_hear_voice(std::size_t narrator) {
  // The sample is in the voice's own language when it is one of the six, so an English
  // voice is not heard stumbling over Portuguese; otherwise in the interface language.
  QComboBox* menu = _voice_menus[narrator];
  std::string language = get_language();
  const QVariant index = menu->currentData();
  if (index.isValid() && index.toULongLong() < voices.size()) {
    const std::string tag = voice_language_tag(voices[index.toULongLong()]);
    const std::string primary = tag.substr(0, tag.find('-'));
    for (const Language& known : LANGUAGES) {
      if (known.code == primary) language = primary;
    }
  }
  // Heard now, even with chat waiting or the queue paused: the streamer is choosing a voice.
  tts->preview(std::string(NARRATORS[narrator].key), t_in(language, "voice_sample"));
}

// ---- slider values ------------------------------------------------------------------------

QLabel* VocarelApp::_make_value_label(QWidget* parent, ValueSlider* slider,
                                      const std::function<std::string(double)>& words) {
  auto* label = make_label(parent, "muted");
  label->setObjectName(slider->objectName() + "_value");
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  _value_labels.push_back({label, slider, words});
  QObject::connect(slider, &ValueSlider::valueChanged, label,
                   [label, words](double value) { label->setText(qs(words(value))); });
  label->setText(qs(words(slider->value())));
  // A screen reader says the value as the label beside the slider shows it.
  slider->setValueWords([words](double value) { return qs(words(value)); });
  return label;
}

// ---- names and tips -----------------------------------------------------------------------

void VocarelApp::_refresh_control_texts() {
  for (const auto& value : _value_labels) value.label->setText(qs(value.words(value.slider->value())));
  for (std::size_t n = 0; n < NARRATORS.size(); ++n) {
    QPushButton* button = _hear_buttons[n];
    button->setText(qs(t("hear_voice_button")));
    // Two buttons read "Hear": the name says whose voice each one plays.
    button->setAccessibleName(
        qs(t("acc_hear_voice", {{"platform", std::string(NARRATORS[n].platform_name)}})));
    button->setToolTip(qs(t("tip_hear_voice")));
    button->setAccessibleDescription(button->toolTip());
  }

  describe(language_menu, name_from_label(language_label), "tip_language_menu");
  for (std::size_t n = 0; n < NARRATORS.size(); ++n) {
    QComboBox* menu = _voice_menus[n];
    QLabel* label = _voice_labels[n];
    menu->setAccessibleName(name_from_label(label));
    menu->setAccessibleDescription(qs(t("tip_voice_menu")));
    // The tooltip shows the full voice name, which a narrow closed box may cut.
    if (auto* names = dynamic_cast<WholeNamesComboBox*>(menu)) names->setHint(qs(t("tip_voice_menu")));
  }
  describe(volume_slider, name_from_label(volume_label), "tip_volume");
  describe(rate_slider, name_from_label(rate_label), "tip_rate");
  describe(overlay_switch, name_from_label(overlay_label), "tip_overlay_switch");
  describe(overlay_alpha_slider, name_from_label(overlay_alpha_label), "tip_overlay_alpha");
  describe(overlay_edit_btn, {}, "tip_overlay_edit");
  describe(voice_cmd_switch, name_from_label(voice_cmd_label), "tip_voice_cmd_switch");
  describe(voice_list_btn, {}, "tip_voice_list");
  // From the string table, not the label: the label is relabelled after this runs.
  describe(web_overlay_switch, qs(t("web_overlay_label")).remove(':').trimmed(), "tip_web_overlay_switch");
  describe(web_overlay_url_entry, qs(t("acc_web_overlay_url")), "tip_web_overlay_url");
  describe(web_overlay_copy_btn, qs(t("acc_web_overlay_copy")), "tip_web_overlay_copy");
  describe(web_overlay_port_box, qs(t("web_overlay_port_label")).remove(':').trimmed(),
           "tip_web_overlay_port");
  describe(chk_speech_to_page, {}, "tip_speech_to_web_overlay");
  describe(chk_speech_local, {}, "tip_speech_local_playback");
  describe(root->findChild<QWidget*>("footer_tiktok_btn"), qs(t("tip_footer_tiktok")), "tip_footer_tiktok");
  describe(root->findChild<QWidget*>("footer_youtube_btn"), qs(t("tip_footer_youtube")),
           "tip_footer_youtube");
  describe(pix_entry, name_from_label(footer_pix_label), "tip_pix_entry");
  describe(footer_copy_btn, {}, "tip_copy");
}

}  // namespace vocarel
