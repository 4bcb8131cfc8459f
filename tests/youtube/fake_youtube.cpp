/*
 * Runs a small HTTP server on one background thread, while the test's threads script it through
 * the public methods. Each accepted connection becomes a Session that reads a request, asks
 * Impl::answer for a Reply, sends it and reads again for as long as the connection is kept alive.
 * Pages, queued replies, pending chat actions and the request log live in Impl behind one mutex,
 * which is released before a reply is delayed or sent. Chat answers form a chain: each generated
 * one issues a token that a later request may present.
 */
#include "tests/youtube/fake_youtube.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

namespace vocarel::testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using nlohmann::json;

// Changes ASCII letters only and ignores the locale; other bytes pass through unchanged.
std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The token a get_live_chat answer hands on, or empty.
std::string answer_continuation(const std::string& body) {
  // Parsing without exceptions: a body that is not JSON, such as an HTML fault page, gives a
  // discarded value, which is no object and so ends in an empty token.
  const json answer = json::parse(body, nullptr, false);
  const json* continuations = nullptr;
  if (answer.is_object()) {
    auto contents = answer.find("continuationContents");
    if (contents != answer.end() && contents->is_object() && contents->contains("liveChatContinuation"))
      continuations = &(*contents)["liveChatContinuation"]["continuations"];
  }
  if (!continuations || !continuations->is_array() || continuations->empty()) return {};
  // The kind of continuation is not looked at, so invalidation, timed and reload data all serve;
  // the first one with a string token wins.
  for (const auto& [kind, data] : continuations->front().items())
    if (data.is_object() && data.contains("continuation") && data["continuation"].is_string())
      return data["continuation"].get<std::string>();
  return {};
}

// The first "continuation":"..." of a watch page: the chat's token.
std::string first_continuation(const std::string& text) {
  // Matches compact JSON only: a space after the colon would hide the token.
  static const std::string KEY = "\"continuation\":\"";
  const size_t at = text.find(KEY);
  if (at == std::string::npos) return {};
  const size_t start = at + KEY.size();
  const size_t end = text.find('"', start);
  return end == std::string::npos ? std::string() : text.substr(start, end - start);
}

// Looks for the link after rel="canonical", so that attribute must stand before href. The 8 skips
// "watch?v=" and the 11 is the length of a video id: "watch?v=qT5OTDvJK1Q" gives "qT5OTDvJK1Q".
// Without such a link the result is empty.
std::string canonical_video_id(const std::string& page) {
  const size_t link = page.find("rel=\"canonical\"");
  const size_t at = link == std::string::npos ? link : page.find("watch?v=", link);
  return at == std::string::npos ? std::string() : page.substr(at + 8, 11);
}

// The serial keeps item ids distinct ("fake-item-1", "fake-item-2"), while the timestamp is the
// same for every comment. json::array is spelled out because a bare brace list of key and value
// pairs would become an object.
json text_action(const std::string& author, const std::string& text, int serial) {
  return {{"addChatItemAction",
           {{"item",
             {{"liveChatTextMessageRenderer",
               {{"message", {{"runs", json::array({{{"text", text}}})}}},
                {"authorName", {{"simpleText", author}}},
                {"id", "fake-item-" + std::to_string(serial)},
                {"timestampUsec", "1776006931294583"}}}}},
            {"clientId", ""}}}};
}

}  // namespace

FakeYouTube::Reply FakeYouTube::Reply::html(std::string body) {
  Reply reply;
  reply.body = std::move(body);
  return reply;
}

FakeYouTube::Reply FakeYouTube::Reply::json(std::string body) {
  Reply reply;
  reply.content_type = "application/json; charset=UTF-8";
  reply.body = std::move(body);
  return reply;
}

FakeYouTube::Reply FakeYouTube::Reply::with_status(int status, std::string body) {
  Reply reply = json(std::move(body));
  reply.status = status;
  return reply;
}

// The body stays empty; a client finds the target in the Location header alone.
FakeYouTube::Reply FakeYouTube::Reply::redirect(const std::string& location) {
  Reply reply;
  reply.status = 302;
  reply.headers.emplace_back("Location", location);
  return reply;
}

struct FakeYouTube::Impl {
  // Declared ahead of the acceptor, which is built on it and must be destroyed before it.
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::thread thread;

