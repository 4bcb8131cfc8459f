// The platform cards (switch, handle entry, apply button, status line, speaker) and what they
// hand the session, which starts and stops the sources (core/session_sources.cpp).
#include <QGridLayout>

#include "core/kick_target.h"
#include "ui/app.h"
#include "ui/theme.h"
#include "ui/views/source_card.h"
#include "ui/widgets/painted_icons.h"

namespace vocarel {

void VocarelApp::_build_platform_card(QWidget* parent, QGridLayout* grid, int row, int column,
                                      std::size_t slot, int column_span) {
  // The speaker's icons are drawn once for all the cards.
  if (_card_icons.sound_on.isNull())
    _card_icons = {speaker_icon(true, palette_color("text")), speaker_icon(false, palette_color("muted"))};
  auto* card = new SourceCard(SOURCE_SLOTS[slot], _card_icons, parent,
                              /*one_line_entry=*/SOURCE_COUNT > CARDS_PER_ROW);
  grid->addWidget(card, row, column, 1, column_span);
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
    return SlotEntry{_cards[slot]->entry_text(), _cards[slot]->switched_on(), _cards[slot]->room_text()};
  });
}

void VocarelApp::_on_toggle_platform(std::size_t slot, bool enabled) {
  _store(SOURCE_SLOTS[slot].enabled, enabled);
  _session->switch_source(slot, enabled);
}

void VocarelApp::_on_apply_handle(std::size_t slot) {
  const SourceSlot& source_slot = SOURCE_SLOTS[slot];
  const std::string handle = _cards[slot]->entry_text();
  if (source_slot.kind == SourceKind::kick) {
    // The room kept belongs to the channel it was found for: a new channel with the room field
    // left as it was is looked up again.
    std::string room = _cards[slot]->room_text();
    if (kick_slug_from_input(handle) != kick_slug_from_input(settings->get(source_slot.handle)) &&
        room == settings->get(KICK_CHATROOM_ID))
      room.clear();
    _cards[slot]->show_room(room);
    _store(KICK_CHATROOM_ID, room);
  }
  _store(source_slot.handle, handle);
  _session->apply_entry(slot);
}

void VocarelApp::_room_found(const RoomFoundEvent& found) {
  const auto slot = slot_index(found.platform);
  if (!slot || SOURCE_SLOTS[*slot].kind != SourceKind::kick) return;
  // Only for the channel the card still names: a lookup that finished after a change is stale.
  const auto slug = kick_slug_from_input(settings->get(SOURCE_SLOTS[*slot].handle));
  if (!slug || *slug != found.name || !kick_chatroom_id_from_input(found.room)) return;
  _store(KICK_CHATROOM_ID, found.room);
  _cards[*slot]->show_room(found.room);
}

void VocarelApp::_autostart() {
  _session->autostart();
  if (settings->get(setting::VOICE_COMMANDS_ENABLED) && settings->get(setting::VOICE_COMMANDS_CONSENT))
    voice_commands->start();
}

}  // namespace vocarel
