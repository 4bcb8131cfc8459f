/*
 * Plays both halves of a chat service on one loopback port: plain HTTP requests get channel
 * lookups, and WebSocket upgrades get a small Pusher server. A single io thread runs the accept
 * loop, one coroutine per connection that reads, and one per WebSocket session that writes from
 * its queue. The test thread never touches sessions directly: it posts work to the io thread.
 * Settings, counters and recorded frames are shared under one mutex, and a condition variable lets
 * the test wait for them to change.
 */
#include "tests/kick/fake_kick.h"

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <condition_variable>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

namespace vocarel::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using nlohmann::json;

namespace {

// Only fills the path that pusher_url() hands out; serve() accepts an upgrade on whatever path it
// comes.
constexpr const char* APP_KEY = "324689f446233cba66db";

// Pusher writes every event's data as a string holding JSON.
std::string pusher_frame(const std::string& event, const std::string& channel, const json& data) {
  // The inner dump() makes data a JSON string, so the outer dump() escapes it: an empty object
  // goes out as "data":"{}", not as a nested object.
  json frame{{"event", event}, {"data", data.dump()}};
  if (!channel.empty()) frame["channel"] = channel;
  return frame.dump();
}

// One WebSocket client, held by shared_ptr from the session list and from both its coroutines, so
// it outlives whichever ends first. Its fields carry no lock because only the io thread uses them.
struct Session {
  Session(tcp::socket socket, asio::io_context& io) : ws(std::move(socket)), wake(io) {}
  websocket::stream<tcp::socket> ws;
  asio::steady_timer wake;
  std::deque<std::string> outgoing;
  std::vector<std::string> channels;
  bool closed = false;

  void queue(std::string message) {
    outgoing.push_back(std::move(message));
    // Cancelling the timer is the wake-up call for write_loop(). If the loop is in the middle of a
    // write nothing is waiting, and it finds the message when it next looks at the queue.
    wake.cancel();
  }
};

}  // namespace