  // Guards the fields below, which the server thread uses in answer() and other threads use
  // through the public methods.
  mutable std::mutex mutex;
  std::map<std::string, Reply> pages;
  std::vector<Request> requests;
  std::deque<Reply> queued_chat;
  std::vector<json> pending_actions;
  // Every token the site has handed out (pages and answers): a chat may go on from any of
  // them, as YouTube's does, so a reopened chat starting from the page's token is accepted.
  std::set<std::string> issued_continuations;
  bool chat_ended = false;
  long chat_timeout_ms = 10000;
  int serial = 0;
  int continuation_serial = 0;
  size_t rejected = 0;

  class Session;
  void accept_next();

  // Logs the request before choosing a reply, so 404s and rejected chats are counted too. The chat
  // path is compared without its query, but pages are looked up by the whole target, since
  // "/watch?v=A" and "/watch?v=B" differ only there. The page is returned as a copy, so set_page
  // may replace it while it is being sent.
  Reply answer(const Request& request) {
    std::lock_guard lock(mutex);
    requests.push_back(request);
    const std::string path = request.target.substr(0, request.target.find('?'));
    if (path == CHAT_PATH && request.method == "POST") return chat_answer(request);
    auto page = pages.find(request.target);
    if (page != pages.end()) return page->second;
    return Reply::with_status(404, R"({"error":{"code":404,"message":"Not Found"}})");
  }

  // Called with the mutex held and must not lock it again. The order decides: a queued reply goes
  // first, then the token is checked, then the end of the chat, and only then is an answer
  // generated.
  Reply chat_answer(const Request& request) {
    // Queued replies skip the token check and go out even after end_chat.
    if (!queued_chat.empty()) {
      Reply reply = std::move(queued_chat.front());
      queued_chat.pop_front();
      if (auto token = answer_continuation(reply.body); !token.empty()) issued_continuations.insert(token);
      return reply;
    }
    const json body = json::parse(request.body, nullptr, false);
    const std::string token =
        body.is_object() && body.contains("continuation") && body["continuation"].is_string()
            ? body["continuation"].get<std::string>()
            : std::string();
    // Until a first token is issued any request passes, which lets a test use set_page alone, as
    // that records no token. A rejected request leaves the pending actions for the next good one.
    if (!issued_continuations.empty() && issued_continuations.count(token) == 0) {
      ++rejected;
      return Reply::with_status(
          400,
          R"({"error":{"code":400,"message":"Request contains an invalid argument.","status":"INVALID_ARGUMENT"}})");
    }
    // No continuationContents means no token to go on with. Actions still pending are not sent.
    if (chat_ended) return Reply::json(R"({"responseContext":{}})");
    const std::string next_continuation = "fake-continuation-" + std::to_string(++continuation_serial);
    issued_continuations.insert(next_continuation);
    json answer = {
        {"responseContext", json::object()},
        {"continuationContents",
         {{"liveChatContinuation",
           {{"continuations",
             json::array({{{"invalidationContinuationData",
                            {{"timeoutMs", chat_timeout_ms}, {"continuation", next_continuation}}}}})}}}}}};
    // The "actions" key appears only when there is something to send. The explicit clear matters
    // because a moved-from vector has no guaranteed content, and a leftover would go out twice.
    if (!pending_actions.empty()) {
      answer["continuationContents"]["liveChatContinuation"]["actions"] = std::move(pending_actions);
      pending_actions.clear();
    }
    // Text given as invalid UTF-8 goes out with U+FFFD; raw bytes need queue_chat_reply.
    return Reply::json(answer.dump(-1, ' ', false, json::error_handler_t::replace));
  }
};

