#include "core/narration.h"

#include "core/chat_text.h"
#include "core/event_words.h"
#include "core/i18n.h"
#include "core/log_format.h"
#include "core/number_format.h"
#include "core/source_slots.h"
#include "core/speech_text.h"

namespace vocarel {

namespace {

// The string key of a kind's log tag: "kind_" and the kind word.
std::string tag_key(RecordKind kind) { return "kind_" + std::string(kind_word(kind)); }

// A TikTok comment made only of emotes arrives without text: there is nothing to read,
// and the log says what it was rather than showing the author with nothing after it.
bool is_emote_only(const MessageEvent& record) {
  return record.kind == RecordKind::comment && record.text.find_first_not_of(" \t\r\n") == std::string::npos;
}

bool is_wanted(RecordKind kind, const ReadingToggles& toggles) {
  switch (kind) {
    case RecordKind::comment:
      return toggles.comments;
    case RecordKind::gift:
      return toggles.gifts;
    case RecordKind::follow:
    case RecordKind::share:
      return toggles.follows;
    // The paid, member and TikTok-only kinds answer to their own rules (core/event_rules.h).
    case RecordKind::super_chat:
    case RecordKind::super_sticker:
    case RecordKind::new_member:
    case RecordKind::member_milestone:
    case RecordKind::gifted_memberships:
    case RecordKind::gift_redemption:
    case RecordKind::subscription:
    case RecordKind::like:
    case RecordKind::question:
      return true;
  }
  return false;
}

// A voice raises its pitch at a question mark: a question asked without one still sounds as one.
std::string as_question(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '.' || text.back() == '!')) text.pop_back();
  const bool asked = text.ends_with("?") || text.ends_with("\uFF1F");  // ASCII or full-width
  return asked ? text : text + "?";
}

// The comment's phrase in the spoken form.
std::string comment_phrase(const std::string& author, std::string spoken, const ReadingToggles& toggles,
                           SpokenFormat stored_format, std::string_view language) {
  const SpokenFormat format = spoken_form(toggles.announce_name, stored_format);
  if (format == SpokenFormat::text_only) return spoken;
  const char* key = format == SpokenFormat::name_text ? "speak_comment_name_text" : "speak_comment";
  return t_in(language, key, {{"author", author}, {"text", std::move(spoken)}});
}

// An event said as the log and the overlays show it, the author first: "Ana sent a Super
// Chat of $5.00: thanks" (the gift's "{author} {text}").
std::string event_phrase(const MessageEvent& record, const std::string& author, std::string_view language,
                         const std::string& spoken_message) {
  return t_in(language, "speak_gift",
              {{"author", author}, {"text", event_words(record, language, spoken_message)}});
}

std::optional<std::string> phrase_for(const MessageEvent& record, const ReadingToggles& toggles,
                                      std::string_view language, const SpeakingRules& rules) {
  const std::string author = spoken_author(record.author);
  switch (record.kind) {
    case RecordKind::comment: {
      auto spoken = spoken_comment_text(record.text, rules, language);
      if (!spoken) return std::nullopt;
      return comment_phrase(author, std::move(*spoken), toggles, rules.spoken_format, language);
    }
    case RecordKind::gift:
      // The source words the gift in the interface language ("sent 5x Rose"), so it is read as received.
      return t_in(language, "speak_gift", {{"author", author}, {"text", record.text}});
    case RecordKind::follow:
      return t_in(language, "speak_follow", {{"author", author}});
    case RecordKind::share:
      return t_in(language, "speak_share", {{"author", author}});
    case RecordKind::subscription:
      if (record.count > 1)
        return t_in(language, "speak_subscription_months",
                    {{"author", author}, {"count", format_count(record.count, language)}});
      return t_in(language, "speak_subscription", {{"author", author}});
    case RecordKind::like:
      return t_in(language, "speak_like",
                  {{"author", author}, {"count", format_count(record.count, language)}});
    case RecordKind::question: {
      // Read as a comment is (links, emoji, banned words), then as a question.
      auto spoken = spoken_comment_text(record.text, rules, language);
      if (!spoken) return std::nullopt;
      return t_in(language, "speak_question",
                  {{"author", author}, {"text", as_question(std::move(*spoken))}});
    }
    case RecordKind::super_chat:
    case RecordKind::member_milestone: {
      // The payment is news even when its message may not be read.
      auto spoken = spoken_comment_text(record.text, rules, language);
      return event_phrase(record, author, language, spoken.value_or(""));
    }
    case RecordKind::super_sticker:
    case RecordKind::new_member:
    case RecordKind::gifted_memberships:
    case RecordKind::gift_redemption:
      return event_phrase(record, author, language, "");
  }
  return {};
}

}  // namespace