struct FakeKick::Impl {
  asio::io_context io;
  // Port 0 lets the system pick a free port, so several servers can run side by side; port() reads
  // back the one chosen.
  tcp::acceptor acceptor{io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
  std::thread thread;
  std::list<std::shared_ptr<Session>> sessions;  // the io thread's only

  mutable std::mutex mutex;  // guards what the test thread reads and sets
  mutable std::condition_variable changed;
  std::vector<std::string> received;
  std::vector<std::string> lookup_targets;
  std::map<std::string, long long> channels;
  int connections = 0;
  int subscriptions = 0;
  bool bot_check = false;
  bool silent = false;
  int activity_timeout = 120;

  // Runs the reader under the mutex and returns its result by value, so callers get a copy that
  // stays valid after unlocking. The mutex is not recursive: do not call this while holding it.
  template <typename Read>
  auto locked(Read read) const {
    std::lock_guard lock(mutex);
    return read();
  }

  http::response<http::string_body> lookup_answer(const std::string& target) {
    // Keeps what lies between the prefix and the query: "/api/v2/channels/ana?x=1" gives "ana".
    // The caller has already checked the prefix.
    std::string slug = target.substr(std::string("/api/v2/channels/").size());
    slug = slug.substr(0, slug.find('?'));
    http::response<http::string_body> answer;
    answer.version(11);
    std::lock_guard lock(mutex);
    // Recorded before the answer is chosen, so refused and unknown lookups count as well.
    lookup_targets.push_back(target);
    changed.notify_all();
    // The bot check wins over known channels: a 403 with an HTML challenge page in place of JSON.
    if (bot_check) {
      answer.result(http::status::forbidden);
      answer.set("cf-mitigated", "challenge");
      answer.set(http::field::server, "cloudflare");
      answer.set(http::field::content_type, "text/html; charset=UTF-8");
      answer.body() =
          "<!DOCTYPE html><html><head><title>Just a moment...</title></head><body>"
          "<script src=\"/cdn-cgi/challenge-platform/h/g/orchestrate/chl_page/v1\"></script></body></html>";
    } else if (const auto found = channels.find(slug); found != channels.end()) {
      // The channel id is the chatroom id plus 1000, so the two always differ and a client that
      // takes the wrong one subscribes to the wrong room. Chatroom 5 belongs to channel 1005.
      answer.result(http::status::ok);
      answer.set(http::field::content_type, "application/json");
      answer.body() = json{{"id", 1000 + found->second},
                           {"slug", slug},
                           {"user", {{"username", slug}}},
                           {"chatroom", {{"id", found->second}, {"channel_id", 1000 + found->second}}}}
                          .dump();
    } else {
      answer.result(http::status::not_found);
      answer.set(http::field::content_type, "application/json");
      answer.body() = R"({"message":"Not found"})";
    }
    // Sets Content-Length from the body, so it has to come after the body is filled in.
    answer.prepare_payload();
    return answer;
  }

  // Handles one client frame on the io thread. In silent mode a subscribe is neither confirmed nor
  // remembered, so that session gets no room events either.
  void answer_frame(Session& session, const std::string& text) {
    if (locked([&] { return silent; })) return;
    // Parsing without exceptions yields a discarded value for broken JSON, which is not an object
    // and is dropped by the next line.
    const json frame = json::parse(text, nullptr, false);
    if (!frame.is_object()) return;
    const std::string event = frame.value("event", "");
    if (event == "pusher:subscribe") {
      const json data = frame.value("data", json::object());
      const std::string channel = data.is_object() ? data.value("channel", "") : "";
      session.channels.push_back(channel);
      session.queue(pusher_frame("pusher_internal:subscription_succeeded", channel, json::object()));
      // Counted only after the channel is stored and the confirmation queued. A test that waits
      // for the count and then sends a chat therefore finds the session subscribed, with the
      // confirmation ahead of the chat.
      std::lock_guard lock(mutex);
      ++subscriptions;
      changed.notify_all();
    } else if (event == "pusher:ping") {
      session.queue(json{{"event", "pusher:pong"}, {"data", "{}"}}.dump());
    }
  }

  // The only place that writes data messages to a session. Beast allows one outstanding write per
  // stream, so messages go through the queue and leave one at a time, in order.
  asio::awaitable<void> write_loop(std::shared_ptr<Session> session) {
    while (!session->closed) {
      if (session->outgoing.empty()) {
        // The timer never expires by itself; it sleeps until queue() or the end of serve() cancels
        // it. The cancellation arrives as an error that is ignored, and the loop then checks
        // closed and the queue again.
        session->wake.expires_at(asio::steady_timer::time_point::max());
        beast::error_code ignored;
        co_await session->wake.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
        continue;
      }
      // Moved into a local because the buffer must stay alive and in place until the write
      // completes, while queue() may change the deque meanwhile.
      std::string message = std::move(session->outgoing.front());
      session->outgoing.pop_front();
      beast::error_code error;
      co_await session->ws.async_write(asio::buffer(message),
                                       asio::redirect_error(asio::use_awaitable, error));
      if (error) break;
    }
  }

  // Reads one HTTP request, then either answers it and closes, or turns the socket into a
  // WebSocket session and reads frames until an error or a close.
  asio::awaitable<void> serve(tcp::socket socket) {
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    beast::error_code error;
    co_await http::async_read(socket, buffer, request, asio::redirect_error(asio::use_awaitable, error));
    if (error) co_return;
    const std::string target(request.target());
    if (!websocket::is_upgrade(request)) {
      http::response<http::string_body> answer;
      if (target.starts_with("/api/v2/channels/")) {
        answer = lookup_answer(target);
      } else {
        answer.version(11);
        answer.result(http::status::not_found);
        answer.prepare_payload();
      }
      answer.keep_alive(false);
      co_await http::async_write(socket, answer, asio::redirect_error(asio::use_awaitable, error));
      socket.shutdown(tcp::socket::shutdown_both, error);
      co_return;
    }
    auto session = std::make_shared<Session>(std::move(socket), io);
    // The upgrade request was already read from the socket, so it is passed in rather than read
    // again.
    co_await session->ws.async_accept(request, asio::redirect_error(asio::use_awaitable, error));
    if (error) co_return;
    session->ws.text(true);
    bool quiet = false;
    int timeout = 120;
    {
      // The settings are copied under the lock in a scope of their own, so the mutex is not held
      // across a co_await. Later changes to the timeout do not reach this connection.
      std::lock_guard lock(mutex);
      ++connections;
      quiet = silent;
      timeout = activity_timeout;
      changed.notify_all();
    }
    sessions.push_back(session);
    asio::co_spawn(io, write_loop(session), asio::detached);
    // A silent server completes the handshake but never sends the greeting, which lets a test see
    // how a client copes with a connection that stays mute.
    if (!quiet)
      session->queue(pusher_frame("pusher:connection_established", "",
                                  {{"socket_id", "123456.7890"}, {"activity_timeout", timeout}}));
    beast::flat_buffer frames;
    while (true) {
      // async_read appends to the buffer, so without this each text would also contain the earlier
      // frames.
      frames.clear();
      co_await session->ws.async_read(frames, asio::redirect_error(asio::use_awaitable, error));
      if (error) break;
      const std::string text = beast::buffers_to_string(frames.data());
      {
        // Frames are recorded before they are answered, in silent mode too, so wait_received()
        // sees them even when no reply follows.
        std::lock_guard lock(mutex);
        received.push_back(text);
        changed.notify_all();
      }
      answer_frame(*session, text);
    }
    // The flag is set before the timer is cancelled, so the woken write loop sees it and ends.
    // That loop's own pointer keeps the session alive until then.
    session->closed = true;
    session->wake.cancel();
    sessions.remove(session);
  }

  asio::awaitable<void> accept_loop() {
    while (true) {
      beast::error_code error;
      tcp::socket socket = co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, error));
      if (error) co_return;
      asio::co_spawn(io, serve(std::move(socket)), asio::detached);
    }
  }

  // Queues a frame for the sessions subscribed to the room; chatroom 5 is matched as
  // "chatrooms.5.v2". With no subscriber the frame is dropped, not kept for later. The work is
  // posted because sessions and their queues belong to the io thread.
  void to_room(long long chatroom_id, std::string frame_text) {
    const std::string channel = "chatrooms." + std::to_string(chatroom_id) + ".v2";
    asio::post(io, [this, channel, frame_text = std::move(frame_text)] {
      for (const auto& session : sessions)
        if (std::find(session->channels.begin(), session->channels.end(), channel) != session->channels.end())
          session->queue(frame_text);
    });
  }
};

