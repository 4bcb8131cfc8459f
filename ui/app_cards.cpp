// The platform cards (switch, handle entry, apply button, status line) and the source
// control behind them: starting and stopping sources, the rule that keeps both TikTok
// accounts off one handle, the launch-time start and the merged top-viewer list.
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/chat_text.h"
#include "core/i18n.h"
#include "core/tiktok_accounts.h"
#include "core/tiktok_target.h"
#include "ui/app.h"
#include "ui/app_style.h"
#include "ui/app_window_helpers.h"
#include "ui/overlay.h"
#include "ui/theme.h"
#include "ui/widgets/on_off_switch.h"

namespace vocarel {

namespace {

// The string key of a status's text: "status_" and the status word.
std::string status_key(SourceStatus status) { return "status_" + std::string(status_word(status)); }

std::string status_color(SourceStatus status) {
  switch (status) {
    case SourceStatus::stopped:
      return "muted";
    case SourceStatus::waiting:
      return "yellow";
    case SourceStatus::connected:
      return "green";
    case SourceStatus::error:
      return "red";
  }
  return "muted";
}

// The account a TikTok entry names, or empty when it names none: a refused text counts as
// no account for the duplicate rule.
std::string tiktok_name(const std::string& handle) {
  const TikTokInput input = tiktok_input(handle);
  const auto* name = std::get_if<std::string>(&input);
  return name ? *name : std::string();
}

// A pasted wall of text is refused all the same; the entry never holds more than a link's worth.
constexpr int HANDLE_ENTRY_MAX_CHARS = 512;
// How much of a refused text the card repeats.
constexpr std::size_t REFUSED_TEXT_SHOWN_CHARS = 60;

}  // namespace

void VocarelApp::_build_platform_card(QWidget* parent, QGridLayout* grid, const std::string& key,
                                      const std::string& title, int column) {
  // The 6-pixel spacing around the card belongs to its cell, so three cards keep equal gaps.
  auto* cell = new QWidget(parent);
  auto* cell_box = new QVBoxLayout(cell);
  cell_box->setContentsMargins(6, 6, 6, 6);
  cell_box->setSpacing(0);
  QFrame* card = make_panel(cell, qs("card_" + key));
  cell_box->addWidget(card);
  grid->addWidget(cell, 0, column);

  auto* card_box = new QVBoxLayout(card);
  card_box->setContentsMargins(0, 0, 0, 0);
  card_box->setSpacing(0);

  QHBoxLayout* top = nullptr;
  QWidget* title_line = make_row(card, &top, 14, 12, 14, 4);
  card_box->addWidget(title_line);
  top->addWidget(make_label(title_line, "text", 16, true, qs(title)));
  top->addStretch(1);
  _add_read_aloud_toggle(title_line, top, key);
  auto* enable_switch = new OnOffSwitch(title_line);
  enable_switch->setObjectName(qs("switch_" + key));
  enable_switch->setOnColor(palette_color("green"));
  top->addWidget(enable_switch);
  // The card's switch starts on; only a stored value or the default of loading turns it off.
  _enable_switches[key] = BoolVar(true);
  _enable_switches[key].bind(enable_switch);
  QObject::connect(enable_switch, &OnOffSwitch::toggled, this,
                   [this, key](bool checked) { _on_toggle_platform(key, checked); });

  QHBoxLayout* entry_row = nullptr;
  QWidget* entry_line = make_row(card, &entry_row, 14, 4, 14, 4);
  card_box->addWidget(entry_line);
  auto* entry = new QLineEdit(entry_line);
  entry->setObjectName(qs("handle_" + key));
  entry->setMaxLength(HANDLE_ENTRY_MAX_CHARS);
  entry_row->addWidget(entry, 1);
  _handle_entries[key] = entry;
  QObject::connect(entry, &QLineEdit::returnPressed, this, [this, key] { _on_apply_handle(key); });
  entry_row->addSpacing(8);
  auto* apply = new QPushButton(entry_line);
  apply->setObjectName(qs("apply_" + key));
  apply->setMinimumWidth(80);  // a longer word in another language widens it rather than being cut
  apply->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  style_primary_button(apply);
  entry_row->addWidget(apply);
  _apply_buttons[key] = apply;
  QObject::connect(apply, &QPushButton::clicked, this, [this, key] { _on_apply_handle(key); });

  QHBoxLayout* status_row = nullptr;
  QWidget* status_line = make_row(card, &status_row, 14, 4, 14, 14);
  card_box->addWidget(status_line);
  auto* dot = make_label(status_line, "muted", 16, false, QString::fromUtf8("\u25CF"));
  dot->setObjectName(qs("status_dot_" + key));
  dot->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  status_row->addWidget(dot, 0, Qt::AlignTop);
  _status_dots[key] = dot;
  status_row->addSpacing(6);
  auto* status = make_label(status_line, "muted", 12);
  status->setObjectName(qs("status_" + key));
  // A long detail (an error message) wraps inside the card instead of widening it.
  status->setWordWrap(true);
  status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  status->setMinimumHeight(dot->sizeHint().height());
  status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  status_row->addWidget(status, 1, Qt::AlignTop);
  _status_labels[key] = status;
  card_box->addStretch(1);
}

void VocarelApp::_set_status_text(const std::string& platform, SourceStatus status,
                                  const std::string& detail) {
  if (auto dot = _status_dots.find(platform); dot != _status_dots.end())
    style_label(dot->second, status_color(status));
  std::string text = t(status_key(status));
  if (!detail.empty()) text += " \u2014 " + detail;
  if (auto label = _status_labels.find(platform); label != _status_labels.end())
    label->second->setText(qs(text));
}

void VocarelApp::_on_toggle_platform(const std::string& key, bool enabled) {
  _store(find_slot(key)->enabled, enabled);
  if (enabled) {
    const std::string handle = trimmed_text(_handle_entries.at(key)->text());
    // An empty entry leaves the source as it is: nothing to start, nothing to report.
    if (!handle.empty()) _start_source(key, handle);
  } else {
    _live_drops.cancel(key);  // switched off on purpose: no alert for this live
    for (const auto& [source_key, source] : sources) {
      if (source_key == key) source->stop();
    }
  }
}

void VocarelApp::_on_apply_handle(const std::string& key) {
  const std::string handle = trimmed_text(_handle_entries.at(key)->text());
  _store(find_slot(key)->handle, handle);
  if (_enable_switches.at(key).get()) _start_source(key, handle);
}

void VocarelApp::_start_source(const std::string& key, const std::string& handle) {
  LiveSource* source = nullptr;
  for (const auto& [source_key, candidate] : sources) {
    if (source_key == key) source = candidate;
  }
  if (source == nullptr) return;

  std::string name = trimmed_text(QString::fromStdString(handle));
  if (is_tiktok_key(key)) {
    const TikTokInput input = tiktok_input(name);
    if (const auto* problem = std::get_if<TikTokInputProblem>(&input);
        problem && *problem != TikTokInputProblem::empty) {
      _live_drops.cancel(key);
      source->stop();
      const std::string shown = isolated_for_display(bounded_text(name, REFUSED_TEXT_SHOWN_CHARS));
      ui_queue.put(StatusEvent{key, SourceStatus::error,
                               t(std::string(tiktok_input_problem_key(*problem)), {{"text", shown}})});
      return;
    }
    name = tiktok_name(name);
    const std::string other = other_tiktok_key(key);
    const LiveSource* other_source = key == "tiktok" ? tiktok2.get() : tiktok.get();
    const OtherAccount other_account{tiktok_name(trimmed_text(_handle_entries.at(other)->text())),
                                     _enable_switches.at(other).get(),
                                     tiktok_name(other_source->current_name())};
    if (refuses_duplicate_account(key, name, other_account)) {
      _live_drops.cancel(key);
      source->stop();
      // The stop has just posted its stopped report; queued behind it, the refusal is
      // drawn after it and stays until this platform's next report.
      ui_queue.put(StatusEvent{key, SourceStatus::error, t("duplicate_tiktok")});
      return;
    }
  }
  // A new handle or an empty one stops the live that was read on purpose; the same handle
  // changes nothing, so a drop being watched stays watched.
  if (name.empty() || name != source->current_name()) _live_drops.cancel(key);
  if (!name.empty()) {
    source->start(name);
  } else {
    source->stop();
  }
}

void VocarelApp::_autostart() {
  for (const auto& [key, source] : sources) {
    if (_enable_switches.at(key).get()) _start_source(key, trimmed_text(_handle_entries.at(key)->text()));
  }
  if (var_voice_cmd_enabled.get()) voice_commands->start();
}

void VocarelApp::_update_top_viewers() {
  std::vector<std::string> entries;
  for (const auto& [key, label] :
       {std::pair<std::string, std::string>{"tiktok", "TikTok 1"}, {"tiktok2", "TikTok 2"}}) {
    for (const auto& name : _top_viewers[key]) {
      std::string entry = label;
      entry += ": ";
      entry += isolated_for_display(name);  // a name cannot reorder the names after it
      entries.push_back(std::move(entry));
    }
  }
  overlay->set_top_viewers(entries);
}

}  // namespace vocarel
