// Webcast frames: building the frames the client sends (enter room, heartbeat, ack) and
// turning pushed frames into handler calls, skipping whatever does not decode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/live_client.h"
#include "platform/tiktok_live/webcast.pb.h"

namespace vocarel {

std::string build_enter_room_frame(std::uint64_t room_id, std::uint64_t enter_unique_id = 0);
std::string build_heartbeat_frame(std::uint64_t room_id, std::uint64_t sequence);
// TikTok wants some payload in an ack; an empty internal_ext is sent as "-".
std::string build_ack_frame(std::uint64_t log_id, std::string_view internal_ext);

// What one pushed frame asked of the connection.
struct FrameOutcome {
  bool decoded = false;   // false: not a push frame or an unreadable batch; it was skipped
  bool need_ack = false;  // send build_ack_frame(log_id, internal_ext)
  std::uint64_t log_id = 0;
  std::string internal_ext;
  bool live_ended = false;  // the host ended the live or TikTok suspended it
  int events = 0;           // handler calls made
  int skipped = 0;          // messages of the batch that did not decode
};

// Decodes frames and calls the handlers. Keeps its message objects between frames, so one
// decoder per connection avoids reallocating for every batch.
class WebcastDecoder {
 public:
  explicit WebcastDecoder(const LiveClientHandlers& handlers) : _handlers(handlers) {}

  FrameOutcome handle_frame(std::string_view bytes);
  // Dispatches the messages of a batch; returns true when one of them ended the live.
  // History messages (sent again from before we joined) are skipped when asked.
  bool dispatch(const webcast::FetchResult& batch, FrameOutcome& outcome, bool skip_history = false);
  // Whether a message of any batch so far ended the live.
  bool live_ended() const { return _live_ended; }

 private:
  bool _dispatch_one(const webcast::Envelope& envelope, FrameOutcome& outcome);

  const LiveClientHandlers& _handlers;
  bool _live_ended = false;
  webcast::PushFrame _frame;
  webcast::FetchResult _batch;
  webcast::ChatMessage _chat;
  webcast::GiftMessage _gift;
  webcast::SocialMessage _social;
  webcast::RoomUserSeqMessage _viewers;
  webcast::ControlMessage _control;
  webcast::LikeMessage _like;
  webcast::QuestionNewMessage _question;
  webcast::EmoteChatMessage _emote;
  webcast::SubNotifyMessage _sub_notify;
  webcast::MemberMessage _member;
  std::string _inflated;
};

}  // namespace vocarel