// One client connection. Every pending operation holds a shared_ptr to the session, so it lives
// until a handler starts no further operation. Its fields need no lock, as only the server thread
// touches them once reading has begun.
class FakeYouTube::Impl::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, Impl& site)
      : _socket(std::move(socket)), _timer(_socket.get_executor()), _site(site) {}

  // The request is reset for each round, but _buffer is kept: it may already hold the start of the
  // next request. On an error, such as the client hanging up, nothing new is started and the
  // session ends.
  void read() {
    _request = {};
    http::async_read(_socket, _buffer, _request,
                     [self = shared_from_this()](beast::error_code error, size_t) {
                       if (!error) self->answer();
                     });
  }

 private:
  void answer() {
    FakeYouTube::Request request;
    request.method = std::string(_request.method_string());
    request.target = std::string(_request.target());
    // HTTP header names ignore case, so lower case lets tests look them up one way. A repeated
    // header keeps its last value.
    for (const auto& field : _request)
      request.headers[lower(std::string(field.name_string()))] = std::string(field.value());
    request.body = _request.body();
    FakeYouTube::Reply reply = _site.answer(request);
    // A timer rather than a sleep: the single server thread must go on serving other connections
    // during a stall. The reply is already chosen here, so later scripting does not change it, and
    // it is captured by value because the local is gone when the timer fires.
    if (reply.delay.count() > 0) {
      _timer.expires_after(reply.delay);
      _timer.async_wait([self = shared_from_this(), reply](beast::error_code error) {
        if (!error) self->send(reply);
      });
    } else {
      send(reply);
    }
  }

  void send(const FakeYouTube::Reply& reply) {
    // Written by hand because prepare_payload would announce the true length. A body of 1000 bytes
    // is announced as 1000, 500 are sent, then the connection closes. The reply's extra headers
    // are left out.
    if (reply.cut_short) {
      _raw = "HTTP/1.1 " + std::to_string(reply.status) + " OK\r\nContent-Type: " + reply.content_type +
             "\r\nContent-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n" +
             reply.body.substr(0, reply.body.size() / 2);
      asio::async_write(_socket, asio::buffer(_raw),
                        [self = shared_from_this()](beast::error_code, size_t) { self->close(); });
      return;
    }
    // The same object serves every reply on a kept-alive connection; without the reset, a Location
    // header would leak into the next one.
    _response = {};
    _response.version(_request.version());
    _response.result(static_cast<unsigned>(reply.status));
    _response.set(http::field::server, "fake-youtube");
    _response.set(http::field::content_type, reply.content_type);
    // Set after the defaults, so a reply can override them; a name given twice keeps its last
    // value.
    for (const auto& [name, value] : reply.headers) _response.set(name, value);
    _response.body() = reply.body;
    _response.keep_alive(_request.keep_alive());
    // Derives Content-Length from the body, so it has to follow the body's assignment.
    _response.prepare_payload();
    http::async_write(_socket, _response, [self = shared_from_this()](beast::error_code error, size_t) {
      if (error || !self->_response.keep_alive())
        self->close();
      else
        self->read();
    });
  }

  void close() {
    // Errors are ignored, since shutdown fails when the client has already gone.
    beast::error_code ignored;
    _socket.shutdown(tcp::socket::shutdown_both, ignored);
    _socket.close(ignored);
  }

  tcp::socket _socket;
  asio::steady_timer _timer;
  beast::flat_buffer _buffer;
  // The messages and _raw are members because asynchronous reads and writes use them after the
  // starting function has returned.
  http::request<http::string_body> _request;
  http::response<http::string_body> _response;
  std::string _raw;
  Impl& _site;
};

void FakeYouTube::Impl::accept_next() {
  acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
    if (error) return;
    // The temporary pointer may go at once: read() leaves its own reference in the pending
    // handler.
    std::make_shared<Session>(std::move(socket), *this)->read();
    accept_next();
  });
}

FakeYouTube::FakeYouTube(unsigned short port) : _impl(std::make_unique<Impl>()) {
  const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
  _impl->acceptor.open(endpoint.protocol());
  _impl->acceptor.set_option(tcp::acceptor::reuse_address(true));
  _impl->acceptor.bind(endpoint);
  _impl->acceptor.listen();
  // Must come before run(), which returns at once when the context has no work. As the port
  // already listens, clients can connect as soon as the constructor returns.
  _impl->accept_next();
  _impl->thread = std::thread([impl = _impl.get()] { impl->io.run(); });
}

FakeYouTube::~FakeYouTube() {
  // stop() drops delayed replies and open connections instead of waiting for them. The join must
  // follow, since handlers use Impl until the thread ends.
  _impl->io.stop();
  _impl->thread.join();
}

// Asked of the socket, because a requested port 0 has been replaced by the one the system picked.
unsigned short FakeYouTube::port() const { return _impl->acceptor.local_endpoint().port(); }

std::string FakeYouTube::base_url() const { return "http://127.0.0.1:" + std::to_string(port()); }

