/*
 * Decides which records the overlays show and words them as plain text, holding no state of its
 * own. overlay_event_text uses the shared event words for the kinds that have them and a
 * string-table row for the rest. The two information lines leave out what is absent, and come back
 * empty when nothing remains.
 */
#include "core/overlay_lines.h"

#include "core/chat_text.h"
#include "core/event_words.h"
#include "core/i18n.h"
#include "core/number_format.h"
#include "core/source_slots.h"

namespace vocarel {

bool shown_on_overlays(RecordKind kind) {
  switch (kind) {
    case RecordKind::comment:
    case RecordKind::follow:
    case RecordKind::subscription:
    case RecordKind::like:
    case RecordKind::question:
      return true;
    default:
      return has_event_words(kind);
  }
}

std::string overlay_event_text(const MessageEvent& shown, std::string_view language) {
  // YouTube's paid and member events say on screen what the log and the voice say.
  if (has_event_words(shown.kind))
    return isolated_for_display(shown.author) + " " +
           isolated_for_display(event_words(shown, language, shown.text));
  return t_in(language, "overlay_" + std::string(kind_word(shown.kind)),
              {{"author", isolated_for_display(shown.author)},
               {"text", isolated_for_display(shown.text)},
               {"count", format_count(shown.count, language)}});
}

std::string format_viewer_count(long long count) { return format_count(count); }

std::string viewer_counts_line(const std::map<std::string, std::optional<long long>>& counts) {
  std::string line;
  for (const SourceSlot& slot : SOURCE_SLOTS) {
    const auto found = counts.find(std::string(slot.key));
    // Presence is tested, not the value: a count of 0 is still written, while a slot with no entry
    // or an empty one is passed over.
    if (found == counts.end() || !found->second) continue;
    // Testing the line, not the slot's position, avoids a leading gap when earlier slots were
    // skipped.
    if (!line.empty()) line += "  ";
    line.append("[").append(slot.card_title).append("] ");
    line += format_viewer_count(*found->second);
  }
  return line;
}

std::string top_viewers_line(const std::vector<std::string>& names) {
  if (names.empty()) return {};
  std::string line = "Top: ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) line += ", ";
    line += names[i];
  }
  return line;
}

}  // namespace vocarel
