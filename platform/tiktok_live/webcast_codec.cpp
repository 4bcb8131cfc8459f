#include "platform/tiktok_live/webcast_codec.h"

#include <google/protobuf/stubs/logging.h>

#include <algorithm>

#include "platform/http/utf8_text.h"
#include "platform/tiktok_live/gzip.h"

namespace vocarel {

namespace {

// A server controls what the parser would complain about, and every complaint would be a
// line on standard error: protobuf logs nothing in this program. Set before main, while
// there is one thread, as the library asks.
[[maybe_unused]] const bool PROTOBUF_LOG_OFF = (google::protobuf::SetLogHandler(nullptr), true);

// The wire carries texts as bytes; what goes on to the log, the overlay and speech is text.
std::string text_of(const std::string& bytes) { return replace_invalid_utf8(bytes); }

// The name to announce: the display name, or the @handle when a viewer has none.
std::string name_of(const webcast::User& user) {
  return text_of(user.nickname().empty() ? user.display_id() : user.nickname());
}

constexpr int MEMBER_SUBSCRIBED = 3;         // a member message's action for a new subscriber
constexpr int CONTROL_STREAM_ENDED = 3;      // the host ended the live
constexpr int CONTROL_STREAM_SUSPENDED = 4;  // TikTok ended it

std::string frame_bytes(const std::string& payload_type, std::string payload) {
  webcast::PushFrame frame;
  frame.set_payload_encoding("pb");
  frame.set_payload_type(payload_type);
  frame.set_payload(std::move(payload));
  return frame.SerializeAsString();
}

template <class Handler, class Event>
void call(const Handler& handler, const Event& event, FrameOutcome& outcome) {
  if (!handler) return;
  handler(event);
  ++outcome.events;
}

}  // namespace

std::string build_enter_room_frame(std::uint64_t room_id, std::uint64_t enter_unique_id) {
  webcast::ImEnterRoomMessage enter;
  enter.set_room_id(room_id);
  enter.set_enter_unique_id(static_cast<std::int64_t>(enter_unique_id));
  enter.set_live_id(12);
  enter.set_identity("audience");
  enter.set_filter_welcome_msg("0");
  return frame_bytes("im_enter_room", enter.SerializeAsString());
}

std::string build_heartbeat_frame(std::uint64_t room_id, std::uint64_t sequence) {
  webcast::HeartBeatMessage heartbeat;
  heartbeat.set_room_id(room_id);
  heartbeat.set_send_packet_seq_id(sequence);
  return frame_bytes("hb", heartbeat.SerializeAsString());
}

std::string build_ack_frame(std::uint64_t log_id, std::string_view internal_ext) {
  webcast::PushFrame frame;
  frame.set_log_id(log_id);
  frame.set_payload_encoding("pb");
  frame.set_payload_type("ack");
  frame.set_payload(internal_ext.empty() ? std::string("-") : std::string(internal_ext));
  return frame.SerializeAsString();
}

FrameOutcome WebcastDecoder::handle_frame(std::string_view bytes) {
  FrameOutcome outcome;
  if (!_frame.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) return outcome;
  if (_frame.payload_type() != "msg") {
    // Server heartbeats, acks and the enter-room reply carry no events.
    outcome.decoded = true;
    return outcome;
  }
  bool gzipped = looks_gzipped(_frame.payload());
  for (const auto& header : _frame.headers()) {
    if (header.key() == "compress_type" && header.value() == "gzip") gzipped = true;
  }
  std::string_view payload = _frame.payload();
  if (gzipped) {
    auto inflated = gunzip(payload);
    if (!inflated) return outcome;
    _inflated = std::move(*inflated);
    payload = _inflated;
  }
  if (!_batch.ParseFromArray(payload.data(), static_cast<int>(payload.size()))) return outcome;
  outcome.decoded = true;
  outcome.log_id = _frame.log_id();
  outcome.need_ack = _batch.need_ack();
  if (outcome.need_ack) outcome.internal_ext = _batch.internal_ext();
  outcome.live_ended = dispatch(_batch, outcome);
  return outcome;
}

bool WebcastDecoder::dispatch(const webcast::FetchResult& batch, FrameOutcome& outcome, bool skip_history) {
  bool ended = false;
  for (const webcast::Envelope& envelope : batch.messages()) {
    if (skip_history && envelope.is_history()) continue;
    try {
      ended = _dispatch_one(envelope, outcome) || ended;
    } catch (...) {
      // One bad message (or a failing handler) must not cost the rest of the batch.
      ++outcome.skipped;
    }
  }
  _live_ended = _live_ended || ended;
  return ended;
}

bool WebcastDecoder::_dispatch_one(const webcast::Envelope& envelope, FrameOutcome& outcome) {
  const std::string& method = envelope.method();
  const std::string& payload = envelope.payload();
  const int size = static_cast<int>(payload.size());
  if (method == "WebcastChatMessage") {
    if (!_chat.ParseFromArray(payload.data(), size)) {
      ++outcome.skipped;
      return false;
    }
    if (_handlers.on_comment) {
      LiveComment comment{text_of(_chat.user().nickname()), text_of(_chat.content())};
      call(_handlers.on_comment, comment, outcome);
    }
  } else if (method == "WebcastGiftMessage") {
    if (!_gift.ParseFromArray(payload.data(), size)) {
      ++outcome.skipped;
      return false;
    }
    LiveGift gift;
    gift.nickname = text_of(_gift.user().nickname());
    // Only combo gifts (type 1) come as a streak of events; the last one has repeat_end set.
    gift.streak_in_progress = _gift.gift().type() == 1 && _gift.repeat_end() == 0;
    gift.repeat_count = _gift.repeat_count();
    gift.gift_name = text_of(_gift.gift().name());
    gift.diamond_count = _gift.gift().diamond_count();
    call(_handlers.on_gift, gift, outcome);
  } else if (method == "WebcastSocialMessage") {
    if (!_social.ParseFromArray(payload.data(), size)) {
      ++outcome.skipped;
      return false;
    }
    // Follows and shares share one message type; only the display text's key tells them apart.
    const std::string& key = _social.common().display_text().key();
    LiveUserAction action{text_of(_social.user().nickname())};
    if (key.find("follow") != std::string::npos) {
      call(_handlers.on_follow, action, outcome);
    } else if (key.find("share") != std::string::npos) {
      call(_handlers.on_share, action, outcome);
    }
  } else if (method == "WebcastRoomUserSeqMessage") {
    if (!_viewers.ParseFromArray(payload.data(), size)) {
      ++outcome.skipped;
      return false;
    }
    LiveRoomViewers viewers;
    viewers.total = _viewers.total();
    viewers.top.reserve(_viewers.ranks_size());
    for (const webcast::Contributor& rank : _viewers.ranks()) {
      LiveContributor contributor;
      if (rank.has_user()) contributor.user = LiveViewerUser{text_of(rank.user().nickname())};
      viewers.top.push_back(std::move(contributor));
    }
    call(_handlers.on_room_viewers, viewers, outcome);
  } else if (method == "WebcastLikeMessage") {
    if (!_like.ParseFromArray(payload.data(), size)) {
      ++outcome.skipped;
      return false;
    }
    // A burst of no likes (or a count gone wrong) tells nothing.
    if (_like.count() <= 0) return false;
    LiveLike like{name_of(_like.user()), _like.user().id(), _like.count(),
                  std::max<std::int64_t>(_like.total(), 0)};
    call(_handlers.on_like, like, outcome);
  } else if (method == "WebcastQuestionNewMessage") {
    if (!_question.ParseFromArray(payload.data(), size)) {
      ++outcome.skipped;
      return false;
    }
    LiveQuestion question{name_of(_question.details().user()), text_of(_question.details().text())};
    if (question.text.find_first_not_of(" \t\r\n") == std::string::npos) return false;
    call(_handlers.on_question, question, outcome);
  } else if (method == "WebcastEmoteChatMessage") {
    if (!_emote.ParseFromArray(payload.data(), size)) {
      ++outcome.skipped;
      return false;
    }
    // The emote is a picture: it comes on as a comment without text, as an emote-only comment does.
    call(_handlers.on_comment, LiveComment{text_of(_emote.user().nickname()), {}}, outcome);
  } else if (method == "WebcastSubNotifyMessage") {
    if (!_sub_notify.ParseFromArray(payload.data(), size)) {
      ++outcome.skipped;
      return false;
    }
    LiveSubscription subscription{name_of(_sub_notify.user()), _sub_notify.user().id(),
                                  std::max(_sub_notify.sub_month(), 0)};
    call(_handlers.on_subscription, subscription, outcome);
  } else if (method == "WebcastMemberMessage") {
    if (!_member.ParseFromArray(payload.data(), size)) {
      ++outcome.skipped;
      return false;
    }
    // Most member messages are joins, which are not read.
    if (_member.action() != MEMBER_SUBSCRIBED) return false;
    call(_handlers.on_subscription, LiveSubscription{name_of(_member.user()), _member.user().id(), 0},
         outcome);
  } else if (method == "WebcastControlMessage") {
    if (!_control.ParseFromArray(payload.data(), size)) {
      ++outcome.skipped;
      return false;
    }
    return _control.action() == CONTROL_STREAM_ENDED || _control.action() == CONTROL_STREAM_SUSPENDED;
  }
  return false;
}

}  // namespace vocarel