void FakeYouTube::set_page(const std::string& target, Reply reply) {
  std::lock_guard lock(_impl->mutex);
  _impl->pages[target] = std::move(reply);
}

std::string FakeYouTube::serve_live(const std::string& handle, const std::string& watch_page) {
  const std::string video_id = canonical_video_id(watch_page);
  std::lock_guard lock(_impl->mutex);
  _impl->pages["/" + handle + "/live"] = Reply::html(watch_page);
  _impl->pages["/watch?v=" + video_id] = Reply::html(watch_page);
  // Without this, the page's token would be refused as soon as another token had been issued.
  if (auto token = first_continuation(watch_page); !token.empty()) _impl->issued_continuations.insert(token);
  return video_id;
}

void FakeYouTube::push_comment(const std::string& author, const std::string& text) {
  std::lock_guard lock(_impl->mutex);
  _impl->pending_actions.push_back(text_action(author, text, ++_impl->serial));
}

void FakeYouTube::push_action(nlohmann::json action) {
  std::lock_guard lock(_impl->mutex);
  // Shares the list with push_comment, so both kinds go out in the order pushed.
  _impl->pending_actions.push_back(std::move(action));
}

void FakeYouTube::queue_chat_reply(Reply reply) {
  std::lock_guard lock(_impl->mutex);
  _impl->queued_chat.push_back(std::move(reply));
}

void FakeYouTube::end_chat() {
  std::lock_guard lock(_impl->mutex);
  _impl->chat_ended = true;
}

void FakeYouTube::set_chat_timeout_ms(long timeout_ms) {
  std::lock_guard lock(_impl->mutex);
  _impl->chat_timeout_ms = timeout_ms;
}

std::vector<FakeYouTube::Request> FakeYouTube::requests() const {
  std::lock_guard lock(_impl->mutex);
  // A copy, since the server thread goes on appending to the log.
  return _impl->requests;
}

size_t FakeYouTube::count(const std::string& target_prefix) const {
  std::lock_guard lock(_impl->mutex);
  size_t n = 0;
  for (const auto& request : _impl->requests)
    if (request.target.rfind(target_prefix, 0) == 0) ++n;
  return n;
}

size_t FakeYouTube::rejected_continuations() const {
  std::lock_guard lock(_impl->mutex);
  return _impl->rejected;
}

std::string FakeYouTube::minimal_watch_page(const std::string& video_id, const std::string& continuation,
                                            const std::string& viewer_count_json) {
  // The comma belongs to the optional part: "\"text\":\"7\"" gives {"text":"7","isLive":true}, and
  // an empty argument leaves just {"isLive":true}.
  const std::string view_count = viewer_count_json.empty() ? "" : viewer_count_json + ",";
  return "<!DOCTYPE html><html><head><link rel=\"canonical\" href=\"https://www.youtube.com/watch?v=" +
         video_id +
         "\"></head><body><script>ytcfg.set({\"INNERTUBE_API_KEY\":\"fake-api-key\","
         "\"INNERTUBE_CONTEXT_CLIENT_VERSION\":\"2.20260101.00.00\",\"INNERTUBE_CONTEXT\":{\"client\":"
         "{\"hl\":\"pt\",\"gl\":\"BR\",\"clientName\":\"WEB\",\"clientVersion\":\"2.20260101.00.00\"}}});"
         "</script><script>var ytInitialPlayerResponse = {\"playabilityStatus\":{\"status\":\"OK\"},"
         "\"microformat\":{\"playerMicroformatRenderer\":{\"liveBroadcastDetails\":{\"isLiveNow\":true}}}};"
         "</script><script>var ytInitialData = {\"contents\":{\"twoColumnWatchNextResults\":{"
         "\"results\":{\"results\":{\"contents\":[{\"videoPrimaryInfoRenderer\":{\"viewCount\":{"
         "\"videoViewCountRenderer\":{" +
         view_count +
         "\"isLive\":true}}}}]}},\"conversationBar\":{\"liveChatRenderer\":{\"continuations\":[{"
         "\"reloadContinuationData\":{\"continuation\":\"" +
         continuation + "\"}}],\"isReplay\":false}}}}};</script></body></html>";
}

unsigned short unused_port() {
  asio::io_context io;
  // Port 0 lets the system choose one that is free.
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  return acceptor.local_endpoint().port();  // closed on return: nothing listens there
}

}  // namespace vocarel::testing
