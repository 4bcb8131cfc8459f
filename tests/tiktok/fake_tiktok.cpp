/*
 * Runs a small HTTP and WebSocket server on the loopback address that answers like TikTok's pages,
 * its room calls and the sign server. The fake_ functions build single events, encode_fetch_result
 * packs them into a batch and encode_push_frame wraps a batch for the socket. One thread runs all
 * connections as coroutines: serve reads requests and passes them to route, and an upgrade goes on
 * to serve_socket, which reads client frames while play_script sends the account's steps. Tests
 * set accounts and options and read the recorded traffic through FakeTikTok, sharing that state
 * with the server thread under one mutex.
 */
#include "tests/tiktok/fake_tiktok.h"

#include <zlib.h>

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cctype>
#include <deque>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "tests/tiktok/wire.h"

namespace vocarel {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using asio::use_awaitable;

namespace {

WireWriter user_record(const std::string& nickname) {
  // Besides the two fields the client reads, a real user record carries many more; a few
  // of them here make sure the client skips what it does not know.
  WireWriter avatar;
  avatar.bytes(1, "https://p16-sign.tiktokcdn.com/avatar.webp");
  // Each nickname its own user id, as on TikTok, where the id tells viewers apart.
  WireWriter user;
  // The id is computed from the nickname, so all events of one nickname in a run come from the
  // same user. std::hash does not promise the same number in another build, so tests should not
  // spell the id out.
  user.varint(1, 6900000000000000001ull + std::hash<std::string>{}(nickname) % 1000000007ull)
      .bytes(3, nickname)
      .bytes(5, "bio")
      .message(9, avatar)
      .bytes(38, "handle_" + nickname)
      .bytes(46, "MS4wLjABAAAA");
  return user;
}

// The header each event message carries in its field 1. The id rises with every call in the
// process, so no two messages look like repeats of one another; it is atomic because the function
// may be called from more than one thread. Without a display key the text in field 8 is left out
// altogether.
WireWriter common(const std::string& method, const std::string& display_key = {}) {
  static std::atomic<std::uint64_t> next_id{7400000000000000000ull};
  WireWriter text;
  if (!display_key.empty()) text.bytes(1, display_key).bytes(2, "{0:user} did something");
  WireWriter out;
  out.bytes(1, method).varint(2, next_id++).varint(3, 7312345678901234567ull).varint(4, 1760000000000ull);
  if (!display_key.empty()) out.message(8, text);
  return out;
}

std::string gzip(const std::string& data) {
  // Zeroed first, which makes zlib use its own allocation functions.
  z_stream stream{};
  // Adding 16 to the window bits selects the gzip wrapper; without it the output would be a zlib
  // stream, which a gzip reader refuses.
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // Room for the worst case lets the single deflate call below finish the stream. The unused rest
  // is cut off by total_out.
  std::string out(deflateBound(&stream, data.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// An escape is decoded when two hex digits follow, so %2F gives a slash; a cut or malformed one
// such as %4 or %zz is copied as it stands. The digits are checked first because stoi would throw
// on other text.
std::string url_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else if (text[i] == '+') {
      out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

// Turns a request into the plain form that the handlers look things up in and the tests inspect.
// "/webcast/fetch?room_id=7&x" gives that path, room_id with "7" and x with an empty value.
// Splitting comes before decoding, so an escaped & or = stays inside its value.
FakeRequest describe(const http::request<http::string_body>& request) {
  FakeRequest out;
  const std::string target(request.target());
  const std::size_t question = target.find('?');
  // With no question mark the position is npos, and substr then takes the whole target.
  out.path = url_decode(target.substr(0, question));
  if (question != std::string::npos) {
    std::string_view query = std::string_view(target).substr(question + 1);
    while (!query.empty()) {
      const std::size_t amp = query.find('&');
      std::string_view pair = query.substr(0, amp);
      const std::size_t eq = pair.find('=');
      // A repeated key keeps its last value, as servers usually read it.
      out.query[url_decode(pair.substr(0, eq))] =
          eq == std::string_view::npos ? "" : url_decode(pair.substr(eq + 1));
      if (amp == std::string_view::npos) break;
      query.remove_prefix(amp + 1);
    }
  }
  for (const auto& field : request) {
    std::string name(field.name_string());
    // HTTP header names ignore case, so they are stored in lower case; lookups must use that form,
    // as "x-api-key" and "cookie" do below.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    out.headers[name] = std::string(field.value());
  }
  return out;
}

// Issued by sign_fetch and demanded by serve_socket. Both build it from the account's room_id, so
// they agree even when the account is served under another signed room id.
std::string cookie_for(const std::string& room_id) { return "ttwid=fake-ttwid-" + room_id; }

}  // namespace

// The method name goes in twice: inside the payload through common, and beside it, where
// encode_fetch_result copies it into the envelope. The same holds for the other builders.
FakeEvent fake_chat(const std::string& nickname, const std::string& text) {
  WireWriter chat;
  chat.message(1, common("WebcastChatMessage"))
      .message(2, user_record(nickname))
      .bytes(3, text)
      .bytes(14, "pt");
  return {"WebcastChatMessage", chat.data()};
}

FakeEvent fake_gift(const std::string& nickname, const std::string& gift_name, int gift_type,
                    int repeat_count, bool repeat_end) {
  WireWriter gift;
  // Field 10 is worked out from gift_type, so the two cannot contradict each other. The number in
  // field 5 here is the one in field 2 of the outer message and has to change with it.
  gift.varint(5, 5655)
      .varint(10, gift_type == 1)
      .varint(11, static_cast<std::uint64_t>(gift_type))
      .varint(12, 1)
      .bytes(16, gift_name);
  WireWriter message;
  message.message(1, common("WebcastGiftMessage"))
      .varint(2, 5655)
      .varint(4, 1)
      .varint(5, static_cast<std::uint64_t>(repeat_count))
      .varint(6, static_cast<std::uint64_t>(repeat_count))
      .message(7, user_record(nickname))
      .varint(9, repeat_end ? 1 : 0)
      .message(15, gift);
  return {"WebcastGiftMessage", message.data()};
}

// Follows and shares use the same method and layout; the display key is what tells them apart.
FakeEvent fake_social(const std::string& nickname, const std::string& display_key) {
  WireWriter social;
  social.message(1, common("WebcastSocialMessage", display_key))
      .message(2, user_record(nickname))
      .varint(4, 1);
  return {"WebcastSocialMessage", social.data()};
}

FakeEvent fake_follow(const std::string& nickname) {
  return fake_social(nickname, "pm_main_follow_message_viewer_2");
}

FakeEvent fake_share(const std::string& nickname) { return fake_social(nickname, "pm_mt_guidance_share"); }

// Entries are ranked in list order, with a score of 1000 divided by the rank: 1000, 500, 333. An
// entry without a nickname keeps its rank and score but has no user, so a client must cope with a
// missing one.
FakeEvent fake_viewers(long long total, const std::vector<std::optional<std::string>>& top) {
  WireWriter seq;
  seq.message(1, common("WebcastRoomUserSeqMessage"));
  std::uint64_t rank = 1;
  for (const auto& nickname : top) {
    WireWriter contributor;
    contributor.varint(1, 1000 / rank);
    if (nickname) contributor.message(2, user_record(*nickname));
    // The rank goes up here, after the score above has used it; swapping the two would give the
    // first entry 500.
    contributor.varint(3, rank++);
    seq.message(2, contributor);
  }
  seq.varint(3, static_cast<std::uint64_t>(total))
      .bytes(4, std::to_string(total))
      .varint(7, static_cast<std::uint64_t>(total) * 3);
  return {"WebcastRoomUserSeqMessage", seq.data()};
}

FakeEvent fake_control(int action) {
  WireWriter control;
  control.message(1, common("WebcastControlMessage")).varint(2, static_cast<std::uint64_t>(action));
  return {"WebcastControlMessage", control.data()};
}

// Action 3 also changes the display key to the subscription one. Action 0 is not written at all,
// the way protobuf leaves out default values, so the client sees a message without the field.
FakeEvent fake_member(const std::string& nickname, int action) {
  WireWriter member;
  member
      .message(1, common("WebcastMemberMessage",
                         action == 3 ? "pm_mt_subscribe" : "pm_mt_join_message_other_viewer"))
      .message(2, user_record(nickname))
      .varint(3, 321);  // the viewers at that moment
  if (action != 0) member.varint(10, static_cast<std::uint64_t>(action));
  return {"WebcastMemberMessage", member.data()};
}

// A zero count or total and an empty nickname are left out of the message, which lets a test check
// that an absent field is read as zero or as no user.
FakeEvent fake_like(const std::string& nickname, long long count, long long total) {
  WireWriter like;
  like.message(1, common("WebcastLikeMessage", "pm_mt_msg_viewer"));
  // TikTok's counts are int32: a negative one is sign-extended to ten bytes on the wire.
  if (count != 0) like.varint(2, static_cast<std::uint64_t>(count));
  if (total != 0) like.varint(3, static_cast<std::uint64_t>(total));
  if (!nickname.empty()) like.message(5, user_record(nickname));
  return {"WebcastLikeMessage", like.data()};
}

// The text and the user sit in a nested message, not beside the common header as in a chat. An
// empty nickname leaves the user out.
FakeEvent fake_question(const std::string& nickname, const std::string& text) {
  WireWriter details;
  details.varint(1, 7450000000000000001ull).bytes(2, text).varint(3, 0).varint(4, 1760000000ull);
  if (!nickname.empty()) details.message(5, user_record(nickname));
  WireWriter question;
  question.message(1, common("WebcastQuestionNewMessage")).message(2, details);
  return {"WebcastQuestionNewMessage", question.data()};
}

// Carries an emote in place of text, so a client looking for something to read finds no words
// here.
FakeEvent fake_emote_chat(const std::string& nickname) {
  WireWriter image;
  image.bytes(1, "https://p16-webcast.tiktokcdn.com/emote.webp");
  WireWriter emote;
  emote.bytes(1, "7390000000000000001").message(2, image);
  WireWriter chat;
  chat.message(1, common("WebcastEmoteChatMessage")).message(2, user_record(nickname)).message(3, emote);
  return {"WebcastEmoteChatMessage", chat.data()};
}

FakeEvent fake_subscription(const std::string& nickname, int months) {
  WireWriter sub;
  sub.message(1, common("WebcastSubNotifyMessage", "pm_mt_sub_notify"))
      .message(2, user_record(nickname))
      .varint(3, 1);  // exhibition type
  // Zero months leaves the field out, as with a subscription that does not state its length.
  if (months != 0) sub.varint(4, static_cast<std::uint64_t>(months));
  sub.varint(5, 1).varint(8, 1);  // subscribe type, subscribing status
  return {"WebcastSubNotifyMessage", sub.data()};
}

// The payload alone is broken: the envelope around it is still valid and names the given method,
// so a client can drop this event and go on with the rest of the batch.
FakeEvent fake_undecodable(const std::string& method) {
  return {method, std::string("\xff\xff\xff\x07garbage", 11)};
}

// Used both for the sign server's answer and for the batches inside push frames. A non-empty
// push_server adds the socket address and the two route parameters the client needs to connect;
// batches sent over the socket pass it empty and leave them out.
std::string encode_fetch_result(const std::vector<FakeEvent>& events, bool need_ack,
                                const std::string& internal_ext, const std::string& push_server,
                                const std::string& room_id) {
  WireWriter result;
  for (const FakeEvent& event : events) {
    WireWriter envelope;
    envelope.bytes(1, event.method).bytes(2, event.payload).varint(3, 1).varint(4, 0);
    // The flag is written only when set, so an ordinary event has no field 6 at all. need_ack in
    // field 9 follows the same rule.
    if (event.is_history) envelope.boolean(6, true);
    result.message(1, envelope);
  }
  result.bytes(2, "cursor-" + room_id).varint(3, 1000).varint(4, 1760000000000ull).bytes(5, internal_ext);
  if (!push_server.empty()) {
    WireWriter route_a;
    route_a.bytes(1, "imprp").bytes(2, "fake-imprp-" + room_id);
    WireWriter route_b;
    route_b.bytes(1, "wrss").bytes(2, "fake-wrss");
    result.message(7, route_a).message(7, route_b).varint(8, 10000).bytes(10, push_server);
  }
  if (need_ack) result.boolean(9, true);
  return result.data();
}

// Compression covers the batch in field 8 and not the frame, and the header in field 5 announces
// it, so the two must be switched together. The log id goes into fields 1 and 2; a client's ack is
// expected to bring it back in field 2.
std::string encode_push_frame(const std::string& fetch_result, std::uint64_t log_id, bool gzipped) {
  WireWriter frame;
  frame.varint(1, log_id).varint(2, log_id).varint(3, 5).varint(4, 8);
  std::string payload = fetch_result;
  if (gzipped) {
    WireWriter header;
    header.bytes(1, "compress_type").bytes(2, "gzip");
    frame.message(5, header);
    payload = gzip(payload);
  }
  frame.bytes(6, "pb").bytes(7, "msg").bytes(8, payload);
  return frame.data();
}

// Gives tests the same compression, for instance to build frames for FakeStep::raw by hand.
std::string gzip_bytes(const std::string& data) { return gzip(data); }

// These factories fill in the fields their own kind uses, and play_script reads no others for that
// kind.
FakeStep FakeStep::push(std::vector<FakeEvent> events, bool need_ack) {
  FakeStep step;
  step.kind = Kind::push;
  step.events = std::move(events);
  step.need_ack = need_ack;
  return step;
}

FakeStep FakeStep::pause(std::chrono::milliseconds duration) {
  FakeStep step;
  step.kind = Kind::pause;
  step.duration = duration;
  return step;
}

// Ends with the WebSocket closing handshake, while drop below cuts the TCP connection without one,
// so a client can be tested on both endings.
FakeStep FakeStep::close() {
  FakeStep step;
  step.kind = Kind::close;
  return step;
}

FakeStep FakeStep::drop() {
  FakeStep step;
  step.kind = Kind::drop;
  return step;
}

FakeStep FakeStep::garbage() {
  FakeStep step;
  step.kind = Kind::garbage;
  return step;
}

// The bytes go out as one binary message with nothing added, so a test decides the whole frame,
// including its log id and compression header.
FakeStep FakeStep::raw(std::string frame_bytes) {
  FakeStep step;
  step.kind = Kind::raw;
  step.bytes = std::move(frame_bytes);
  return step;
}

// Reuses two fields: events holds the keep-alive batch and duration the longest silence before it
// is sent. An empty batch or a zero interval turns keep-alives off. The step lasts until the
// socket ends, so steps placed after it do not run.
FakeStep FakeStep::on_demand(std::vector<FakeEvent> keep_alive, std::chrono::milliseconds every) {
  FakeStep step;
  step.kind = Kind::on_demand;
  step.events = std::move(keep_alive);
  step.duration = every;
  return step;
}

struct FakeTikTok::Impl : std::enable_shared_from_this<Impl> {
  // Declared first and so destroyed last, after the acceptor that depends on it. A single thread
  // runs it, so coroutines need no locks among themselves, just for what the tests also touch.
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  std::thread thread;

  // Guards the fields from accounts to next_log_id, which test threads and the server thread
  // share. It must be released before each co_await: another coroutine on the same thread that
  // wanted it would block the thread for good.
  mutable std::mutex mutex;
  std::vector<FakeAccount> accounts;
  FakeTikTokOptions options;
  std::vector<FakeRequest> requests;
  FakeClientFrames frames;
  int sockets_opened = 0;
  int sockets_closed_by_client = 0;
  int sockets_ended = 0;
  int scripts_finished = 0;
  // One queue for the whole server: if several sockets are in an on-demand step, the first to look
  // takes the batch.
  std::deque<std::vector<FakeEvent>> on_demand;
  std::vector<std::chrono::steady_clock::time_point> on_demand_written;
  std::uint64_t next_log_id = 1000;
  // Written before the server thread starts and not changed afterwards, so it is read without the
  // lock.
  unsigned short port = 0;

  // Returns a copy, so the answer can be built without the lock and later changes do not affect
  // it. If two accounts share a name, the one added first is found.
  std::optional<FakeAccount> account_by_name(const std::string& name) {
    std::lock_guard lock(mutex);
    for (const auto& account : accounts) {
      if (account.unique_id == name) return account;
    }
    return std::nullopt;
  }

  std::optional<FakeAccount> account_by_room(const std::string& room_id) {
    std::lock_guard lock(mutex);
    for (const auto& account : accounts) {
      // An account answers to either of its room ids. The test for an empty signed id matters: a
      // request without a room looks up "", which would otherwise match an account that has no
      // signed id.
      if (account.room_id == room_id ||
          (!account.signed_room_id.empty() && account.signed_room_id == room_id))
        return account;
    }
    return std::nullopt;
  }

  // A copy, so one handler works with the same settings throughout even if a test replaces them
  // meanwhile.
  FakeTikTokOptions current_options() {
    std::lock_guard lock(mutex);
    return options;
  }

  // with_socket is true for the sign server's answer, which has to tell the client where to
  // connect, here back to this server's own port. Batches pushed over the open socket pass false.
  std::string batch(const std::vector<FakeEvent>& events, bool need_ack, const std::string& room_id,
                    bool with_socket) {
    const std::string push_server =
        with_socket ? "ws://127.0.0.1:" + std::to_string(port) + "/webcast/im/ws_proxy/ws_reuse_supplement/"
                    : "";
    return encode_fetch_result(events, need_ack, "internal_ext:fake|room:" + room_id, push_server, room_id);
  }

  // The 11 is Beast's notation for HTTP/1.1. The content length is not set here but in serve, so a
  // handler may still replace the body, as live_page does when it compresses.
  http::response<http::string_body> answer(unsigned status, std::string body, const char* type) {
    http::response<http::string_body> response{static_cast<http::status>(status), 11};
    response.set(http::field::content_type, type);
    response.body() = std::move(body);
    return response;
  }

  // An account that is missing or marked not_found still gets a page with status 200, just without
  // the LiveRoom part, so the client has to judge by the content.
  http::response<http::string_body> live_page(const FakeRequest& request) {
    const FakeTikTokOptions opts = current_options();
    const auto host = request.headers.find("host");
    if (!opts.redirect_pages_to.empty() && host != request.headers.end() &&
        host->second.rfind("127.0.0.1", 0) == 0) {
      auto moved = answer(302, "", "text/html");
      moved.set(http::field::location, opts.redirect_pages_to + request.path);
      moved.set(http::field::set_cookie, "tt_csrf_token=fake-csrf; Path=/; Secure");
      return moved;
    }
    // route has already checked that the path starts with "/@", so two characters can be dropped:
    // "/@ana/live" leaves "ana/live", and cutting at the slash leaves "ana".
    std::string name = request.path.substr(2);  // "/@name/live"
    name = name.substr(0, name.find('/'));
    const auto account = account_by_name(name);
    std::string html = "<!DOCTYPE html><html><head><title>TikTok</title></head><body>";
    // This page has no state script, so the client finds neither a room nor a sign that the user
    // is missing.
    if (account && account->page_captcha) {
      html += "<div id=\"tiktok-verify-page\">Verify to continue</div></body></html>";
      return answer(200, html, "text/html; charset=utf-8");
    }
    nlohmann::json state = {{"AppContext", {{"appContext", {{"language", "en"}}}}}};
    if (account && account->presence != FakeAccount::Presence::not_found) {
      const int status = account->presence == FakeAccount::Presence::live ? 2 : 4;
      state["LiveRoom"] = {
          {"liveRoomUserInfo",
           {{"user", {{"uniqueId", account->unique_id}, {"roomId", account->room_id}, {"status", status}}},
            {"liveRoom", {{"status", status}, {"title", "live"}}}}}};
    }
    html += "<script id=\"SIGI_STATE\" type=\"application/json\">" + state.dump() + "</script></body></html>";
    auto response = answer(200, html, "text/html; charset=utf-8");
    auto encoding = request.headers.find("accept-encoding");
    // Compressed only when the client offers gzip, so a client that does not ask gets the plain
    // page.
    if (encoding != request.headers.end() && encoding->second.find("gzip") != std::string::npos) {
      response.body() = gzip(response.body());
      response.set(http::field::content_encoding, "gzip");
    }
    return response;
  }

  http::response<http::string_body> api_live(const FakeRequest& request) {
    const auto it = request.query.find("uniqueId");
    const auto account = it == request.query.end() ? std::nullopt : account_by_name(it->second);
    // The failure is reported inside the JSON body while the HTTP status stays 200, so a client
    // looking at the status alone would miss it.
    if (!account || account->presence == FakeAccount::Presence::not_found) {
      return answer(200, R"({"data":null,"extra":{},"message":"user_not_found","statusCode":19881007})",
                    "application/json");
    }
    const int status = account->presence == FakeAccount::Presence::live ? 2 : 4;
    nlohmann::json body = {
        {"statusCode", 0},
        {"message", ""},
        {"data",
         {{"user", {{"uniqueId", account->unique_id}, {"roomId", account->room_id}, {"status", status}}},
          {"liveRoom", {{"status", status}, {"liveRoomStats", {{"userCount", 12}}}}}}}};
    return answer(200, body.dump(), "application/json");
  }

  // An unknown or absent room gives an empty data list and not an error. check_alive_says_dead
  // makes this answer contradict the page and the room call for an account that is live.
  http::response<http::string_body> check_alive(const FakeRequest& request) {
    const auto it = request.query.find("room_ids");
    const std::string room_id = it == request.query.end() ? "" : it->second;
    const auto account = account_by_room(room_id);
    nlohmann::json data = nlohmann::json::array();
    if (account) {
      data.push_back(
          {{"alive", account->presence == FakeAccount::Presence::live && !account->check_alive_says_dead},
           {"room_id", std::stoull(room_id)},
           {"room_id_str", room_id}});
    }
    return answer(
        200,
        nlohmann::json({{"data", data}, {"extra", {{"now", 1760000000000ull}}}, {"status_code", 0}}).dump(),
        "application/json");
  }

  // The room of a sign-server call: in the path on the current route, in the query on the old one.
  static std::optional<std::string> signed_room(const FakeRequest& request,
                                                FakeTikTokOptions::SignRoutes routes) {
    static const std::string prefix = "/webcast/rooms/";
    static const std::string suffix = "/connect";
    // "/webcast/rooms/77/connect" gives "77". The length test refuses an empty room, and also
    // "/webcast/rooms/connect", where prefix and suffix would share a slash and the length below
    // would wrap around.
    if (routes == FakeTikTokOptions::SignRoutes::current) {
      if (request.path.rfind(prefix, 0) != 0 || request.path.size() <= prefix.size() + suffix.size() ||
          request.path.compare(request.path.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::nullopt;
      return request.path.substr(prefix.size(), request.path.size() - prefix.size() - suffix.size());
    }
    if (request.path != "/webcast/fetch") return std::nullopt;
    const auto room = request.query.find("room_id");
    // A missing parameter gives an empty string and not nullopt: the call still counts as a sign
    // call, and sign_fetch then answers it with an error for an unknown room.
    return room == request.query.end() ? std::string() : room->second;
  }

  // Nullopt means the path is not a sign call on the configured route, and route then answers 404,
  // which is also what a client using the other route gets. The checks run in a fixed order: rate
  // limit, key, room. A rate-limited server thus answers 429 even to a wrong key.
  std::optional<http::response<http::string_body>> sign_fetch(const FakeRequest& request) {
    const FakeTikTokOptions opts = current_options();
    const auto room = signed_room(request, opts.sign_routes);
    if (!room) return std::nullopt;
    const auto key_header = request.headers.find("x-api-key");
    const std::string key = key_header == request.headers.end() ? "" : key_header->second;
    if (opts.sign_rate_limited) {
      // Real sign servers echo details of the caller; the client must not show the key.
      return answer(
          429,
          nlohmann::json({{"message", "Too many connections started, try again later (key " + key + ")"},
                          {"limit_label", "rate_limit_account_minute"}})
              .dump(),
          "application/json");
    }
    // With no required key set, any key passes, and so does none.
    if (!opts.sign_required_api_key.empty() && key != opts.sign_required_api_key) {
      return answer(403, R"({"message":"Invalid API key","code":403})", "application/json");
    }
    const auto account = account_by_room(*room);
    if (!account)
      return answer(500, R"({"message":"Empty response payload received!","code":500})", "application/json");
    // The signed id takes precedence, so a test can have the sign server answer for a different
    // room id than the page gave. The cookie below still uses the account's own room_id.
    const std::string served_room =
        account->signed_room_id.empty() ? account->room_id : account->signed_room_id;
    // The override replaces the socket address in the answer, which lets a test send the client
    // somewhere other than this server.
    const std::string body = opts.push_server_override.empty()
                                 ? batch(account->first_fetch, false, served_room, true)
                                 : encode_fetch_result(account->first_fetch, false, "internal_ext:fake",
                                                       opts.push_server_override, served_room);
    auto response = answer(200, body, "application/x-protobuf");
    if (!opts.sign_omits_cookie)
      response.set("X-Set-TT-Cookie", cookie_for(account->room_id) + "; msToken=fake-mstoken");
    if (!opts.sign_handshake_msg.empty()) response.set("Handshake-Msg", opts.sign_handshake_msg);
    response.set("X-Room-Id", served_room);
    return response;
  }

  // Routing looks at the path and not at the HTTP method. sign_fetch comes after the fixed paths
  // because it decides for itself whether a request is its own.
  http::response<http::string_body> route(const FakeRequest& request) {
    if (request.path.rfind("/@", 0) == 0) return live_page(request);
    if (request.path == "/api-live/user/room/") return api_live(request);
    if (request.path == "/webcast/room/check_alive/") return check_alive(request);
    if (auto signed_answer = sign_fetch(request)) return std::move(*signed_answer);
    return answer(404, "not found", "text/plain");
  }

  // Field 7 names the kind of frame and field 8 holds its payload, the same numbers
  // encode_push_frame writes. Unreadable frames and unknown kinds both count as undecodable, and
  // so does an enter-room frame whose payload cannot be read.
  void record_client_frame(std::string_view bytes) {
    auto fields = read_wire(bytes);
    std::lock_guard lock(mutex);
    if (!fields) {
      ++frames.undecodable;
      return;
    }
    const WireField* type = find_field(*fields, 7);
    const WireField* payload = find_field(*fields, 8);
    const std::string kind = type ? std::string(type->bytes) : "";
    auto inner = payload ? read_wire(payload->bytes) : std::optional<std::vector<WireField>>{};
    if (kind == "im_enter_room" && inner) {
      const WireField* room = find_field(*inner, 1);
      // A missing field is recorded as 0 and not skipped, so the entries of entered_rooms and
      // enter_unique_ids stay paired.
      frames.entered_rooms.push_back(room ? room->value : 0);
      const WireField* unique_id = find_field(*inner, 8);
      frames.enter_unique_ids.push_back(unique_id ? unique_id->value : 0);
    } else if (kind == "hb") {
      ++frames.heartbeats;
      const WireField* sequence = inner ? find_field(*inner, 2) : nullptr;
      frames.heartbeat_sequence.push_back(sequence ? sequence->value : 0);
    } else if (kind == "ack") {
      const WireField* log_id = find_field(*fields, 2);
      // These can be matched with the ids push_frame hands out, which start at 1000.
      frames.acked_log_ids.push_back(log_id ? log_id->value : 0);
      frames.ack_payloads.emplace_back(payload ? std::string(payload->bytes) : "");
    } else {
      ++frames.undecodable;
    }
  }

  std::string push_frame(const std::vector<FakeEvent>& events, bool need_ack, const std::string& room_id,
                         bool gzipped) {
    std::uint64_t log_id;
    {
      std::lock_guard lock(mutex);
      // One counter serves all sockets, so an acked id points to a single frame even after a
      // reconnect.
      log_id = next_log_id++;
    }
    return encode_push_frame(batch(events, need_ack, room_id, false), log_id, gzipped);
  }

  // Runs beside the read loop of serve_socket on the same stream; Beast permits one read and one
  // write to be pending at once. The account is taken by value because this coroutine may outlive
  // the caller's copy, and the loop below refers into its script.
  asio::awaitable<void> play_script(std::shared_ptr<websocket::stream<beast::tcp_stream>> ws,
                                    FakeAccount account, bool gzipped, std::shared_ptr<bool> entered,
                                    std::shared_ptr<bool> gone) {
    auto executor = co_await asio::this_coro::executor;
    asio::steady_timer timer(executor);
    boost::system::error_code error;
    // Real TikTok pushes only once the client has entered the room.
    for (int i = 0; i < 1000 && !*entered && !*gone; ++i) {
      // Checked every 5 ms up to 1000 times: after about five seconds the script starts even if
      // the client has not entered, so a test sees pushes and not a hang.
      timer.expires_after(std::chrono::milliseconds(5));
      co_await timer.async_wait(asio::redirect_error(use_awaitable, error));
    }
    for (const FakeStep& step : account.script) {
      if (*gone) co_return;
      switch (step.kind) {
        case FakeStep::Kind::push: {
          // Kept in a named local because asio::buffer just points at the bytes, which have to
          // survive until the write completes.
          const std::string frame = push_frame(step.events, step.need_ack, account.room_id, gzipped);
          co_await ws->async_write(asio::buffer(frame), asio::redirect_error(use_awaitable, error));
          break;
        }
        case FakeStep::Kind::pause:
          timer.expires_after(step.duration);
          co_await timer.async_wait(asio::redirect_error(use_awaitable, error));
          break;
        case FakeStep::Kind::close:
          co_await ws->async_close(websocket::close_code::normal, asio::redirect_error(use_awaitable, error));
          // Returning here skips the count at the end, so scripts_finished does not grow for
          // scripts that end in close or drop.
          co_return;
        case FakeStep::Kind::drop:
          beast::get_lowest_layer(*ws).socket().close(error);
          co_return;
        case FakeStep::Kind::garbage: {
          const std::string junk("\x0a\xff\xff\xff\xff\xff\x01junk", 12);
          co_await ws->async_write(asio::buffer(junk), asio::redirect_error(use_awaitable, error));
          break;
        }
        case FakeStep::Kind::raw:
          co_await ws->async_write(asio::buffer(step.bytes), asio::redirect_error(use_awaitable, error));
          break;
        case FakeStep::Kind::on_demand: {
          // Starting the clock here means the first keep-alive comes a full interval after the
          // step begins. Each write, on demand or keep-alive, starts the interval again.
          auto last_write = std::chrono::steady_clock::now();
          while (!*gone && !error) {
            std::optional<std::vector<FakeEvent>> events;
            {
              // The batch is moved out inside this small block, so the lock is gone before the
              // write below suspends.
              std::lock_guard lock(mutex);
              if (!on_demand.empty()) {
                events = std::move(on_demand.front());
                on_demand.pop_front();
              }
            }
            // A waiting batch goes first, and the keep-alive is then put off because last_write
            // moves on.
            const bool keep_alive_due = !events && !step.events.empty() && step.duration.count() > 0 &&
                                        std::chrono::steady_clock::now() - last_write >= step.duration;
            if (events) {
              const std::string frame = push_frame(*events, true, account.room_id, gzipped);
              co_await ws->async_write(asio::buffer(frame), asio::redirect_error(use_awaitable, error));
              last_write = std::chrono::steady_clock::now();
              std::lock_guard lock(mutex);
              // Only batches from push_on_demand are timed; keep-alives are not, so the times line
              // up with the batches a test queued.
              on_demand_written.push_back(last_write);
            } else if (keep_alive_due) {
              const std::string frame = push_frame(step.events, true, account.room_id, gzipped);
              co_await ws->async_write(asio::buffer(frame), asio::redirect_error(use_awaitable, error));
              last_write = std::chrono::steady_clock::now();
            } else {
              // The queue is polled every 5 ms, which bounds how long a batch queued by a test
              // normally waits, and lets the loop notice that the socket has gone.
              timer.expires_after(std::chrono::milliseconds(5));
              co_await timer.async_wait(asio::redirect_error(use_awaitable, error));
            }
          }
          co_return;
        }
      }
      if (error) co_return;
    }
    std::lock_guard lock(mutex);
    // Reached when the script ran through to its last step without a failed write.
    ++scripts_finished;
  }

  asio::awaitable<void> serve_socket(beast::tcp_stream stream, http::request<http::string_body> request,
                                     FakeRequest described) {
    const FakeTikTokOptions opts = current_options();
    const auto room = described.query.find("room_id");
    const auto account = room == described.query.end() ? std::nullopt : account_by_room(room->second);
    const auto cookie = described.headers.find("cookie");
    // The socket is accepted for a known room and with the cookie handed out by sign_fetch, so a
    // client that drops that cookie is refused here. When the sign server is set to leave it out,
    // the client must have got it some other way.
    const bool cookie_ok = account && cookie != described.headers.end() &&
                           cookie->second.find(cookie_for(account->room_id)) != std::string::npos;
    boost::system::error_code error;
    if (opts.refuse_handshake || !cookie_ok) {
      // TikTok's refusals: a plain 200 instead of the upgrade, with the reason in headers.
      http::response<http::string_body> refusal{http::status::ok, 11};
      refusal.set("handshake-status", opts.refuse_handshake ? opts.refuse_handshake->first : "417");
      refusal.set("handshake-msg",
                  opts.refuse_handshake ? opts.refuse_handshake->second : "illegal secret key");
      refusal.set(http::field::connection, "close");
      refusal.prepare_payload();
      co_await http::async_write(stream, refusal, asio::redirect_error(use_awaitable, error));
      co_return;
    }
    // Shared, because the script coroutine and this one both use the stream and either may finish
    // first.
    auto ws = std::make_shared<websocket::stream<beast::tcp_stream>>(std::move(stream));
    ws->binary(true);
    // The upgrade request has already been read by serve, so it is handed over here; reading it
    // from the stream again would wait for bytes that never come.
    co_await ws->async_accept(request, asio::redirect_error(use_awaitable, error));
    if (error) co_return;
    {
      std::lock_guard lock(mutex);
      ++sockets_opened;
    }
    const auto compress = described.query.find("compress");
    // Frames are compressed when the account allows it and the client asked for it in the query,
    // so either side can keep them plain.
    const bool gzipped = account->gzip && compress != described.query.end() && compress->second == "gzip";
    // Two flags shared with the script: entered lets it start, gone makes it stop. Plain bools
    // will do because both coroutines run on the one server thread.
    auto entered = std::make_shared<bool>(false);
    auto gone = std::make_shared<bool>(false);
    asio::co_spawn(co_await asio::this_coro::executor, play_script(ws, *account, gzipped, entered, gone),
                   asio::detached);

    beast::flat_buffer buffer;
    while (true) {
      // async_read appends to the buffer, so without clearing it each frame would be recorded with
      // all earlier ones in front.
      buffer.clear();
      co_await ws->async_read(buffer, asio::redirect_error(use_awaitable, error));
      if (error) break;
      const auto data = buffer.cdata();
      record_client_frame(std::string_view(static_cast<const char*>(data.data()), data.size()));
      std::lock_guard lock(mutex);
      if (!frames.entered_rooms.empty()) *entered = true;
    }
    *gone = true;
    std::lock_guard lock(mutex);
    ++sockets_ended;
    // Beast reports closed when a WebSocket close took place. A connection that merely broke gives
    // another error and counts in sockets_ended alone.
    if (error == websocket::error::closed) ++sockets_closed_by_client;
  }

  // Handles one connection for as long as it is kept alive. The buffer lives outside the loop
  // because a read may bring in the start of the next request; the request itself must be new each
  // time.
  asio::awaitable<void> serve(tcp::socket socket) {
    beast::tcp_stream stream(std::move(socket));
    beast::flat_buffer buffer;
    boost::system::error_code error;
    while (true) {
      http::request<http::string_body> request;
      co_await http::async_read(stream, buffer, request, asio::redirect_error(use_awaitable, error));
      if (error) co_return;
      FakeRequest described = describe(request);
      {
        // Recorded before any answer or delay, so a test that has its answer finds the request in
        // the list, and one with a slow page can see it while the answer is pending.
        std::lock_guard lock(mutex);
        requests.push_back(described);
      }
      if (websocket::is_upgrade(request)) {
        // The stream is moved away, so this coroutine must end here and not go round the loop
        // again.
        co_await serve_socket(std::move(stream), std::move(request), std::move(described));
        co_return;
      }
      const FakeTikTokOptions opts = current_options();
      // The delay applies to live pages alone. It holds up this connection and no other, since
      // each runs in its own coroutine.
      if (described.path.rfind("/@", 0) == 0 && opts.page_delay.count() > 0) {
        asio::steady_timer delay(co_await asio::this_coro::executor, opts.page_delay);
        co_await delay.async_wait(asio::redirect_error(use_awaitable, error));
      }
      auto response = route(described);
      response.keep_alive(request.keep_alive());
      // Sets the content length from the body, so it has to come after route has finished with the
      // response; without it a client on a kept connection could not tell where the answer ends.
      response.prepare_payload();
      co_await http::async_write(stream, response, asio::redirect_error(use_awaitable, error));
      if (error || !request.keep_alive()) co_return;
    }
  }

  asio::awaitable<void> accept_loop() {
    while (true) {
      boost::system::error_code error;
      tcp::socket socket = co_await acceptor.async_accept(asio::redirect_error(use_awaitable, error));
      if (error) co_return;
      asio::co_spawn(io, serve(std::move(socket)), asio::detached);
    }
  }
};

// Port 0 lets the system choose a free one, so the real number is read back after binding. Address
// reuse allows a fixed port to be bound again soon after an earlier server on it. The accept loop
// is spawned before the thread starts, because run() returns at once when there is no work.
FakeTikTok::FakeTikTok(unsigned short port) : _impl(std::make_shared<Impl>()) {
  const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
  _impl->acceptor.open(endpoint.protocol());
  _impl->acceptor.set_option(tcp::acceptor::reuse_address(true));
  _impl->acceptor.bind(endpoint);
  _impl->acceptor.listen();
  _port = _impl->acceptor.local_endpoint().port();
  _impl->port = _port;
  asio::co_spawn(_impl->io, _impl->accept_loop(), asio::detached);
  _impl->thread = std::thread([impl = _impl] { impl->io.run(); });
}

// Stopping abandons whatever the coroutines were waiting for, with no close sent to clients. The
// join must follow, as destroying a running std::thread ends the program.
FakeTikTok::~FakeTikTok() {
  _impl->io.stop();
  _impl->thread.join();
}

void FakeTikTok::add_account(FakeAccount account) {
  std::lock_guard lock(_impl->mutex);
  _impl->accounts.push_back(std::move(account));
}

// Batches wait in order until a socket reaches an on-demand step, so they may be queued before the
// client connects.
void FakeTikTok::push_on_demand(std::vector<FakeEvent> events) {
  std::lock_guard lock(_impl->mutex);
  _impl->on_demand.push_back(std::move(events));
}

std::vector<std::chrono::steady_clock::time_point> FakeTikTok::on_demand_written() const {
  std::lock_guard lock(_impl->mutex);
  return _impl->on_demand_written;
}

// Replaces the whole set, so an option left out goes back to its default.
void FakeTikTok::set_options(FakeTikTokOptions options) {
  std::lock_guard lock(_impl->mutex);
  _impl->options = std::move(options);
}

std::string FakeTikTok::base_url() const { return "http://127.0.0.1:" + std::to_string(_port); }

std::vector<FakeRequest> FakeTikTok::requests() const {
  std::lock_guard lock(_impl->mutex);
  return _impl->requests;
}

// The path is compared exactly, except that "/@" stands for all live pages, whatever the user
// name.
std::vector<FakeRequest> FakeTikTok::requests_to(const std::string& path) const {
  std::vector<FakeRequest> out;
  for (auto& request : requests()) {
    if (request.path == path || (path == "/@" && request.path.rfind("/@", 0) == 0)) out.push_back(request);
  }
  return out;
}

// Looks for both routes whichever is configured, so a client that tried the wrong one and got 404
// is seen as well.
std::vector<FakeRequest> FakeTikTok::sign_requests() const {
  std::vector<FakeRequest> out;
  for (auto& request : requests()) {
    const bool current = request.path.rfind("/webcast/rooms/", 0) == 0;
    if (current || request.path == "/webcast/fetch") out.push_back(request);
  }
  return out;
}

FakeClientFrames FakeTikTok::client_frames() const {
  std::lock_guard lock(_impl->mutex);
  return _impl->frames;
}

// Counts completed upgrades; a refused handshake is found in requests() but not here.
int FakeTikTok::sockets_opened() const {
  std::lock_guard lock(_impl->mutex);
  return _impl->sockets_opened;
}

int FakeTikTok::sockets_closed_by_client() const {
  std::lock_guard lock(_impl->mutex);
  return _impl->sockets_closed_by_client;
}

int FakeTikTok::sockets_ended() const {
  std::lock_guard lock(_impl->mutex);
  return _impl->sockets_ended;
}

int FakeTikTok::scripts_finished() const {
  std::lock_guard lock(_impl->mutex);
  return _impl->scripts_finished;
}

// The condition runs without the lock, so it may call the accessors above, which take it. It is
// checked at least once, even with a zero timeout, and again every 2 ms until the deadline.
bool FakeTikTok::wait_for(const std::function<bool()>& condition, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace vocarel