FakeKick::FakeKick() : _impl(std::make_shared<Impl>()) {
  // The accept loop is spawned before the thread starts, because run() returns at once when it has
  // no work.
  asio::co_spawn(_impl->io, _impl->accept_loop(), asio::detached);
  _impl->thread = std::thread([impl = _impl] { impl->io.run(); });
}

FakeKick::~FakeKick() {
  // stop() makes run() return without waiting for open connections, so the join cannot hang on a
  // client that stays connected.
  _impl->io.stop();
  _impl->thread.join();
}

unsigned short FakeKick::port() const { return _impl->acceptor.local_endpoint().port(); }
std::string FakeKick::api_url() const { return "http://127.0.0.1:" + std::to_string(port()); }
std::string FakeKick::pusher_url() const {
  return "ws://127.0.0.1:" + std::to_string(port()) + "/app/" + APP_KEY +
         "?protocol=7&client=js&version=8.4.0&flash=false";
}

void FakeKick::add_channel(const std::string& slug, long long chatroom_id) {
  std::lock_guard lock(_impl->mutex);
  _impl->channels[slug] = chatroom_id;
}
void FakeKick::set_bot_check(bool on) {
  std::lock_guard lock(_impl->mutex);
  _impl->bot_check = on;
}
// Takes effect at once for replies to frames, but a connection already greeted stays greeted.
// Channel lookups are still answered.
void FakeKick::set_silent(bool silent) {
  std::lock_guard lock(_impl->mutex);
  _impl->silent = silent;
}
void FakeKick::set_activity_timeout(int seconds) {
  std::lock_guard lock(_impl->mutex);
  _impl->activity_timeout = seconds;
}

