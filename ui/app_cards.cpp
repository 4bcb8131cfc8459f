// The platform cards (switch, handle entry, apply button, status line, speaker) and what they
// hand the session, which starts and stops the sources (core/session_sources.cpp).
#include <QGridLayout>

#include "ui/app.h"
#include "ui/theme.h"
#include "ui/views/source_card.h"
#include "ui/widgets/painted_icons.h"

namespace vocarel {

void VocarelApp::_build_platform_card(QWidget* parent, QGridLayout* grid, int row, int column,
                                      std::size_t slot) {
  // The speaker's icons are drawn once for all the cards.
  if (_card_icons.sound_on.isNull())
    _card_icons = {speaker_icon(true, palette_color("text")), speaker_icon(false, palette_color("muted"))};
  auto* card = new SourceCard(SOURCE_SLOTS[slot], _card_icons, parent,
                              /*one_line_entry=*/SOURCE_COUNT > CARDS_PER_ROW);
  grid->addWidget(card, row, column);
  _cards[slot] = card;
  QObject::connect(card, &SourceCard::switchToggled, this,
                   [this, slot](bool on) { _on_toggle_platform(slot, on); });
  QObject::connect(card, &SourceCard::applyRequested, this, [this, slot] { _on_apply_handle(slot); });
  QObject::connect(card, &SourceCard::readAloudToggled, this,
                   [this, slot](bool on) { _store(SOURCE_SLOTS[slot].read_aloud, on); });
}

void VocarelApp::_read_entries_from_cards() {
  // The duplicate rule compares what the other card holds as the user left it.
  _session->set_entries([this](std::size_t slot) {
    if (!_root_guard || !_cards.at(slot)) return SlotEntry{};
    return SlotEntry{_cards[slot]->entry_text(), _cards[slot]->switched_on()};
  });
}

void VocarelApp::_on_toggle_platform(std::size_t slot, bool enabled) {
  _store(SOURCE_SLOTS[slot].enabled, enabled);
  _session->switch_source(slot, enabled);
}

void VocarelApp::_on_apply_handle(std::size_t slot) {
  _store(SOURCE_SLOTS[slot].handle, _cards[slot]->entry_text());
  _session->apply_entry(slot);
}

void VocarelApp::_autostart() {
  _session->autostart();
  if (settings->get(setting::VOICE_COMMANDS_ENABLED) && settings->get(setting::VOICE_COMMANDS_CONSENT))
    voice_commands->start();
}

}  // namespace vocarel
