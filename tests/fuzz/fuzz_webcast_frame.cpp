// One binary message pushed on the TikTok webcast socket: a protobuf frame whose payload is
// a batch of events, possibly gzipped. A frame that does not decode is skipped without a
// single event; one that does gives the same outcome whenever it arrives.
#include "platform/tiktok_live/webcast_codec.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

struct Calls {
  int count = 0;
};

vocarel::LiveClientHandlers counting_handlers(Calls& calls) {
  vocarel::LiveClientHandlers handlers;
  handlers.on_comment = [&calls](const vocarel::LiveComment&) { ++calls.count; };
  handlers.on_gift = [&calls](const vocarel::LiveGift&) { ++calls.count; };
  handlers.on_follow = [&calls](const vocarel::LiveUserAction&) { ++calls.count; };
  handlers.on_share = [&calls](const vocarel::LiveUserAction&) { ++calls.count; };
  handlers.on_room_viewers = [&calls](const vocarel::LiveRoomViewers&) { ++calls.count; };
  handlers.on_like = [&calls](const vocarel::LiveLike& like) {
    FUZZ_CHECK(like.count > 0 && like.total >= 0);  // the decoder lets no burst of none through
    ++calls.count;
  };
  handlers.on_question = [&calls](const vocarel::LiveQuestion& question) {
    FUZZ_CHECK(!question.text.empty());
    ++calls.count;
  };
  handlers.on_subscription = [&calls](const vocarel::LiveSubscription& subscription) {
    FUZZ_CHECK(subscription.months >= 0);
    ++calls.count;
  };
  return handlers;
}

bool same_outcome(const vocarel::FrameOutcome& a, const vocarel::FrameOutcome& b) {
  return a.decoded == b.decoded && a.need_ack == b.need_ack && a.log_id == b.log_id &&
         a.internal_ext == b.internal_ext && a.live_ended == b.live_ended && a.events == b.events &&
         a.skipped == b.skipped;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Calls calls;
  const vocarel::LiveClientHandlers handlers = counting_handlers(calls);
  vocarel::WebcastDecoder decoder(handlers);
  const std::string_view bytes = vocarel::fuzz::as_text(data, size);

  const vocarel::FrameOutcome first = decoder.handle_frame(bytes);
  FUZZ_CHECK(first.events == calls.count);
  if (!first.decoded) {
    FUZZ_CHECK(first.events == 0 && !first.need_ack && !first.live_ended);
    return 0;
  }
  if (first.need_ack) {
    // The reply the socket sends at once must itself be a readable frame.
    vocarel::webcast::PushFrame ack;
    FUZZ_CHECK(ack.ParseFromString(vocarel::build_ack_frame(first.log_id, first.internal_ext)));
    FUZZ_CHECK(ack.payload_type() == "ack" && !ack.payload().empty());
  }
  // The decoder keeps its message objects between frames: nothing of this frame may leak
  // into how the next one is read.
  const vocarel::FrameOutcome second = decoder.handle_frame(bytes);
  FUZZ_CHECK(same_outcome(first, second));
  FUZZ_CHECK(calls.count == first.events + second.events);
  return 0;
}
