// The reading rules of the paid, member and TikTok-only kinds: each rule on and off, the
// paid-only switch, the likes threshold and the smallest Super Chat in the streamer's own
// currency against prices in others.
#include "core/event_rules.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/config.h"
#include "core/settings.h"

namespace vocarel {
namespace {

using nlohmann::ordered_json;

// Runs hand-built records through passes_event_rules and checks which are read, then checks how
// speaking_rules_from_settings fills the same EventRules from a JSON tree. The small builders set
// just the fields that a rule looks at. with() starts from default rules and applies one change,
// so a table row shows only where it departs from the defaults. All of it works on plain values,
// with no shared state between tests.
MessageEvent record(RecordKind kind) { return MessageEvent{"youtube", kind, "Ana", ""}; }

// A record with a price. An empty currency stands for one that is not known.
MessageEvent paid(RecordKind kind, std::string currency, double value) {
  MessageEvent out = record(kind);
  out.currency = std::move(currency);
  out.value = value;
  return out;
}

// The like rule compares count with the threshold, so it is the one number these rows vary.
MessageEvent likes(long long count) {
  MessageEvent out{"tiktok", RecordKind::like, "Ana", ""};
  out.count = count;
  return out;
}

// Works on its own EventRules and returns it by value, so a change made for one row cannot reach
// another.
EventRules with(const std::function<void(EventRules&)>& change) {
  EventRules rules;
  change(rules);
  return rules;
}

TEST(EventRules, EachKindAnswersToItsOwnRule) {
  struct Case {
    const char* name;
    MessageEvent record;
    EventRules rules;
    bool read;
  };
  // One switch may govern several kinds: super_chats also covers stickers, and memberships covers
  // new members, milestones, gifted memberships and redemptions. Likes start switched off, so even
  // 5000 are not read. Once on, the threshold is inclusive: with the default of 100, a count of
  // 100 is read and 99 is not.
  const std::vector<Case> cases = {
      {"super chat by default", record(RecordKind::super_chat), {}, true},
      {"super chats off", record(RecordKind::super_chat), with([](auto& r) { r.super_chats = false; }),
       false},
      {"super stickers follow super chats", record(RecordKind::super_sticker),
       with([](auto& r) { r.super_chats = false; }), false},
      {"new member by default", record(RecordKind::new_member), {}, true},
      {"memberships off: new member", record(RecordKind::new_member),
       with([](auto& r) { r.memberships = false; }), false},
      {"memberships off: milestone", record(RecordKind::member_milestone),
       with([](auto& r) { r.memberships = false; }), false},
      {"memberships off: gifted", record(RecordKind::gifted_memberships),
       with([](auto& r) { r.memberships = false; }), false},
      {"memberships off: redemption", record(RecordKind::gift_redemption),
       with([](auto& r) { r.memberships = false; }), false},
      {"memberships off leaves super chats", record(RecordKind::super_chat),
       with([](auto& r) { r.memberships = false; }), true},
      {"subscription by default", record(RecordKind::subscription), {}, true},
      {"subscriptions off", record(RecordKind::subscription),
       with([](auto& r) { r.tiktok_subscriptions = false; }), false},
      {"question by default", record(RecordKind::question), {}, true},
      {"questions off", record(RecordKind::question), with([](auto& r) { r.questions = false; }), false},
      {"likes off by default", likes(5000), {}, false},
      {"likes on, past the threshold", likes(100), with([](auto& r) { r.likes = true; }), true},
      {"likes on, below the threshold", likes(99), with([](auto& r) { r.likes = true; }), false},
      {"likes on, own threshold", likes(3), with([](auto& r) {
         r.likes = true;
         r.likes_threshold = 3;
       }),
       true},
      {"every rule off leaves comments", record(RecordKind::comment),
       with([](auto& r) { r.super_chats = r.memberships = r.tiktok_subscriptions = r.questions = false; }),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(passes_event_rules(c.record, c.rules), c.read);
  }
}

TEST(EventRules, PaidOnlyReadsExactlyThePaidAndMemberKinds) {
  // Likes are switched on with a threshold of 1, and each event below has a count of 1000, so the
  // like rule alone would let them through. If a like is refused, it is paid_only that refused it.
  const EventRules rules = with([](auto& r) {
    r.paid_only = true;
    r.likes = true;
    r.likes_threshold = 1;
  });
  // The loop runs over the full list of kinds, so a kind added to ALL_RECORD_KINDS is checked here
  // without an edit.
  for (const RecordKind kind : ALL_RECORD_KINDS) {
    SCOPED_TRACE(std::string(kind_word(kind)));
    MessageEvent event = record(kind);
    event.count = 1000;
    EXPECT_EQ(passes_event_rules(event, rules), is_paid_or_member(kind));
  }
  // The switch lets the paid kinds through; their own rules still apply.
  EXPECT_FALSE(passes_event_rules(record(RecordKind::super_chat), with([](auto& r) {
                                    r.paid_only = true;
                                    r.super_chats = false;
                                  })));
  // The loop above only shows that two functions agree with each other; these fixed lists pin down
  // what is_paid_or_member itself answers.
  for (const RecordKind kind : {RecordKind::gift, RecordKind::subscription, RecordKind::gifted_memberships})
    EXPECT_TRUE(is_paid_or_member(kind));
  for (const RecordKind kind :
       {RecordKind::comment, RecordKind::follow, RecordKind::share, RecordKind::like, RecordKind::question})
    EXPECT_FALSE(is_paid_or_member(kind));
}

TEST(EventRules, TheSmallestSuperChatCountsOnlyInTheStreamersCurrency) {
  // The minimum needs both values: the amount and the currency it is meant in.
  const EventRules brl = with([](auto& r) {
    r.min_super_chat = 10;
    r.own_currency = "BRL";
  });
  struct Case {
    const char* name;
    MessageEvent record;
    EventRules rules;
    bool read;
  };
  // The minimum is inclusive: 10 BRL is read and 9.99 is not. Amounts are not converted, so 5 JPY
  // passes although 5 is below 10, and so does a price whose currency, or the streamer's own, is
  // unknown. Stickers share the minimum, while a gift of 1 BRL is not measured against it.
  const std::vector<Case> cases = {
      {"below, same currency", paid(RecordKind::super_chat, "BRL", 9.99), brl, false},
      {"at the threshold", paid(RecordKind::super_chat, "BRL", 10), brl, true},
      {"above", paid(RecordKind::super_chat, "BRL", 50), brl, true},
      {"sticker below", paid(RecordKind::super_sticker, "BRL", 5), brl, false},
      {"another currency is never held back", paid(RecordKind::super_chat, "JPY", 5), brl, true},
      {"an unknown currency is never held back", paid(RecordKind::super_chat, "", 1), brl, true},
      {"the streamer's currency unknown", paid(RecordKind::super_chat, "BRL", 1),
       with([](auto& r) { r.min_super_chat = 10; }), true},
      {"no threshold", paid(RecordKind::super_chat, "BRL", 0.5),
       with([](auto& r) { r.own_currency = "BRL"; }), true},
      {"gifts keep their own threshold", paid(RecordKind::gift, "BRL", 1), brl, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(passes_event_rules(c.record, c.rules), c.read);
  }
}

TEST(EventRulesSettings, TheEightMembersReadWithTheirDefaultsAndBounds) {
  // Goes through the settings tree of defaults rather than a default-made EventRules, so it checks
  // the values a streamer starts with.
  const EventRules defaults = speaking_rules_from_settings(DEFAULTS).events;
  EXPECT_FALSE(defaults.paid_only);
  EXPECT_TRUE(defaults.super_chats && defaults.memberships && defaults.tiktok_subscriptions &&
              defaults.questions);
  EXPECT_FALSE(defaults.likes);
  EXPECT_EQ(defaults.likes_threshold, 100);
  // Zero means no minimum, so every Super Chat is read whatever its price.
  EXPECT_EQ(defaults.min_super_chat, 0);

  // Apart from read_memberships, each value here leads to a result that differs from its default,
  // so a key that was not read would show.
  const auto tree = ordered_json::parse(R"({
    "read_paid_only": true, "read_super_chats": false, "read_memberships": "no",
    "read_tiktok_subscriptions": false, "read_questions": false, "read_likes": true,
    "likes_threshold": -4, "min_super_chat": 2.5})");
  const EventRules edited = speaking_rules_from_settings(tree).events;
  EXPECT_TRUE(edited.paid_only);
  EXPECT_FALSE(edited.super_chats);
  EXPECT_TRUE(edited.memberships);  // a text where a flag belongs keeps the default
  EXPECT_FALSE(edited.tiktok_subscriptions);
  EXPECT_FALSE(edited.questions);
  EXPECT_TRUE(edited.likes);
  // The -4 is raised to the lower bound of 1; it is not replaced by the default of 100.
  EXPECT_EQ(edited.likes_threshold, 1);  // never below one like
  EXPECT_EQ(edited.min_super_chat, 2.5);
  // A negative minimum reads as 0, the same as having none.
  EXPECT_EQ(
      speaking_rules_from_settings(ordered_json::parse(R"({"min_super_chat": -3})")).events.min_super_chat,
      0);
}

}  // namespace
}  // namespace vocarel
