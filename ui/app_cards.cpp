// The platform cards (switch, handle entry, apply button, status line) and the source
// control behind them: starting and stopping sources, the rule that keeps both TikTok
// accounts off one handle, the launch-time start and the merged top-viewer list.
#include <QGridLayout>

#include "core/chat_text.h"
#include "core/i18n.h"
#include "core/tiktok_accounts.h"
#include "core/tiktok_target.h"
#include "ui/app.h"
#include "ui/app_window_helpers.h"
#include "ui/overlay.h"
#include "ui/theme.h"
#include "ui/views/source_card.h"
#include "ui/widgets/painted_icons.h"

namespace vocarel {

namespace {

// The account a TikTok entry names, or empty when it names none: a refused text counts as
// no account for the duplicate rule.
std::string tiktok_name(const std::string& handle) {
  const TikTokInput input = tiktok_input(handle);
  const auto* name = std::get_if<std::string>(&input);
  return name ? *name : std::string();
}

// How much of a refused text the card repeats.
constexpr std::size_t REFUSED_TEXT_SHOWN_CHARS = 60;

}  // namespace

void VocarelApp::_build_platform_card(QWidget* parent, QGridLayout* grid, int row, int column,
                                      std::size_t slot) {
  // The speaker's icons are drawn once for all the cards.
  if (_card_icons.sound_on.isNull())
    _card_icons = {speaker_icon(true, palette_color("text")), speaker_icon(false, palette_color("muted"))};
  auto* card = new SourceCard(SOURCE_SLOTS[slot], _card_icons, parent,
                              /*one_line_entry=*/SOURCE_COUNT > CARDS_PER_ROW);
  grid->addWidget(card, row, column);
  _cards[slot] = card;
  const std::string key(SOURCE_SLOTS[slot].key);
  QObject::connect(card, &SourceCard::switchToggled, this,
                   [this, key](bool on) { _on_toggle_platform(key, on); });
  QObject::connect(card, &SourceCard::applyRequested, this, [this, key] { _on_apply_handle(key); });
  QObject::connect(card, &SourceCard::readAloudToggled, this,
                   [this, slot](bool on) { _store(SOURCE_SLOTS[slot].read_aloud, on); });
}

LiveSource& VocarelApp::_source(const std::string& key) const {
  return _session->source(slot_index(key).value());
}

SourceCard& VocarelApp::_card(const std::string& key) const { return *_cards.at(slot_index(key).value()); }

void VocarelApp::_set_status_text(const std::string& platform, SourceStatus status,
                                  const std::string& detail) {
  if (const auto slot = slot_index(platform))
    source_status_shown(*slot, status, detail, _session->live_dropped(*slot));
}

void VocarelApp::_on_toggle_platform(const std::string& key, bool enabled) {
  _store(find_slot(key)->enabled, enabled);
  if (enabled) {
    const std::string handle = _card(key).entry_text();
    // An empty entry leaves the source as it is: nothing to start, nothing to report.
    if (!handle.empty()) _start_source(key, handle);
  } else {
    _session->cancel_drop_watch(key);  // switched off on purpose: no alert for this live
    _source(key).stop();
  }
}

void VocarelApp::_on_apply_handle(const std::string& key) {
  const std::string handle = _card(key).entry_text();
  _store(find_slot(key)->handle, handle);
  if (_card(key).switched_on()) _start_source(key, handle);
}

void VocarelApp::_start_source(const std::string& key, const std::string& handle) {
  if (!slot_index(key)) return;
  LiveSource* source = &_source(key);

  std::string name = trimmed_text(QString::fromStdString(handle));
  if (is_tiktok_key(key)) {
    const TikTokInput input = tiktok_input(name);
    if (const auto* problem = std::get_if<TikTokInputProblem>(&input);
        problem && *problem != TikTokInputProblem::empty) {
      _session->cancel_drop_watch(key);
      source->stop();
      const std::string shown = isolated_for_display(bounded_text(name, REFUSED_TEXT_SHOWN_CHARS));
      ui_queue.put(StatusEvent{key, SourceStatus::error,
                               t(std::string(tiktok_input_problem_key(*problem)), {{"text", shown}})});
      return;
    }
    name = tiktok_name(name);
    const std::string other = other_tiktok_key(key);
    const OtherAccount other_account{tiktok_name(_card(other).entry_text()), _card(other).switched_on(),
                                     tiktok_name(_source(other).current_name())};
    if (refuses_duplicate_account(key, name, other_account)) {
      _session->cancel_drop_watch(key);
      source->stop();
      // The stop has just posted its stopped report; queued behind it, the refusal is
      // drawn after it and stays until this platform's next report.
      ui_queue.put(StatusEvent{key, SourceStatus::error, t("duplicate_tiktok")});
      return;
    }
  }
  // A new handle or an empty one stops the live that was read on purpose; the same handle
  // changes nothing, so a drop being watched stays watched.
  if (name.empty() || name != source->current_name()) _session->cancel_drop_watch(key);
  if (!name.empty()) {
    source->start(name);
  } else {
    source->stop();
  }
}

void VocarelApp::_autostart() {
  for (SourceCard* card : _cards) {
    if (card->switched_on()) _start_source(std::string(card->slot().key), card->entry_text());
  }
  if (settings->get(setting::VOICE_COMMANDS_ENABLED) && settings->get(setting::VOICE_COMMANDS_CONSENT))
    voice_commands->start();
}

}  // namespace vocarel
