#include "core/event_words.h"

#include "core/i18n.h"
#include "core/number_format.h"

namespace vocarel {

namespace {

std::string with_message(std::string words, const std::string& message, std::string_view language) {
  if (message.find_first_not_of(" \t\r\n") == std::string::npos) return words;
  return t_in(language, "event_with_message", {{"words", std::move(words)}, {"text", message}});
}

// The row for a count: one of its own for 1 (no "1 months"), another for a count the
// platform did not give.
std::string counted(std::string_view language, long long count, const char* many, const char* one,
                    const char* unknown) {
  if (count <= 0) return t_in(language, unknown);
  if (count == 1) return t_in(language, one);
  return t_in(language, many, {{"count", format_count(count, language)}});
}

}  // namespace

bool has_event_words(RecordKind kind) {
  switch (kind) {
    case RecordKind::super_chat:
    case RecordKind::super_sticker:
    case RecordKind::new_member:
    case RecordKind::member_milestone:
    case RecordKind::gifted_memberships:
    case RecordKind::gift_redemption:
      return true;
    case RecordKind::comment:
    case RecordKind::gift:
    case RecordKind::follow:
    case RecordKind::share:
    case RecordKind::subscription:
    case RecordKind::like:
    case RecordKind::question:
      return false;
  }
  return false;
}

std::string event_words(const MessageEvent& record, std::string_view language, const std::string& message) {
  switch (record.kind) {
    case RecordKind::super_chat:
      return with_message(t_in(language, "event_super_chat", {{"amount", record.amount}}), message, language);
    case RecordKind::super_sticker:
      return with_message(t_in(language, "event_super_sticker", {{"amount", record.amount}}), record.text,
                          language);
    case RecordKind::new_member:
      if (record.text.find_first_not_of(' ') == std::string::npos) return t_in(language, "event_new_member");
      return t_in(language, "event_new_member_level", {{"text", record.text}});
    case RecordKind::member_milestone:
      return with_message(counted(language, record.count, "event_member_milestone",
                                  "event_member_milestone_one", "event_member_milestone_unknown"),
                          message, language);
    case RecordKind::gifted_memberships:
      return counted(language, record.count, "event_gifted_memberships", "event_gifted_membership_one",
                     "event_gifted_memberships_unknown");
    case RecordKind::gift_redemption:
      return t_in(language, "event_gift_redemption");
    case RecordKind::comment:
    case RecordKind::gift:
    case RecordKind::follow:
    case RecordKind::share:
    case RecordKind::subscription:
    case RecordKind::like:
    case RecordKind::question:
      break;
  }
  return {};
}

}  // namespace vocarel