std::string activity_log_line(const MessageEvent& record, std::string_view language, std::string_view ts) {
  std::string text = is_emote_only(record) ? t_in(language, "log_emote_only") : record.text;
  if (has_event_words(record.kind)) text = event_words(record, language, record.text);
  // Each name and message in an isolate of its own: none can break the line or reorder it.
  return activity_line(ts, record.platform, t_in(language, tag_key(record.kind)),
                       isolated_for_display(record.author), isolated_for_display(text));
}

std::optional<Speech> speech_for(const MessageEvent& record, const ReadingToggles& toggles,
                                 std::string_view language, std::string_view ts, const SpeakingRules& rules) {
  if (!is_wanted(record.kind, toggles) || is_emote_only(record) || !passes_speaking_rules(record, rules))
    return std::nullopt;
  auto phrase = phrase_for(record, toggles, language, rules);
  if (!phrase) return std::nullopt;
  Speech speech;
  speech.phrase = std::move(*phrase);
  speech.narrator = narrator_for(record.platform);
  speech.debug_line = debug_line(ts, language, record.platform, kind_word(record.kind), speech.phrase);
  return speech;
}

std::optional<LastComment> after_record(std::optional<LastComment> last, const MessageEvent& record) {
  // A comment of emotes alone has nothing to read again: the one before it stays.
  if (record.kind != RecordKind::comment || is_emote_only(record)) return last;
  return LastComment{record.platform, record.author, record.text};
}

std::string last_comment_reply(const std::optional<LastComment>& last, std::string_view language,
                               EmojiSpeech emoji) {
  // The reply answers the streamer, so it names the author whatever the toggles say.
  if (!last) return t_in(language, "voice_no_comment_yet");
  return t_in(
      language, "speak_comment",
      {{"author", spoken_author(last->author)}, {"text", text_for_speech(last->text, language, emoji)}});
}

std::string spoken_author(std::string_view author) {
  // YouTube shows every author as "@handle", which the voices read as "arroba ...".
  const std::size_t start = author.find_first_not_of('@');
  if (start == std::string_view::npos) return std::string(author);  // nothing but "@": keep it
  return std::string(author.substr(start));
}

std::string narrator_for(std::string_view platform) {
  const SourceSlot* slot = find_slot(platform);
  return std::string(slot ? narrator_of(*slot).key : platform);
}

std::string spoken_platform_name(std::string_view platform) {
  const SourceSlot* slot = find_slot(platform);
  return std::string(slot ? slot->spoken_name : platform);
}

std::string queue_debug_line(std::string_view ts, std::string_view event, const SpeechQueueCounts& counts) {
  std::string line;
  line.append("[").append(ts).append("] queue=").append(event);
  line.append(" waiting=").append(std::to_string(counts.waiting));
  line.append(" too_old=").append(std::to_string(counts.too_old));
  line.append(" overflow=").append(std::to_string(counts.overflow));
  line.append(DEBUG_LOG_LINE_END);
  return line;
}

std::string live_dropped_log_line(std::string_view platform, std::string_view language, std::string_view ts) {
  return activity_line(ts, platform, t_in(language, "log_tag_live"), spoken_platform_name(platform),
                       t_in(language, "log_live_dropped"));
}

std::string live_dropped_phrase(std::string_view platform, std::string_view language) {
  return t_in(language, "live_dropped", {{"platform", spoken_platform_name(platform)}});
}

}  // namespace vocarel
