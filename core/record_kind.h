// The kinds of chat record a live source delivers, and the word each is logged under.
#pragma once

#include <string_view>

namespace vocarel {

enum class RecordKind {
  comment,
  gift,
  follow,
  share,
  // YouTube's paid and member items.
  super_chat,
  super_sticker,
  new_member,
  member_milestone,
  gifted_memberships,
  gift_redemption,
  // TikTok's subscription, likes and Q&A; an emote message is a comment without text.
  subscription,
  like,
  question,
};

// Every kind, in the enum's order.
inline constexpr RecordKind ALL_RECORD_KINDS[] = {
    RecordKind::comment,
    RecordKind::gift,
    RecordKind::follow,
    RecordKind::share,
    RecordKind::super_chat,
    RecordKind::super_sticker,
    RecordKind::new_member,
    RecordKind::member_milestone,
    RecordKind::gifted_memberships,
    RecordKind::gift_redemption,
    RecordKind::subscription,
    RecordKind::like,
    RecordKind::question,
};

// The kind's word in the speech debug log ("comment", "super_chat", ...); the string
// table's log tag of a kind is "kind_" and this word.
constexpr std::string_view kind_word(RecordKind kind) {
  switch (kind) {
    case RecordKind::comment:
      return "comment";
    case RecordKind::gift:
      return "gift";
    case RecordKind::follow:
      return "follow";
    case RecordKind::share:
      return "share";
    case RecordKind::super_chat:
      return "super_chat";
    case RecordKind::super_sticker:
      return "super_sticker";
    case RecordKind::new_member:
      return "new_member";
    case RecordKind::member_milestone:
      return "member_milestone";
    case RecordKind::gifted_memberships:
      return "gifted_memberships";
    case RecordKind::gift_redemption:
      return "gift_redemption";
    case RecordKind::subscription:
      return "subscription";
    case RecordKind::like:
      return "like";
    case RecordKind::question:
      return "question";
  }
  return "comment";
}

// What the streamer is paid with or what makes a member: gifts (Twitch's bits and subs come
// as gifts too), Super Chats and Stickers, memberships and their gifts, TikTok subscriptions.
// The "read only paid and member events" switch lets exactly these through.
constexpr bool is_paid_or_member(RecordKind kind) {
  switch (kind) {
    case RecordKind::gift:
    case RecordKind::super_chat:
    case RecordKind::super_sticker:
    case RecordKind::new_member:
    case RecordKind::member_milestone:
    case RecordKind::gifted_memberships:
    case RecordKind::gift_redemption:
    case RecordKind::subscription:
      return true;
    case RecordKind::comment:
    case RecordKind::follow:
    case RecordKind::share:
    case RecordKind::like:
    case RecordKind::question:
      return false;
  }
  return false;
}

}  // namespace vocarel
