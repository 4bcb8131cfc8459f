#include "core/event_rules.h"

namespace vocarel {

namespace {

bool is_below_threshold(const MessageEvent& record, const EventRules& rules) {
  // Prices in two currencies are never compared: 50 yen is not 50 reais.
  if (rules.min_super_chat <= 0 || rules.own_currency.empty()) return false;
  if (record.currency != rules.own_currency) return false;
  return record.value < rules.min_super_chat;
}

}  // namespace

bool passes_event_rules(const MessageEvent& record, const EventRules& rules) {
  if (rules.paid_only && !is_paid_or_member(record.kind)) return false;
  switch (record.kind) {
    case RecordKind::super_chat:
    case RecordKind::super_sticker:
      return rules.super_chats && !is_below_threshold(record, rules);
    case RecordKind::new_member:
    case RecordKind::member_milestone:
    case RecordKind::gifted_memberships:
    case RecordKind::gift_redemption:
      return rules.memberships;
    case RecordKind::subscription:
      return rules.tiktok_subscriptions;
    case RecordKind::question:
      return rules.questions;
    case RecordKind::like:
      return rules.likes && record.count >= rules.likes_threshold;
    case RecordKind::comment:
    case RecordKind::gift:
    case RecordKind::follow:
    case RecordKind::share:
      return true;
  }
  return true;
}

}  // namespace vocarel
