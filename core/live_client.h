// What a TikTok LIVE connection offers the live source: per-event handlers, a connect that
// runs until the connection ends, and a disconnect. The real client and test fakes implement it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace boost::asio {
class io_context;
}

namespace vocarel {

struct LiveComment {
  std::string nickname;
  std::string text;
};

struct LiveGift {
  std::string nickname;
  // True while a combo gift is still counting up; the event that closes the streak is false.
  bool streak_in_progress = false;
  long long repeat_count = 0;
  std::string gift_name;
  long long diamond_count = 0;  // the worth of one gift of the streak
};

// A follow or a share: only the sender matters.
struct LiveUserAction {
  std::string nickname;
};

// A burst of likes from one viewer. The user id tells viewers apart better than a nickname,
// which anyone may change; 0 when TikTok sent none.
struct LiveLike {
  std::string nickname;
  unsigned long long user_id = 0;
  long long count = 0;  // likes of this burst
  long long total = 0;  // likes of the whole live so far, as TikTok counts them
};

// A question of the live's Q&A.
struct LiveQuestion {
  std::string nickname;
  std::string text;
};

// A new subscriber. TikTok may tell one subscription twice (its own message and a member
// message); the user id lets the source say it once.
struct LiveSubscription {
  std::string nickname;
  unsigned long long user_id = 0;
  long long months = 0;  // 0 when not said
};

struct LiveViewerUser {
  std::string nickname;  // may be empty
};

struct LiveContributor {
  std::optional<LiveViewerUser> user;
};

struct LiveRoomViewers {
  long long total = 0;
  std::vector<LiveContributor> top;  // in the order TikTok ranks them
};

// Handlers run on the loop that runs the connection. Any of them may be empty.
struct LiveClientHandlers {
  // via: how the connection was made, for the streamer (the sign server in use); may be empty.
  std::function<void(const std::string& via)> on_connect;
  std::function<void(const LiveComment&)> on_comment;
  std::function<void(const LiveGift&)> on_gift;
  std::function<void(const LiveUserAction&)> on_follow;
  std::function<void(const LiveUserAction&)> on_share;
  std::function<void(const LiveRoomViewers&)> on_room_viewers;
  std::function<void(const LiveLike&)> on_like;
  std::function<void(const LiveQuestion&)> on_question;
  std::function<void(const LiveSubscription&)> on_subscription;
  std::function<void()> on_disconnect;
};

enum class ConnectFailure { none, user_offline, user_not_found, other };

// How a connect ended: `none` when an established connection ended (live over, stream
// closed, disconnect requested); otherwise why no connection could be made.
struct ConnectResult {
  ConnectFailure failure = ConnectFailure::none;
  std::string message;  // shown to the streamer for `other`
};

class TikTokLiveClient {
 public:
  virtual ~TikTokLiveClient() = default;

  // Before connecting.
  virtual void set_handlers(LiveClientHandlers handlers) = 0;

  // Starts the connection on `loop` (call it from a handler running on that loop). `done`
  // is called exactly once, on the loop, when the connection has ended or failed.
  virtual void async_connect(boost::asio::io_context& loop, std::function<void(ConnectResult)> done) = 0;

  // On the loop thread: ends a running connect, which then completes with `none`. `done`
  // is called on the loop once the connect has wound down, at once when none runs.
  virtual void async_disconnect(std::function<void()> done) = 0;
};

// Creates one client for one attempt at the account with this unique name.
using TikTokLiveClientFactory =
    std::function<std::shared_ptr<TikTokLiveClient>(const std::string& unique_name)>;

}  // namespace vocarel
