#include "platform/web_overlay/overlay_server.h"

#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <deque>
#include <future>
#include <list>
#include <optional>
#include <thread>
#include <utility>

#include "platform/web_overlay/overlay_page.h"
#include "platform/web_overlay/overlay_request.h"
#include "platform/web_overlay/sse_frames.h"

namespace vocarel {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using asio::use_awaitable;
using boost::system::error_code;

namespace {

constexpr std::size_t HEADER_LIMIT_BYTES = 8192;
// After an answer, what the client still sends (a request body) is read and dropped up to
// this much for up to this long before the connection closes: closing with bytes unread
// would reset it, and the client would lose the answer.
constexpr std::size_t DRAIN_LIMIT_BYTES = std::size_t{64} * 1024;
constexpr std::chrono::milliseconds DRAIN_WAIT{1000};
// Long enough for the server's own thread to take a posted close on an idle loop; the
// window waits no longer than this for a port it may want to bind again at once.
constexpr std::chrono::seconds STOP_WAIT{2};
// How long a stopping server waits for the pages to take their last frame.
constexpr std::chrono::milliseconds CLEAR_WAIT{500};

std::int64_t wall_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Borrows the characters: the result is valid only while the request it came from exists.
std::string_view view(beast::string_view text) { return {text.data(), text.size()}; }

// One open connection: a page fetch, a refusal being written, or an event stream.
struct Connection {
  explicit Connection(tcp::socket socket) : stream(std::move(socket)) {}
  beast::tcp_stream stream;
  std::deque<std::string> queue;  // frames to write; the first one is being written
  bool streaming = false;
  bool closed = false;
  bool close_when_sent = false;  // the server is stopping: the last frame goes out, then the socket

  // May be called repeatedly. Closing the socket makes its pending read and write finish with an
  // error, and that is how the coroutine and the write chain let go of the connection. Errors are
  // ignored because the peer may already be gone.
  void close() {
    if (closed) return;
    closed = true;
    error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream.socket().close(ignored);
  }
};

// Every response ends its connection, so a connection carries one request. The referrer rule
// matters because the page's address contains the token.
template <class Response>
void add_common_headers(Response& response) {
  response.set(http::field::cache_control, "no-store");
  response.set("X-Content-Type-Options", "nosniff");
  response.set("Referrer-Policy", "no-referrer");
  response.keep_alive(false);
}

}  // namespace

// Everything below runs on the server's thread, except construction and the bind in start.
// Handlers capture the state by plain pointer: the thread holds it while the loop runs.
struct OverlayServer::State {
  State(OverlayServerOptions options_, std::string token_)
      : options(std::move(options_)), token(std::move(token_)) {}

  OverlayServerOptions options;
  std::string token;
  int port = 0;
  // Declared before the guard, acceptor and timer, which are built from it and must be destroyed
  // before it.
  asio::io_context io{1};
  asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
  tcp::acceptor acceptor{io};
  asio::steady_timer keep_alive{io};
  // Fulfilled once shut() has run; stop() waits for it.
  std::promise<void> closed;

  // A page that reconnects sends its last event id back; the run part tells whether that
  // id is one of this server's, so it gets only the lines it missed.
  std::string run_id = std::to_string(wall_ms());
  std::uint64_t next_id = 1;
  struct Kept {
    std::uint64_t id;
    std::string frame;
    WebOverlayLine line;  // what a deletion names it by
  };
  std::deque<Kept> history;
  std::string viewer_text;
  std::string viewer_frame;
  std::list<std::weak_ptr<Connection>> connections;
  bool stopping = false;
  // Read by the speech worker to know whether a phrase offered now is heard by any page.
  std::atomic<int> open_streams{0};

  // Called before the thread exists: this only queues work, which starts when the loop runs.
  void launch() {
    asio::co_spawn(io, accept_loop(), asio::detached);
    arm_keep_alive();
  }

  void forget_ended() {
    connections.remove_if([](const std::weak_ptr<Connection>& c) {
      const auto connection = c.lock();
      return !connection || connection->closed;
    });
  }

  std::size_t stream_count() {
    forget_ended();
    return std::count_if(connections.begin(), connections.end(), [](const std::weak_ptr<Connection>& c) {
      const auto connection = c.lock();
      return connection && connection->streaming;
    });
  }

  // Makes room for one more request: the oldest still unanswered goes when all are taken.
  void make_room_for_a_request() {
    forget_ended();
    std::shared_ptr<Connection> oldest;
    std::size_t requests = 0;
    for (const auto& weak : connections) {
      const auto connection = weak.lock();
      if (!connection || connection->streaming) continue;
      if (!oldest) oldest = connection;
      ++requests;
    }
    if (oldest && requests >= options.max_requests) oldest->close();
  }