// The username also serves as the sender's slug, and the sender's id and time are fixed, so only
// the arguments tell messages apart.
void FakeKick::send_chat(long long chatroom_id, const std::string& id, const std::string& username,
                         const std::string& content) {
  const json data{{"id", id},
                  {"chatroom_id", chatroom_id},
                  {"content", content},
                  {"type", "message"},
                  {"created_at", "2026-01-03T04:00:00+00:00"},
                  {"sender",
                   {{"id", 42},
                    {"username", username},
                    {"slug", username},
                    {"identity", {{"color", "#75FD46"}, {"badges", json::array()}}}}}};
  send_event(chatroom_id, R"(App\Events\ChatMessageEvent)", data.dump());
}

// The data is passed as text and placed in the frame as a string without being parsed, so a test
// can also send data that is not valid JSON.
void FakeKick::send_event(long long chatroom_id, const std::string& event, const std::string& data_json) {
  const std::string channel = "chatrooms." + std::to_string(chatroom_id) + ".v2";
  _impl->to_room(chatroom_id, json{{"event", event}, {"data", data_json}, {"channel", channel}}.dump());
}

// Sends the frame exactly as given, whatever room it names, to each session with at least one
// subscription.
void FakeKick::send_raw(const std::string& frame) {
  asio::post(_impl->io, [impl = _impl, frame] {
    for (const auto& session : impl->sessions)
      if (!session->channels.empty()) session->queue(frame);
  });
}

// Closes the TCP socket without a WebSocket close frame, as a lost connection would. The pending
// read then fails and serve() removes the session later, not during this loop.
void FakeKick::drop_all() {
  asio::post(_impl->io, [impl = _impl] {
    for (const auto& session : impl->sessions) {
      beast::error_code ignored;
      beast::get_lowest_layer(session->ws).close(ignored);
    }
  });
}

// Unlike drop_all(), this starts the WebSocket closing handshake, so the client can read the code
// and the reason.
void FakeKick::close_all(unsigned short code, const std::string& reason) {
  asio::post(_impl->io, [impl = _impl, code, reason] {
    for (const auto& session : impl->sessions)
      session->ws.async_close(websocket::close_reason(static_cast<websocket::close_code>(code), reason),
                              [](beast::error_code) {});
  });
}

std::vector<std::string> FakeKick::received() const {
  return _impl->locked([&] { return _impl->received; });
}
int FakeKick::connections() const {
  return _impl->locked([&] { return _impl->connections; });
}
int FakeKick::subscriptions() const {
  return _impl->locked([&] { return _impl->subscriptions; });
}
int FakeKick::lookups() const {
  return _impl->locked([&] { return static_cast<int>(_impl->lookup_targets.size()); });
}
std::vector<std::string> FakeKick::lookup_targets() const {
  return _impl->locked([&] { return _impl->lookup_targets; });
}

// The count is the total since the server started, not the number since this call: after a
// reconnect with one room, wait for 2. Returns false when the time runs out first.
bool FakeKick::wait_subscriptions(int count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(_impl->mutex);
  return _impl->changed.wait_for(lock, timeout, [&] { return _impl->subscriptions >= count; });
}

// Looks for the needle anywhere in the raw text of a frame, including frames that came before the
// call, so an old match returns true at once.
bool FakeKick::wait_received(const std::string& needle, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(_impl->mutex);
  return _impl->changed.wait_for(lock, timeout, [&] {
    return std::any_of(_impl->received.begin(), _impl->received.end(),
                       [&](const std::string& frame) { return frame.find(needle) != std::string::npos; });
  });
}

}  // namespace vocarel::testing
