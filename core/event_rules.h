// The streamer's rules for the paid, member and TikTok-only events: which kinds are read
// aloud, the "paid and member events only" switch, the likes threshold and the smallest
// Super Chat worth reading. What is not read is still logged and shown.
#pragma once

#include <string>

#include "core/events.h"

namespace vocarel {

struct EventRules {
  bool paid_only = false;
  bool super_chats = true;  // Super Chats and Super Stickers
  bool memberships = true;  // new members, milestones, gifted memberships and their redemption
  bool tiktok_subscriptions = true;
  bool questions = true;
  bool likes = false;
  long long likes_threshold = 100;  // a like record is read from this many likes on
  // The smallest Super Chat or Sticker read, in own_currency: a price in another currency,
  // or one whose currency is not known, is never held back by it.
  double min_super_chat = 0;
  std::string own_currency;  // an ISO 4217 code ("BRL"); "" when the streamer's is not known
};

// Whether the record's kind is read aloud under rules; the kinds these rules do not name
// (comments, gifts, follows, shares) pass unless only paid and member events are read.
bool passes_event_rules(const MessageEvent& record, const EventRules& rules);

}  // namespace vocarel