  asio::awaitable<void> accept_loop() {
    asio::steady_timer pause(io);
    while (!stopping) {
      error_code error;
      tcp::socket socket = co_await acceptor.async_accept(asio::redirect_error(use_awaitable, error));
      if (stopping) co_return;
      if (error) {
        // Out of descriptors and the like: give the open connections time to end.
        pause.expires_after(std::chrono::milliseconds(100));
        co_await pause.async_wait(asio::redirect_error(use_awaitable, error));
        continue;
      }
      const auto peer = socket.remote_endpoint(error);
      if (error || !peer.address().is_loopback()) {
        socket.close(error);
        continue;
      }
      make_room_for_a_request();
      auto connection = std::make_shared<Connection>(std::move(socket));
      connections.push_back(connection);
      asio::co_spawn(io, serve(connection), asio::detached);
    }
  }

  asio::awaitable<void> serve(std::shared_ptr<Connection> connection) {
    error_code error;
    beast::flat_buffer buffer;
    http::request_parser<http::empty_body> parser;
    parser.header_limit(HEADER_LIMIT_BYTES);
    connection->stream.expires_after(std::chrono::milliseconds(options.request_timeout_ms));
    // The head only: a body (which no route takes) is drained after the answer.
    co_await http::async_read_header(connection->stream, buffer, parser,
                                     asio::redirect_error(use_awaitable, error));
    if (error || stopping) {
      connection->close();
      co_return;
    }
    const auto& request = parser.get();
    const OverlayRoute route = route_overlay_request(view(request.method_string()), view(request.target()),
                                                     view(request[http::field::host]), port, token);
    if (route != OverlayRoute::wrong_host) {
      const SpeechRequest speech =
          route_speech_request(view(request.method_string()), view(request.target()), token);
      if (speech.kind != SpeechRequest::Kind::none) {
        co_await answer_speech(connection, request.version(), speech);
        co_await drain(connection, buffer.size());
        connection->close();
        co_return;
      }
    }
    if (route == OverlayRoute::events && stream_count() < options.max_streams) {
      co_await stream_events(connection, view(request["Last-Event-ID"]));
      co_return;
    }
    if (route == OverlayRoute::page) {
      http::response<http::string_body> response{http::status::ok, request.version()};
      response.set(http::field::content_type, "text/html; charset=utf-8");
      // The page needs nothing but its own inline style and script and its event stream.
      response.set("Content-Security-Policy",
                   "default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; "
                   "connect-src 'self'; media-src blob:; base-uri 'none'; form-action 'none'");
      add_common_headers(response);
      response.body() = std::string(overlay_page());
      response.prepare_payload();
      co_await http::async_write(connection->stream, response, asio::redirect_error(use_awaitable, error));
    } else {
      const http::status status = route == OverlayRoute::events         ? http::status::service_unavailable
                                  : route == OverlayRoute::wrong_host   ? http::status::forbidden
                                  : route == OverlayRoute::wrong_method ? http::status::method_not_allowed
                                                                        : http::status::not_found;
      http::response<http::empty_body> response{status, request.version()};
      if (status == http::status::method_not_allowed) response.set(http::field::allow, "GET");
      add_common_headers(response);
      response.prepare_payload();
      co_await http::async_write(connection->stream, response, asio::redirect_error(use_awaitable, error));
    }
    if (!error) co_await drain(connection, buffer.size());
    connection->close();
  }

  // A phrase's audio, once, to the page that asks first; its end, from that page alone.
  // Everything else about a phrase (a used or unknown id, another page) is 404.
  asio::awaitable<void> answer_speech(std::shared_ptr<Connection> connection, unsigned version,
                                      const SpeechRequest& speech) {
    error_code error;
    std::optional<PhraseAudio> audio;
    bool ended = false;
    if (options.speech && speech.kind == SpeechRequest::Kind::audio)
      audio = options.speech->take(speech.id, speech.page);
    if (options.speech && speech.kind == SpeechRequest::Kind::ended)
      ended = options.speech->ended(speech.id, speech.page);
    if (audio) {
      http::response<http::string_body> response{http::status::ok, version};
      response.set(http::field::content_type, audio->mime);
      add_common_headers(response);
      response.body() = std::move(audio->bytes);
      response.prepare_payload();
      co_await http::async_write(connection->stream, response, asio::redirect_error(use_awaitable, error));
      co_return;
    }
    http::response<http::empty_body> response{ended ? http::status::no_content : http::status::not_found,
                                              version};
    add_common_headers(response);
    response.prepare_payload();
    co_await http::async_write(connection->stream, response, asio::redirect_error(use_awaitable, error));
  }

