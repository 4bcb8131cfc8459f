// A fake TikTok on 127.0.0.1 for tests and local runs: one port serves the live page, the
// api-live and room-check endpoints, a sign server, and the webcast WebSocket, which plays
// a scripted live as real gzipped protobuf frames and records what the client sent.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vocarel {

// One message of a pushed batch: its method name and protobuf payload.
struct FakeEvent {
  std::string method;
  std::string payload;
  bool is_history = false;
};

FakeEvent fake_chat(const std::string& nickname, const std::string& text);
// gift_type 1 is a combo gift that streaks; repeat_end closes the streak.
FakeEvent fake_gift(const std::string& nickname, const std::string& gift_name, int gift_type,
                    int repeat_count, bool repeat_end);
FakeEvent fake_social(const std::string& nickname, const std::string& display_key);
FakeEvent fake_follow(const std::string& nickname);  // key pm_main_follow_message_viewer_2
FakeEvent fake_share(const std::string& nickname);   // key pm_mt_guidance_share
// Top contributors in rank order; nullopt = a contributor without a user record.
FakeEvent fake_viewers(long long total, const std::vector<std::optional<std::string>>& top);
FakeEvent fake_control(int action);  // 3 = the host ended the live, 4 = TikTok suspended it
// action 1 (or 0, none sent) is a join, which the client ignores; 3 is a new subscriber.
FakeEvent fake_member(const std::string& nickname, int action = 1);
// A burst of likes; 0 leaves a field out, an empty nickname the user record.
FakeEvent fake_like(const std::string& nickname, long long count, long long total);
FakeEvent fake_question(const std::string& nickname, const std::string& text);  // "" leaves the user out
FakeEvent fake_emote_chat(const std::string& nickname);
FakeEvent fake_subscription(const std::string& nickname, int months);  // 0 leaves the months out
FakeEvent fake_undecodable(const std::string& method);                 // a payload that is not protobuf

// A ProtoMessageFetchResult holding the events; with a push server it is a signed first fetch.
std::string encode_fetch_result(const std::vector<FakeEvent>& events, bool need_ack,
                                const std::string& internal_ext, const std::string& push_server = {},
                                const std::string& room_id = "7312345678901234567");
// A "msg" push frame carrying that fetch result, gzipped (and marked so) when asked.
std::string encode_push_frame(const std::string& fetch_result, std::uint64_t log_id, bool gzipped);
std::string gzip_bytes(const std::string& data);

struct FakeStep {
  enum class Kind { push, pause, close, drop, garbage, raw, on_demand };
  Kind kind = Kind::push;
  std::vector<FakeEvent> events;
  bool need_ack = true;
  std::chrono::milliseconds duration{0};
  std::string bytes;

  static FakeStep push(std::vector<FakeEvent> events, bool need_ack = true);
  static FakeStep pause(std::chrono::milliseconds duration);
  static FakeStep close();    // a normal WebSocket close from the server
  static FakeStep drop();     // the TCP connection cut without a close
  static FakeStep garbage();  // a binary frame that is not a push frame
  static FakeStep raw(std::string frame_bytes);
  // From here on, whatever FakeTikTok::push_on_demand is given, as it comes, until the
  // socket ends: a driver decides when the next chat event happens. With keep_alive events,
  // they are pushed whenever nothing was for `every`, so the client never finds the live silent.
  static FakeStep on_demand(std::vector<FakeEvent> keep_alive = {},
                            std::chrono::milliseconds every = std::chrono::milliseconds(0));
};

struct FakeAccount {
  enum class Presence { live, offline, not_found };
  std::string unique_id;
  Presence presence = Presence::live;
  std::string room_id = "7312345678901234567";
  bool page_captcha = false;  // the live page shows a captcha, so only api-live tells
  bool check_alive_says_dead = false;
  // Set: the sign server answers with this X-Room-Id (the room moved), and the socket serves it.
  std::string signed_room_id;
  std::vector<FakeEvent> first_fetch;  // events in the signed fetch result
  std::vector<FakeStep> script;        // played once the client entered the room
  bool gzip = true;                    // when the client asked for compress=gzip
};

struct FakeTikTokOptions {
  // Which sign-server routes exist; the other answers 404. Today's signers know only the
  // current one, /webcast/rooms/{room_id}/connect; older ones only /webcast/fetch?room_id=.
  enum class SignRoutes { current, legacy };
  SignRoutes sign_routes = SignRoutes::current;
  bool sign_rate_limited = false;
  std::string sign_required_api_key;  // set: the signer refuses other keys with 403
  bool sign_omits_cookie = false;
  std::string sign_handshake_msg;  // set: sent as Handshake-Msg (with the missing cookie, say)
  // Set: the WebSocket upgrade is answered with HTTP 200 and these handshake headers.
  std::optional<std::pair<std::string, std::string>> refuse_handshake;  // status, message
  std::chrono::milliseconds page_delay{0};
  std::string push_server_override;  // set: the signed fetch names this WebSocket server
  // Set: live pages asked for at 127.0.0.1 are redirected here (e.g. http://localhost:<port>).
  std::string redirect_pages_to;
};

struct FakeRequest {
  std::string path;
  std::map<std::string, std::string> query;    // decoded
  std::map<std::string, std::string> headers;  // lower-case names
};

struct FakeClientFrames {
  std::vector<std::uint64_t> entered_rooms;
  std::vector<std::uint64_t> enter_unique_ids;  // of the same enter-room frames
  int heartbeats = 0;
  std::vector<std::uint64_t> heartbeat_sequence;
  std::vector<std::uint64_t> acked_log_ids;
  std::vector<std::string> ack_payloads;
  int undecodable = 0;
};

class FakeTikTok {
 public:
  // Port 0 picks a free one.
  explicit FakeTikTok(unsigned short port = 0);
  ~FakeTikTok();
  FakeTikTok(const FakeTikTok&) = delete;
  FakeTikTok& operator=(const FakeTikTok&) = delete;

  void add_account(FakeAccount account);
  // Sent by the socket of the account that is playing its on_demand step (the first such
  // socket to look), in a batch of their own.
  void push_on_demand(std::vector<FakeEvent> events);
  // When each on-demand batch was written to its socket (the kernel has the bytes), in order.
  std::vector<std::chrono::steady_clock::time_point> on_demand_written() const;
  void set_options(FakeTikTokOptions options);

  unsigned short port() const { return _port; }
  std::string base_url() const;  // http://127.0.0.1:<port>

  std::vector<FakeRequest> requests() const;
  std::vector<FakeRequest> requests_to(const std::string& path) const;
  // The sign-server calls, on either route.
  std::vector<FakeRequest> sign_requests() const;
  FakeClientFrames client_frames() const;
  int sockets_opened() const;
  int sockets_closed_by_client() const;
  int sockets_ended() const;
  int scripts_finished() const;  // sockets whose whole script has been pushed

  // Waits until `condition` (evaluated under the fake's lock) holds or the time is up.
  bool wait_for(const std::function<bool()>& condition,
                std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  struct Impl;

 private:
  std::shared_ptr<Impl> _impl;
  unsigned short _port = 0;
};

}  // namespace vocarel
