// The session's source control: starting and stopping each slot's source from its card, the
// rule that keeps both TikTok accounts off one name, and the launch-time start.
#include <variant>

#include "core/chat_text.h"
#include "core/i18n.h"
#include "core/session.h"
#include "core/text_trim.h"
#include "core/tiktok_accounts.h"
#include "core/tiktok_target.h"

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

SlotEntry Session::_entry(std::size_t slot) const { return _entries ? _entries(slot) : SlotEntry{}; }

void Session::_refuse(std::size_t slot, const std::string& words) {
  const std::string key(SOURCE_SLOTS[slot].key);
  _live_drops.cancel(key);
  _sources[slot]->stop();
  // The stop has just posted its stopped report; queued behind it, the refusal is drawn
  // after it and stays until this platform's next report.
  _records.put(StatusEvent{key, SourceStatus::error, words});
}

void Session::start_source(std::size_t slot, const std::string& handle) {
  if (slot >= SOURCE_COUNT) return;
  const std::string key(SOURCE_SLOTS[slot].key);
  LiveSource& source = *_sources[slot];

  std::string name = trim_unicode_space(handle);
  if (SOURCE_SLOTS[slot].kind == SourceKind::kick) source.set_known_room(_entry(slot).room);
  if (SOURCE_SLOTS[slot].kind == SourceKind::tiktok) {
    const TikTokInput input = tiktok_input(name);
    if (const auto* problem = std::get_if<TikTokInputProblem>(&input);
        problem && *problem != TikTokInputProblem::empty) {
      const std::string shown = isolated_for_display(bounded_text(name, REFUSED_TEXT_SHOWN_CHARS));
      _refuse(slot, t(std::string(tiktok_input_problem_key(*problem)), {{"text", shown}}));
      return;
    }
    name = tiktok_name(name);
    const std::string other_key = other_tiktok_key(key);
    if (const auto other = slot_index(other_key)) {
      const SlotEntry other_entry = _entry(*other);
      const OtherAccount other_account{tiktok_name(other_entry.text), other_entry.switched_on,
                                       tiktok_name(_sources[*other]->current_name())};
      if (refuses_duplicate_account(key, name, other_account)) {
        _refuse(slot, t("duplicate_tiktok"));
        return;
      }
    }
  }
  // A new handle or an empty one stops the live that was read on purpose; the same handle
  // changes nothing, so a drop being watched stays watched.
  if (name.empty() || name != source.current_name()) _live_drops.cancel(key);
  if (!name.empty()) {
    source.start(name);
  } else {
    source.stop();
  }
}

void Session::switch_source(std::size_t slot, bool on) {
  if (slot >= SOURCE_COUNT) return;
  if (on) {
    const std::string handle = _entry(slot).text;
    // An empty entry leaves the source as it is: nothing to start, nothing to report.
    if (!handle.empty()) start_source(slot, handle);
  } else {
    _live_drops.cancel(std::string(SOURCE_SLOTS[slot].key));  // switched off on purpose: no alert
    _sources[slot]->stop();
  }
}

void Session::apply_entry(std::size_t slot) {
  if (slot >= SOURCE_COUNT) return;
  const SlotEntry entry = _entry(slot);
  if (entry.switched_on) start_source(slot, entry.text);
}

void Session::autostart() {
  for (std::size_t slot = 0; slot < SOURCE_COUNT; ++slot) {
    const SlotEntry entry = _entry(slot);
    if (entry.switched_on) start_source(slot, entry.text);
  }
}

}  // namespace vocarel