  // Ends our side and reads what the client still sends until it closes its own, so the
  // answer reaches it instead of a reset. already counts what came with the head.
  asio::awaitable<void> drain(std::shared_ptr<Connection> connection, std::size_t already) {
    error_code error;
    connection->stream.socket().shutdown(tcp::socket::shutdown_send, error);
    connection->stream.expires_after(DRAIN_WAIT);
    std::array<char, 4096> dropped{};
    for (std::size_t drained = already; !error && !connection->closed && drained < DRAIN_LIMIT_BYTES;) {
      drained += co_await connection->stream.async_read_some(asio::buffer(dropped),
                                                             asio::redirect_error(use_awaitable, error));
    }
  }

  asio::awaitable<void> stream_events(std::shared_ptr<Connection> connection,
                                      std::string_view last_event_id) {
    error_code error;
    connection->stream.expires_never();
    // No length and no chunks: the stream's body ends when the connection does.
    http::response<http::empty_body> response{http::status::ok, 11};
    response.set(http::field::content_type, "text/event-stream; charset=utf-8");
    add_common_headers(response);
    http::response_serializer<http::empty_body> serializer{response};
    co_await http::async_write_header(connection->stream, serializer,
                                      asio::redirect_error(use_awaitable, error));
    if (error || stopping) {
      connection->close();
      co_return;
    }
    connection->streaming = true;
    ++open_streams;
    send(connection, sse_retry(options.retry_ms));
    if (!viewer_frame.empty()) send(connection, viewer_frame);
    std::uint64_t seen = 0;
    const std::string run_prefix = run_id + "-";
    if (last_event_id.starts_with(run_prefix)) {
      try {
        seen = std::stoull(std::string(last_event_id.substr(run_prefix.size())));
      } catch (const std::exception&) {
        seen = 0;
      }
    }
    for (const Kept& kept : history) {
      if (kept.id > seen) send(connection, kept.frame);
    }
    // The page sends nothing on this connection: a read ends only when it goes away.
    std::array<char, 64> ignored{};
    while (!connection->closed) {
      co_await connection->stream.socket().async_read_some(asio::buffer(ignored),
                                                           asio::redirect_error(use_awaitable, error));
      if (error) break;
    }
    --open_streams;
    connection->close();
  }

  // Takes its own copy of the frame, as each connection writes at its own pace.
  void send(const std::shared_ptr<Connection>& connection, std::string frame) {
    if (connection->closed || !connection->streaming) return;
    // The count includes the frame being written. The queue is not cleared here, because a pending
    // write still reads from its first entry; the write's handler clears it.
    if (connection->queue.size() >= options.max_queued_frames) {
      connection->close();
      return;
    }
    connection->queue.push_back(std::move(frame));
    // A size of 1 means no write was under way. Otherwise the running write's handler goes on to
    // this frame, so one stream never has two writes at once.
    if (connection->queue.size() == 1) write_next(connection);
  }

  void write_next(const std::shared_ptr<Connection>& connection) {
    const std::string& frame = connection->queue.front();
    asio::async_write(connection->stream.socket(), asio::buffer(frame),
                      [this, connection](const error_code& error, std::size_t) {
                        if (error || connection->closed) {
                          connection->queue.clear();
                          connection->close();
                          return;
                        }
                        connection->queue.pop_front();
                        if (!connection->queue.empty()) {
                          write_next(connection);
                        } else if (connection->close_when_sent) {
                          connection->close();
                        }
                      });
  }

  // A send may close a connection but does not change the list, so the loop can continue.
  void broadcast(const std::string& frame) {
    for (const auto& weak : connections) {
      if (auto connection = weak.lock(); connection && connection->streaming) send(connection, frame);
    }
  }

  void arm_keep_alive() {
    keep_alive.expires_after(std::chrono::milliseconds(options.keep_alive_ms));
    keep_alive.async_wait([this](const error_code& error) {
      // Cancelling gives an error; the flag covers a timer that had already expired, with its
      // handler queued, when shut() ran.
      if (error || stopping) return;
      broadcast(std::string(SSE_KEEP_ALIVE));
      arm_keep_alive();
    });
  }

  void add_line(const WebOverlayLine& line, std::int64_t sent_ms) {
    const std::uint64_t id = next_id++;
    std::string frame = sse_event("line", run_id + "-" + std::to_string(id), line_json(line, sent_ms));
    history.push_back({id, frame, line});
    while (history.size() > options.history_lines) history.pop_front();
    broadcast(frame);
  }

  void remove_lines(const ChatDeletion& deletion) {
    std::erase_if(history, [&](const Kept& kept) {
      return deletion.covers(kept.line.platform, kept.line.message_id, kept.line.sender);
    });
    broadcast(sse_event("removed", "", removal_json(deletion)));
  }

