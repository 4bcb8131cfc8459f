// The main window's layout, its header, settings panel and footer; the load of the stored
// settings into the widgets, the relabelling in the current language, and the handlers
// that store every change the user makes there.
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "core/i18n.h"
#include "ui/app.h"
#include "ui/app_style.h"
#include "ui/app_window_helpers.h"
#include "ui/app_wrapping_row.h"
#include "ui/control_value_texts.h"
#include "ui/overlay.h"
#include "ui/qt_translations.h"
#include "ui/theme.h"
#include "ui/views/source_card.h"
#include "ui/widgets/fitting_scroll_area.h"
#include "ui/widgets/on_off_switch.h"
#include "ui/widgets/value_slider.h"

namespace vocarel {

namespace {

// The least of the settings panel a short window shows; the rest scrolls.
constexpr int SETTINGS_MIN_VISIBLE_PX = 90;

using json = nlohmann::ordered_json;

// Drops the fraction, so 175.9 becomes 175. The stored rate and the rate given to the speech queue
// both pass through here and therefore agree.
int truncated_rate(double rate) { return static_cast<int>(std::trunc(rate)); }

// Takes the key of a text, not the text, and looks it up in the language of the moment; calling it
// again after a change of language is what translates the widget.
void set_text(QAbstractButton* button, const char* key) { button->setText(qs(t(key))); }
void set_text(QLabel* label, const char* key) { label->setText(qs(t(key))); }

// A button of at least the given width that grows when its text needs more, so a longer
// word in another language is never cut.
QPushButton* make_button(QWidget* parent, int min_width, const std::string& color, const std::string& hover,
                         const QString& text = {}) {
  auto* button = new QPushButton(text, parent);
  button->setMinimumWidth(min_width);
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  style_button(button, color, hover);
  return button;
}

}  // namespace

// ---- layout ---------------------------------------------------------------------------

void VocarelApp::_build_ui() {
  auto* column = qobject_cast<QBoxLayout*>(root->layout());

  _build_header(root);

  // On a short screen the cards and the settings scroll inside their own area: the log keeps its
  // lines. Five cards stand in three rows, which a short window cannot also hold above it.
  auto* settings_scroll = new FittingScrollArea(root, SETTINGS_MIN_VISIBLE_PX);
  settings_scroll->setObjectName("settings_scroll");
  auto* settings_holder = new QWidget(settings_scroll);
  settings_holder->setObjectName("settings_holder");
  auto* holder_column = new QVBoxLayout(settings_holder);
  holder_column->setContentsMargins(0, 0, 0, 0);
  holder_column->setSpacing(0);

  auto* cards_row = new QWidget(settings_holder);
  cards_row->setObjectName("cards_row");
  auto* grid = new QGridLayout(cards_row);
  const int side = SOURCE_COUNT > CARDS_PER_ROW ? 10 : 20;  // beside a scroll bar, two cards still fit
  grid->setContentsMargins(side, 4, side, 4);
  grid->setSpacing(0);
  // Three cards in one row at most; beyond that two a row, each name field on its title line: a
  // field narrower than a third of the minimum window cuts its own placeholder.
  const std::size_t columns = SOURCE_COUNT > CARDS_PER_ROW ? ONE_LINE_CARDS_PER_ROW : SOURCE_COUNT;
  for (std::size_t slot = 0; slot < SOURCE_COUNT; ++slot) {
    const bool alone = slot + 1 == SOURCE_COUNT && slot % columns == 0;
    _build_platform_card(cards_row, grid, static_cast<int>(slot / columns), static_cast<int>(slot % columns),
                         slot, alone ? static_cast<int>(columns) : 1);
  }
  for (std::size_t column = 0; column < columns; ++column)
    grid->setColumnStretch(static_cast<int>(column), 1);
  holder_column->addWidget(cards_row);

  _build_settings_panel(settings_holder);
  settings_scroll->setWidget(settings_holder);
  settings_holder->setAutoFillBackground(false);
  column->addWidget(settings_scroll);
  _log_panel = new LogPanel(root);
  column->addWidget(_log_panel, 1);
  QObject::connect(_log_panel, &LogPanel::testMessage, this,
                   [this](const std::string& platform, const std::string& text) {
                     _session->test_message(platform, text);
                   });
  _build_queue_controls();
  _build_footer(root);
}

void VocarelApp::_build_header(QWidget* parent) {
  auto* header = new QWidget(parent);
  header->setObjectName("header");
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(20, 10, 20, 6);
  row->setSpacing(0);

  row->addWidget(make_label(header, "text", 24, true, "ZEPHRA"));
  row->addWidget(make_label(header, "primary", 24, true, "42"));
  row->addSpacing(10);
  auto* product = make_label(header, "muted", 14, true, "VOCAREL");
  product->setContentsMargins(0, 6, 0, 0);
  row->addWidget(product);
  row->addSpacing(14);
  subtitle_label = make_label(header, "muted", 12);
  subtitle_label->setObjectName("subtitle_label");
  subtitle_label->setContentsMargins(0, 6, 0, 0);
  // The subtitle gives way first when a long translation meets a narrow window.
  subtitle_label->setWordWrap(true);
  // Under the Ignored policy the label's width hint does not count, so a long subtitle can neither
  // widen the window nor push the language menu out of the row.
  subtitle_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(subtitle_label, 1);
  row->addSpacing(12);

  language_menu = new QComboBox(header);
  language_menu->setObjectName("language_menu");
  // The languages are added in the order of LANGUAGES, which _refresh_texts relies on when it
  // selects one by its position in that table.
  for (const auto& language : LANGUAGES)
    language_menu->addItem(
        QString::fromUtf8(language.name.data(), static_cast<qsizetype>(language.name.size())));
  language_menu->setFixedWidth(130);
  row->addWidget(language_menu);
  // activated is sent for a choice made by the user and not for setCurrentIndex, so showing the
  // current language does not start another change.
  QObject::connect(language_menu, &QComboBox::activated, this,
                   [this](int index) { _on_language_change(language_menu->itemText(index).toStdString()); });
  language_label = make_label(header, "muted");
  language_label->setObjectName("language_label");
  language_label->setContentsMargins(6, 0, 0, 0);
  row->addWidget(language_label);
  row->addSpacing(6);

  qobject_cast<QBoxLayout*>(parent->layout())->addWidget(header);
}

void VocarelApp::_build_settings_panel(QWidget* parent) {
  QWidget* holder = add_margin_holder(qobject_cast<QBoxLayout*>(parent->layout()), parent, 20, 8, 20, 8);
  // 1. What is read aloud: the panel's own first row.
  auto* panel = new SettingsPanel(
      *settings, [this](const std::function<void()>& write) { _storing(write); }, holder);
  _settings_panel = panel;

  // 2. One voice per narrator, each label, menu and button together; when they do not all
  // fit one line they fold onto a second rather than running past the panel's edge.
  auto* voices_row_widget = new QWidget(panel);
  auto* voices_row = new WrappingRow(voices_row_widget, 20, 6);
  voices_row->setContentsMargins(14, 4, 14, 4);
  panel->add_block(voices_row_widget);
  for (std::size_t n = 0; n < NARRATORS.size(); ++n) {
    const Narrator& narrator = NARRATORS[n];
    auto* group = new QWidget(voices_row_widget);
    auto* group_row = new QHBoxLayout(group);
    group_row->setContentsMargins(0, 0, 0, 0);
    group_row->setSpacing(0);
    voices_row->addWidget(group);
    QLabel* label = make_label(group, "muted");
    label->setObjectName(qs(std::string(narrator.label_key)));
    group_row->addWidget(label);
    group_row->addSpacing(6);
    QComboBox* menu = _make_voice_menu(group);
    menu->setObjectName(qs("voice_" + std::string(narrator.key) + "_menu"));
    group_row->addWidget(menu, 1);
    group_row->addSpacing(6);
    group_row->addWidget(_make_hear_button(group, n));
    // The entry's catalogue index, not its text, says which voice was picked.
    QObject::connect(menu, &QComboBox::activated, this, [this, n, menu](int index) {
      const QVariant entry = menu->itemData(index);
      const bool known = entry.isValid() && entry.toULongLong() < voices.size();
      _on_voice_change(n, known ? menu_label(voices[entry.toULongLong()]) : std::string());
    });
    _voice_labels[n] = label;
    _voice_menus[n] = menu;
  }

  // 3. Volume and speaking rate.
  QHBoxLayout* speech_row = nullptr;
  QWidget* speech_row_widget = panel->add_row(&speech_row, 4, 8);
  volume_label = make_label(speech_row_widget, "muted");
  volume_label->setObjectName("volume_label");
  speech_row->addWidget(volume_label);
  speech_row->addSpacing(6);
  volume_slider = new ValueSlider(0.0, 1.0, speech_row_widget);
  volume_slider->setObjectName("volume_slider");
  volume_slider->setFixedWidth(140);
  speech_row->addWidget(volume_slider);
  speech_row->addSpacing(6);
  speech_row->addWidget(_make_value_label(speech_row_widget, volume_slider, percent_text));
  speech_row->addSpacing(20);
  rate_label = make_label(speech_row_widget, "muted");
  rate_label->setObjectName("rate_label");
  speech_row->addWidget(rate_label);
  speech_row->addSpacing(6);
  rate_slider = new ValueSlider(100.0, 260.0, speech_row_widget);
  rate_slider->setObjectName("rate_slider");
  rate_slider->setFixedWidth(140);
  speech_row->addWidget(rate_slider);
  speech_row->addSpacing(6);
  speech_row->addWidget(_make_value_label(speech_row_widget, rate_slider, rate_text));
  speech_row->addSpacing(20);
  _build_audio_device_menu(speech_row_widget, speech_row);
  QObject::connect(volume_slider, &ValueSlider::userMoved, this, [this](double value) {
    _speech_volume = value;
    _on_slider_change(value);
  });
  QObject::connect(rate_slider, &ValueSlider::userMoved, this, [this](double value) {
    _speech_rate = value;
    _on_slider_change(value);
  });
  QObject::connect(volume_slider, &ValueSlider::userReleased, this, [this] { _finish_drag_saves(); });
  QObject::connect(rate_slider, &ValueSlider::userReleased, this, [this] { _finish_drag_saves(); });

  // 4. The overlay.
  QHBoxLayout* overlay_row = nullptr;
  QWidget* overlay_row_widget = panel->add_row(&overlay_row);
  overlay_label = make_label(overlay_row_widget, "muted");
  overlay_label->setObjectName("overlay_label");
  overlay_row->addWidget(overlay_label);
  overlay_row->addSpacing(6);
  overlay_switch = panel->add_flag_switch(overlay_row_widget, setting::OVERLAY_ENABLED, "overlay_switch");
  overlay_row->addWidget(overlay_switch);
  overlay_row->addSpacing(20);
  overlay_alpha_label = make_label(overlay_row_widget, "muted");
  overlay_alpha_label->setObjectName("overlay_alpha_label");
  overlay_row->addWidget(overlay_alpha_label);
  overlay_row->addSpacing(6);
  overlay_alpha_slider = new ValueSlider(0.2, 1.0, overlay_row_widget);
  overlay_alpha_slider->setObjectName("overlay_alpha_slider");
  overlay_alpha_slider->setFixedWidth(120);
  QObject::connect(overlay_alpha_slider, &ValueSlider::userMoved, this,
                   [this](double value) { _on_overlay_alpha_change(value); });
  QObject::connect(overlay_alpha_slider, &ValueSlider::userReleased, this, [this] { _finish_drag_saves(); });
  overlay_row->addWidget(overlay_alpha_slider);
  overlay_row->addSpacing(6);
  overlay_row->addWidget(_make_value_label(overlay_row_widget, overlay_alpha_slider, percent_text));
  overlay_row->addSpacing(20);
  overlay_edit_btn = make_button(overlay_row_widget, 160, C("primary"), C("primary_h"));
  overlay_edit_btn->setObjectName("overlay_edit_btn");
  QObject::connect(overlay_edit_btn, &QPushButton::clicked, this, [this] { _on_toggle_overlay_edit(); });
  overlay_row->addWidget(overlay_edit_btn);
  overlay_row->addStretch(1);
  _build_web_overlay_row(panel);

  // 5. Voice commands.
  QHBoxLayout* voice_row = nullptr;
  QWidget* voice_row_widget = panel->add_row(&voice_row);
  voice_cmd_label = make_label(voice_row_widget, "muted");
  voice_cmd_label->setObjectName("voice_cmd_label");
  voice_row->addWidget(voice_cmd_label);
  voice_row->addSpacing(6);
  voice_cmd_switch = new OnOffSwitch(voice_row_widget);
  voice_cmd_switch->setObjectName("voice_cmd_switch");
  voice_cmd_switch->setOnColor(palette_color("green"));
  voice_cmd_switch->setCheckable(true);
  // On only when both are stored: the streamer agreed to the microphone and asked for it.
  const auto show_voice_commands = [this] {
    const QSignalBlocker quiet(voice_cmd_switch);
    voice_cmd_switch->setChecked(settings->get(setting::VOICE_COMMANDS_ENABLED) &&
                                 settings->get(setting::VOICE_COMMANDS_CONSENT));
    voice_cmd_switch->update();
  };
  panel->follow(setting::VOICE_COMMANDS_ENABLED, show_voice_commands);
  panel->follow(setting::VOICE_COMMANDS_CONSENT, show_voice_commands);
  QObject::connect(voice_cmd_switch, &OnOffSwitch::toggled, this,
                   [this](bool on) { _on_toggle_voice_commands(on); });
  voice_row->addWidget(voice_cmd_switch);
  voice_row->addSpacing(20);
  voice_list_btn = make_button(voice_row_widget, 130, C("primary"), C("primary_h"));
  voice_list_btn->setObjectName("voice_list_btn");
  QObject::connect(voice_list_btn, &QPushButton::clicked, this, [this] { _show_voice_command_list(); });
  voice_row->addWidget(voice_list_btn);
  voice_row->addSpacing(20);
  voice_cmd_status = make_label(voice_row_widget, "muted", 12);
  voice_cmd_status->setObjectName("voice_cmd_status");
  // A microphone error can be long: it wraps beside the button instead of widening the row.
  voice_cmd_status->setWordWrap(true);
  voice_cmd_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  voice_row->addWidget(voice_cmd_status, 1);

  place_in_holder(holder, panel);
}

void VocarelApp::_build_footer(QWidget* parent) {
  QWidget* holder = add_margin_holder(qobject_cast<QBoxLayout*>(parent->layout()), parent, 20, 0, 20, 16);
  QFrame* footer = make_panel(holder, "footer");
  // The two groups stand at either end; in a narrow window with long translations the
  // second one moves under the first rather than squeezing its texts.
  auto* row = new WrappingRow(footer, 0, 0);
  row->set_spread(true);
  row->setContentsMargins(0, 0, 0, 0);

  QHBoxLayout* left = nullptr;
  QWidget* left_group = make_row(footer, &left, 14, 6, 14, 6);
  row->addWidget(left_group);
  footer_follow_label = make_label(left_group, "muted");
  footer_follow_label->setObjectName("footer_follow_label");
  left->addWidget(footer_follow_label);
  left->addSpacing(8);
  auto* tiktok_button = make_button(left_group, 90, "#fe2c55", "#d61f43", "TikTok");
  tiktok_button->setObjectName("footer_tiktok_btn");
  QObject::connect(tiktok_button, &QPushButton::clicked, this, [this] {
    // When the components supply no way to open an address, the click does nothing.
    if (_components.open_url) _components.open_url(CREATOR_TIKTOK_URL);
  });
  left->addWidget(tiktok_button);
  left->addSpacing(8);
  auto* youtube_button = make_button(left_group, 90, "#ff0000", "#cc0000", "YouTube");
  youtube_button->setObjectName("footer_youtube_btn");
  QObject::connect(youtube_button, &QPushButton::clicked, this, [this] {
    if (_components.open_url) _components.open_url(CREATOR_YOUTUBE_URL);
  });
  left->addWidget(youtube_button);

  QHBoxLayout* right = nullptr;
  QWidget* right_group = make_row(footer, &right, 14, 6, 14, 6);
  row->addWidget(right_group);
  footer_pix_label = make_label(right_group, "muted");
  footer_pix_label->setObjectName("footer_pix_label");
  right->addWidget(footer_pix_label);
  right->addSpacing(8);
  pix_entry = new QLineEdit(QString::fromUtf8(PIX_KEY), right_group);
  pix_entry->setObjectName("pix_entry");
  pix_entry->setReadOnly(true);  // selectable and copyable, never editable
  // The whole key stays in view, whatever the font: a donor must see all of it. One pixel
  // smaller than the labels, the key keeps the footer on one line in the wider languages.
  pix_entry->setFont(theme_font(12));
  // Measured after the font is set, since the width depends on it. The additions come to 22
  // pixels: a text of 300 makes the entry 322 wide, while one of 200 would need 222 and gets the
  // minimum of 260.
  const int key_width = pix_entry->fontMetrics().horizontalAdvance(pix_entry->text()) + 2 * 8 + 2 +
                        2 * 2;  // style padding, border, the entry's own margins
  pix_entry->setFixedWidth(std::max(260, key_width));
  // Puts the cursor at the start, so the entry shows the beginning of its text and not the end.
  pix_entry->setCursorPosition(0);
  right->addWidget(pix_entry);
  right->addSpacing(8);
  footer_copy_btn = make_button(right_group, 80, C("primary"), C("primary_h"));
  footer_copy_btn->setObjectName("footer_copy_btn");
  QObject::connect(footer_copy_btn, &QPushButton::clicked, this, [this] { _on_copy_pix(); });
  right->addWidget(footer_copy_btn);

  place_in_holder(holder, footer);
}

// ---- texts ----------------------------------------------------------------------------

void VocarelApp::_refresh_texts() {
  set_text(subtitle_label, "subtitle");
  set_text(language_label, "language_label");
  {
    const QSignalBlocker quiet(language_menu);
    const std::string code = get_language();
    for (size_t i = 0; i < LANGUAGES.size(); ++i) {
      if (LANGUAGES[i].code == code) language_menu->setCurrentIndex(static_cast<int>(i));
    }
  }

  for (SourceCard* card : _cards) {
    card->refresh_texts();
    const std::size_t slot = slot_index(card->slot().key).value();
    card->show_status(_session->last_status(slot), _session->last_detail(slot), _session->live_dropped(slot));
  }

  _settings_panel->refresh_texts();

  for (std::size_t n = 0; n < NARRATORS.size(); ++n)
    _voice_labels[n]->setText(qs(t(std::string(NARRATORS[n].label_key))));
  set_text(volume_label, "volume_label");
  set_text(rate_label, "rate_label");

  set_text(overlay_label, "overlay_label");
  set_text(overlay_alpha_label, "overlay_alpha_label");
  _update_overlay_edit_button_text();

  set_text(voice_cmd_label, "voice_commands_label");
  set_text(voice_list_btn, "voice_list_button");

  _log_panel->refresh_texts();

  set_text(footer_follow_label, "footer_follow_label");
  set_text(footer_pix_label, "footer_pix_label");
  set_text(footer_copy_btn, "footer_copy_button");
  _refresh_problem_text();
  _refresh_control_texts();
  _refresh_web_overlay_texts();
  _refresh_audio_device_texts();
  _refresh_reading_texts();
}

void VocarelApp::_update_overlay_edit_button_text() {
  // The overlay may not exist yet when the texts are first set; the button then offers editing,
  // the same as for a locked overlay.
  set_text(overlay_edit_btn,
           overlay && overlay->is_editable() ? "overlay_lock_button" : "overlay_edit_button");
}

void VocarelApp::_on_language_change(const std::string& display_name) {
  const auto code = language_code_for_name(display_name);
  const std::string chosen = code ? std::string(*code) : std::string("pt");
  set_language(chosen);
  use_qt_translations(chosen);
  _store(setting::LANGUAGE, chosen);
  _reorder_voice_menus();
  _apply_voice_command_language();
  _refresh_texts();
  _session->language_changed();
}

// ---- stored settings into the widgets and the speech queue ----------------------------

void VocarelApp::_load_settings_into_ui() {
  for (SourceCard* card : _cards) {
    card->show_handle(settings->get(card->slot().handle));
    card->show_switched_on(settings->get(card->slot().enabled));
    if (card->slot().kind == SourceKind::kick) card->show_room(settings->get(KICK_CHATROOM_ID));
  }

  // An out-of-range value reads at the nearer end; the file keeps what it has until the
  // user moves a slider.
  _speech_volume = settings->get(setting::VOLUME);
  _speech_rate = settings->get(setting::RATE);
  volume_slider->setValue(_speech_volume);
  rate_slider->setValue(_speech_rate);

  for (std::size_t n = 0; n < NARRATORS.size(); ++n)
    _select_voice_in_menu(n, settings->get(NARRATORS[n].voice));

  overlay_alpha_slider->setValue(settings->get(setting::OVERLAY_ALPHA));
  overlay->set_geometry(settings->get(setting::OVERLAY_GEOMETRY));
  overlay->set_alpha(settings->get(setting::OVERLAY_ALPHA));
  if (settings->get(setting::OVERLAY_ENABLED)) overlay->show();
  _load_web_overlay_settings();
  _load_audio_device_setting();
}

std::optional<std::string> VocarelApp::_voice_id_from_label(const std::string& label) const {
  for (const auto& voice : voices) {
    if (menu_label_in(voice, get_language()) == label) return voice.id;
  }
  return std::nullopt;
}

void VocarelApp::_apply_tts_settings() {
  const double volume = _speech_volume;
  const int rate = truncated_rate(_speech_rate);
  std::array<std::optional<std::string>, NARRATORS.size()> ids;
  for (std::size_t n = 0; n < NARRATORS.size(); ++n) {
    ids[n] = _shown_voice_ids[n];
    // Until the local voices are in, a stored local voice is missing from the menu: it
    // speaks all the same, not the menu's stand-in.
    const std::optional<std::string> stored = settings->stored_text(NARRATORS[n].voice);
    if (!_voices_complete && stored && !stored->empty()) ids[n] = stored;
    if (!ids[n] || ids[n]->empty()) ids[n] = stored;
  }
  _session->configure_speech(ids, rate, volume);
}

// ---- handlers ---------------------------------------------------------------------------

void VocarelApp::_on_voice_change(std::size_t narrator, const std::string& label) {
  const auto id = _voice_id_from_label(label);
  _shown_voice_ids[narrator] = id;
  _store(NARRATORS[narrator].voice, id.value_or(""));
  _apply_tts_settings();
}

void VocarelApp::_on_slider_change(double /*value*/) {
  // Both are stored whichever slider moved, in one write.
  _store_during_drag(setting::VOLUME, round_two_decimals(_speech_volume));
  _store_during_drag(setting::RATE, _speech_rate);
  _apply_tts_settings();
}

void VocarelApp::_show_overlay_as_stored() {
  if (settings->get(setting::OVERLAY_ENABLED)) {
    overlay->show();
  } else {
    overlay->hide();
  }
}

void VocarelApp::_on_overlay_alpha_change(double value) {
  overlay->set_alpha(value);
  _store_during_drag(setting::OVERLAY_ALPHA, round_two_decimals(value));
}

void VocarelApp::_on_toggle_overlay_edit() {
  const bool editable = !overlay->is_editable();
  overlay->set_editable(editable);
  // Editing a hidden overlay makes no sense: turning edit mode on shows it.
  if (editable && !settings->get(setting::OVERLAY_ENABLED)) _store(setting::OVERLAY_ENABLED, true);
  _update_overlay_edit_button_text();
}

// The argument is not needed: the text is worked out from the overlay's own state, so a change
// reported here and one made with the button give the same label.
void VocarelApp::_on_overlay_editable_change(bool /*editable*/) { _update_overlay_edit_button_text(); }

void VocarelApp::_on_overlay_geometry_change(const std::string& geometry) {
  // The overlay reports no release: the coalescer's scheduled write carries the last step.
  _store_during_drag(setting::OVERLAY_GEOMETRY, geometry);
}

// Puts the key from the constant on the clipboard, so the result does not depend on what is
// selected in the entry. The button then shows the confirmation until the timer runs out.
void VocarelApp::_on_copy_pix() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(QString::fromUtf8(PIX_KEY));
  set_text(footer_copy_btn, "footer_copied_feedback");
  // Each click restores on its own; the text is looked up then, in the language of that moment.
  QPointer<QPushButton> button = footer_copy_btn;
  // Two things can be gone when the time is up: with this object destroyed the timer does not call
  // back, and with only the button destroyed the QPointer is null and the text is left alone.
  QTimer::singleShot(_components.timings.copy_restore_ms, this, [button] {
    if (button) set_text(button.data(), "footer_copy_button");
  });
}

}  // namespace vocarel