  // An unchanged text is not sent again, but the first one always is, even when empty. Its frame
  // gets no id because viewer lines are not part of the history.
  void set_viewer_line(const std::string& text) {
    if (text == viewer_text && !viewer_frame.empty()) return;
    viewer_text = text;
    viewer_frame = sse_event("viewers", "", viewer_line_json(text));
    broadcast(viewer_frame);
  }

  void shut() {
    stopping = true;
    error_code ignored;
    acceptor.close(ignored);
    keep_alive.cancel();
    // The pages are told to empty themselves before their stream ends, so a stream shows
    // nothing rather than the last lines frozen; a page that reads no more is not waited for.
    const std::string clear = sse_event("clear", "", "{}");
    for (const auto& weak : connections) {
      const auto connection = weak.lock();
      if (!connection) continue;
      if (connection->streaming && !connection->closed) {
        connection->close_when_sent = true;
        send(connection, clear);
      } else {
        connection->close();
      }
    }
    keep_alive.expires_after(CLEAR_WAIT);
    keep_alive.async_wait([this](const error_code&) {
      for (const auto& weak : connections) {
        if (auto connection = weak.lock()) connection->close();
      }
    });
    work.reset();
  }
};

OverlayServer::OverlayServer(OverlayServerOptions options) : _options(std::move(options)) {}

OverlayServer::~OverlayServer() { stop(); }

WebOverlayStart OverlayServer::start(int port, const std::string& token) {
  stop();
  if (port < 0 || port > 65535) return {0, WebOverlayStartError::other, "port out of range"};
  auto state = std::make_shared<State>(_options, token);
  error_code error;
  const tcp::endpoint endpoint{asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port)};
  state->acceptor.open(endpoint.protocol(), error);
#ifndef _WIN32
  // Connections of an earlier run may linger in TIME_WAIT on the port the page knows; on
  // Windows the same option would let another program take the port over, so it stays off.
  if (!error) state->acceptor.set_option(tcp::acceptor::reuse_address(true), error);
#endif
  if (!error) state->acceptor.bind(endpoint, error);
  if (!error) state->acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (!error) state->port = state->acceptor.local_endpoint(error).port();
  if (error) {
    const bool busy = error == asio::error::address_in_use || error == asio::error::access_denied;
    return {0, busy ? WebOverlayStartError::port_in_use : WebOverlayStartError::other, error.message()};
  }
  state->launch();
  if (_options.speech) {
    // The speech worker announces phrases from its own thread: the frame is posted to the loop.
    _options.speech->attach([weak = std::weak_ptr<State>(state)](const PageSpeechEvent& event) {
      const auto live = weak.lock();
      if (!live) return false;
      const bool heard = live->open_streams.load() > 0;
      asio::post(live->io, [raw = live.get(), frame = speech_event_frame(event)] { raw->broadcast(frame); });
      return heard;
    });
  }
  std::thread([state] {
    // A handler that throws ends only itself; the loop goes on until the server is stopped.
    while (true) {
      try {
        state->io.run();
        return;
      } catch (...) {
      }
    }
  }).detach();
  _state = std::move(state);
  return {_state->port, WebOverlayStartError::none, {}};
}

void OverlayServer::stop() {
  if (!_state) return;
  if (_options.speech) _options.speech->detach();
  std::future<void> closed = _state->closed.get_future();
  State* state = _state.get();
  asio::post(state->io, [state] {
    state->shut();
    state->closed.set_value();
  });
  closed.wait_for(STOP_WAIT);
  _state.reset();
}

bool OverlayServer::running() const { return _state != nullptr; }

// The line is copied and its time taken here, so a delay in the loop does not change the time
// shown. _state has no lock, so starting, stopping and publishing must not overlap between
// threads.
void OverlayServer::publish_line(const WebOverlayLine& line) {
  if (!_state) return;
  asio::post(_state->io,
             [state = _state.get(), line, sent_ms = wall_ms()] { state->add_line(line, sent_ms); });
}

void OverlayServer::remove_lines(const ChatDeletion& deletion) {
  if (!_state) return;
  asio::post(_state->io, [state = _state.get(), deletion] { state->remove_lines(deletion); });
}

void OverlayServer::publish_viewer_line(const std::string& viewer_line) {
  if (!_state) return;
  asio::post(_state->io, [state = _state.get(), viewer_line] { state->set_viewer_line(viewer_line); });
}

// Returns an empty text if the random source fails; the request routing refuses every request when
// the token is empty.
std::string new_web_overlay_token() {
  std::array<unsigned char, 16> bits{};
  if (RAND_bytes(bits.data(), static_cast<int>(bits.size())) != 1) return {};
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string token;
  for (unsigned char byte : bits) {
    // High half first: the byte 0xA7 becomes "a7".
    token += DIGITS[byte >> 4];
    token += DIGITS[byte & 0x0F];
  }
  return token;
}

}  // namespace vocarel
