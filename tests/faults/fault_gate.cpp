/*
 * Accepts connections on one loopback port and hands each to a session object chosen by the fault
 * in force at that moment. Sessions belong to nobody: the handler of each pending operation holds
 * a shared_ptr to its session, so a session ends, and its sockets close, when it starts no further
 * operation. One thread runs the io_context and with it all sessions. The setters post their
 * change to that thread and wait for it, so the fault and the cut length need no lock; the
 * connection count, which test threads read, has a mutex.
 */
#include "tests/faults/fault_gate.h"

#include <array>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <cctype>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "tests/faults/self_signed.h"

namespace vocarel::testing {
namespace {

namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;
using tcp = asio::ip::tcp;
using boost::system::error_code;

const asio::ip::address LOOPBACK = asio::ip::make_address("127.0.0.1");

// The value of Content-Length in a request head, 0 when there is none.
std::size_t content_length(const std::string& head) {
  // Header names are case-insensitive, so the search runs on a lower-case copy.
  std::string lower = head;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::size_t at = lower.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  try {
    // 17 is the length of the searched text, line break included; stoul skips the space after the
    // colon and stops at the line's end.
    return std::stoul(lower.substr(at + 17));
  } catch (...) {
    // A value that is no number or is too large counts as no body.
    return 0;
  }
}

std::string error_answer(Fault fault) {
  const char* status = fault == Fault::http_403   ? "403 Forbidden"
                       : fault == Fault::http_429 ? "429 Too Many Requests"
                                                  : "503 Service Unavailable";
  const std::string body = std::string("<html><body>") + status + "</body></html>";
  return std::string("HTTP/1.1 ") + status +
         "\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nRetry-After: 1\r\nConnection: close\r\n\r\n" + body;
}

// Bytes that no protocol starts with: neither a status line, a TLS record nor a WebSocket frame.
std::string garbage_bytes() {
  std::string bytes = "\x00\xff\xfe garbage \x13\x37";
  // A fixed start value gives the same 500 bytes in each run. The unsigned state wraps at 32 bits,
  // and its top byte is taken because the low bits of such a generator repeat after short periods.
  std::uint32_t state = 0x2545F491;
  for (int i = 0; i < 500; ++i) {
    state = state * 1664525u + 1013904223u;
    bytes.push_back(static_cast<char>(state >> 24));
  }
  return bytes;
}

// Reads and drops everything until the peer goes away: a server that never answers.
class Silence : public std::enable_shared_from_this<Silence> {
 public:
  explicit Silence(tcp::socket socket) : _socket(std::move(socket)) {}
  void start() {
    // Each completed read starts the next into the same buffer. On an error or the peer's close
    // nothing is started, the last shared_ptr goes and the socket closes with it.
    _socket.async_read_some(asio::buffer(_buffer), [self = shared_from_this()](error_code ec, std::size_t) {
      if (!ec) self->start();
    });
  }

 private:
  tcp::socket _socket;
  std::array<char, 4096> _buffer{};
};

// Reads the whole request (head and announced body), sends one fixed answer, closes.
class FixedAnswer : public std::enable_shared_from_this<FixedAnswer> {
 public:
  FixedAnswer(tcp::socket socket, std::string answer)
      : _socket(std::move(socket)), _answer(std::move(answer)) {}
  void start() {
    asio::async_read_until(_socket, _request, "\r\n\r\n",
                           [self = shared_from_this()](error_code ec, std::size_t head_size) {
                             if (ec) return;
                             const std::string head(asio::buffers_begin(self->_request.data()),
                                                    asio::buffers_begin(self->_request.data()) + head_size);
                             // The read may go past the blank line, so part of the body can
                             // already be here. With Content-Length 10 and 4 bytes buffered after
                             // the head, 6 are still missing; with none missing, the next step
                             // reads nothing and answers at once.
                             const std::size_t have = self->_request.size() - head_size;
                             const std::size_t body = content_length(head);
                             self->read_body(body > have ? body - have : 0);
                           });
  }

 private:
  void read_body(std::size_t missing) {
    asio::async_read(_socket, _request, asio::transfer_exactly(missing),
                     [self = shared_from_this()](error_code ec, std::size_t) {
                       if (ec) return;
                       asio::async_write(self->_socket, asio::buffer(self->_answer),
                                         [self](error_code ec, std::size_t) {
                                           if (ec) return;
                                           error_code ignored;
                                           // Ends only the sending side: the client sees the end
                                           // of the answer while its own bytes can still be read.
                                           self->_socket.shutdown(tcp::socket::shutdown_send, ignored);
                                           self->drain();
                                         });
                     });
  }
  // Waits for the client to close after reading the answer, so it never meets a reset.
  void drain() {
    _socket.async_read_some(asio::buffer(_sink), [self = shared_from_this()](error_code ec, std::size_t) {
      if (!ec) self->drain();
    });
  }

  tcp::socket _socket;
  std::string _answer;
  asio::streambuf _request;
  std::array<char, 1024> _sink{};
};

// A TLS handshake with a certificate the client cannot trust; the client gives up on it.
class UntrustedTls : public std::enable_shared_from_this<UntrustedTls> {
 public:
  UntrustedTls(tcp::socket socket, ssl::context& context) : _stream(std::move(socket), context) {}
  void start() {
    // The result is ignored on purpose: the connection closes whether the client refused the
    // certificate or completed the handshake.
    _stream.async_handshake(ssl::stream_base::server, [self = shared_from_this()](error_code) {
      error_code ignored;
      self->_stream.lowest_layer().close(ignored);
    });
  }

 private:
  ssl::stream<tcp::socket> _stream;
};

// Forwards both ways to the fake; with a limit, closes both sides once the answer's head and
// `limit` bytes after it have gone to the client.
class Relay : public std::enable_shared_from_this<Relay> {
 public:
  Relay(tcp::socket client, std::optional<std::size_t> limit)
      : _client(std::move(client)), _upstream(_client.get_executor()), _limit(limit) {}

  void start(unsigned short upstream_port) {
    // Nothing is read from the client until the fake is connected; what it sends earlier waits in
    // the socket. If the fake can't be reached, the client is closed too.
    _upstream.async_connect(tcp::endpoint(LOOPBACK, upstream_port),
                            [self = shared_from_this()](error_code ec) {
                              if (ec) return self->close();
                              self->pump_up();
                              self->pump_down();
                            });
  }

 private:
  // Reads again only after the whole chunk is written, so the buffer is never overwritten while in
  // use. An end of stream on either side arrives as an error and closes both.
  void pump_up() {
    _client.async_read_some(asio::buffer(_up), [self = shared_from_this()](error_code ec, std::size_t n) {
      if (ec) return self->close();
      asio::async_write(self->_upstream, asio::buffer(self->_up, n), [self](error_code ec, std::size_t) {
        if (ec) return self->close();
        self->pump_up();
      });
    });
  }

  void pump_down() {
    _upstream.async_read_some(asio::buffer(_down), [self = shared_from_this()](error_code ec, std::size_t n) {
      if (ec) return self->close();
      const std::size_t allowed = self->allowed(n);
      // Even when a cut is due, the permitted part is written first and the sockets close in the
      // write's handler, so those bytes are handed over before the close.
      asio::async_write(self->_client, asio::buffer(self->_down, allowed),
                        [self, cut = allowed < n || self->_cut_now](error_code ec, std::size_t) {
                          if (ec || cut) return self->close();
                          self->pump_down();
                        });
    });
  }

  // How many of the next n bytes may go to the client before the cut.
  std::size_t allowed(std::size_t n) {
    if (!_limit) return n;
    // Example with limit 64: a first read of 300 bytes whose head takes 200 counts bytes 200 to
    // 263 and returns 264 at the next one. The counters live across reads, so head and limit may
    // fall in different chunks. Only the connection's first head is looked for; later answers
    // count as bytes after it.
    for (std::size_t i = 0; i < n; ++i) {
      if (_head_seen) {
        if (_after_head == *_limit) {
          _cut_now = true;
          return i;
        }
        ++_after_head;
        continue;
      }
      // Shifts each byte in, so the low 32 bits hold the last four, compared with CR LF CR LF.
      // This finds the blank line even when two reads split it.
      _tail = (_tail << 8) | static_cast<unsigned char>(_down[i]);
      if ((_tail & 0xFFFFFFFFu) == 0x0D0A0D0Au) _head_seen = true;
    }
    // The limit was reached exactly at the end of this chunk. Without this the connection would
    // stay open until the fake sent more.
    if (_head_seen && _after_head == *_limit) _cut_now = true;
    return n;
  }

  // Can run more than once: closing cancels the other direction's pending operation, whose handler
  // then calls this again, with no further effect.
  void close() {
    error_code ignored;
    _client.close(ignored);
    _upstream.close(ignored);
  }

  tcp::socket _client;
  tcp::socket _upstream;
  std::optional<std::size_t> _limit;
  std::array<char, 16384> _up{};
  std::array<char, 16384> _down{};
  std::uint64_t _tail = 0;
  bool _head_seen = false;
  std::size_t _after_head = 0;
  bool _cut_now = false;
};

}  // namespace

std::string fault_name(Fault fault) {
  switch (fault) {
    case Fault::none:
      return "healthy";
    case Fault::refused:
      return "connection refused";
    case Fault::stall:
      return "stall past the time-out";
    case Fault::http_403:
      return "HTTP 403";
    case Fault::http_429:
      return "HTTP 429";
    case Fault::http_503:
      return "HTTP 503";
    case Fault::garbage:
      return "garbage bytes";
    case Fault::cut:
      return "close mid-stream";
    case Fault::tls:
      return "untrusted TLS certificate";
  }
  return "?";
}

unsigned short port_of(const std::string& url) {
  const std::size_t colon = url.find(':', url.find("//") + 2);
  return static_cast<unsigned short>(std::stoi(url.substr(colon + 1)));
}

struct FaultGate::Impl {
  asio::io_context io;
  tcp::acceptor acceptor{io};
  // Keeps run() from returning when `refused` has closed the acceptor and no session is left.
  // Otherwise the thread would end and the next set_fault would wait forever.
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
  ssl::context tls{ssl::context::tls_server};
  // 0 lets the system choose at the first listen; the number is then kept, so clients find the
  // gate at the same address after `refused`.
  unsigned short port = 0;
  unsigned short upstream_port = 0;
  // Used on the gate's thread only.
  Fault fault = Fault::none;
  std::size_t cut_after = 64;
  std::thread thread;

  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  int connections = 0;

  void listen() {
    acceptor.open(tcp::v4());
    // Lets the same port be bound again while old connections on it still linger in TIME_WAIT.
    acceptor.set_option(tcp::acceptor::reuse_address(true));
    acceptor.bind(tcp::endpoint(LOOPBACK, port));
    acceptor.listen();
    if (port == 0) port = acceptor.local_endpoint().port();  // once, before the gate's thread starts
    accept();
  }

  void accept() {
    acceptor.async_accept([this](error_code ec, tcp::socket socket) {
      if (ec) return;  // closed: refused from now on, or the gate is going away
      {
        std::lock_guard lock(mutex);
        ++connections;
      }
      changed.notify_all();
      serve(std::move(socket));
      accept();
    });
  }

  // The fault is read once per connection, so a later change leaves open sessions as they are.
  void serve(tcp::socket socket) {
    switch (fault) {
      case Fault::none:
        return std::make_shared<Relay>(std::move(socket), std::nullopt)->start(upstream_port);
      case Fault::cut:
        return std::make_shared<Relay>(std::move(socket), cut_after)->start(upstream_port);
      case Fault::stall:
        return std::make_shared<Silence>(std::move(socket))->start();
      case Fault::http_403:
      case Fault::http_429:
      case Fault::http_503:
        return std::make_shared<FixedAnswer>(std::move(socket), error_answer(fault))->start();
      case Fault::garbage:
        return std::make_shared<FixedAnswer>(std::move(socket), garbage_bytes())->start();
      case Fault::tls:
        return std::make_shared<UntrustedTls>(std::move(socket), tls)->start();
      case Fault::refused:
        return;  // not listening; a connection accepted just before is dropped
    }
  }

  void apply(Fault next) {
    // Must be read before `fault` is overwritten. Only entering or leaving `refused` touches the
    // acceptor; a change such as `none` to `stall` keeps it listening.
    const bool was_listening = fault != Fault::refused;
    fault = next;
    error_code ignored;
    if (next == Fault::refused && was_listening) acceptor.close(ignored);
    if (next != Fault::refused && !was_listening) listen();
  }
};

FaultGate::FaultGate(unsigned short upstream_port, Fault fault) : _impl(std::make_unique<Impl>()) {
  use_self_signed_certificate(_impl->tls.native_handle());
  _impl->upstream_port = upstream_port;
  // Listens even when the first fault is `refused`, so that a port is assigned; apply() then
  // closes it. All this comes before the thread starts, hence without posting.
  _impl->listen();
  _impl->apply(fault);
  _impl->work.emplace(_impl->io.get_executor());
  _impl->thread = std::thread([impl = _impl.get()] { impl->io.run(); });
}

FaultGate::~FaultGate() {
  _impl->work.reset();
  // Makes run() return despite the pending accept and open sessions; the join must come before
  // Impl, which the thread uses, is destroyed.
  _impl->io.stop();
  _impl->thread.join();
  // Destroying the context drops every pending operation and with it each open connection.
}

void FaultGate::set_fault(Fault fault) {
  std::promise<void> applied;
  // Capturing by reference works because the caller blocks until the promise is set. Called on the
  // gate's own thread, this would wait forever.
  asio::post(_impl->io, [&] {
    try {
      _impl->apply(fault);
      applied.set_value();
    } catch (...) {
      // Listening again can fail when another program took the port meanwhile: the test says so.
      applied.set_exception(std::current_exception());
    }
  });
  // Rethrows in the caller what apply() threw.
  applied.get_future().get();
}

void FaultGate::set_cut_after(std::size_t bytes) {
  std::promise<void> applied;
  asio::post(_impl->io, [&] {
    // Each relay copies the value when it is made, so only later connections see it.
    _impl->cut_after = bytes;
    applied.set_value();
  });
  applied.get_future().wait();
}

unsigned short FaultGate::port() const { return _impl->port; }

std::string FaultGate::url(const std::string& scheme) const {
  return scheme + "://127.0.0.1:" + std::to_string(_impl->port);
}

int FaultGate::connections() const {
  std::lock_guard lock(_impl->mutex);
  return _impl->connections;
}

bool FaultGate::wait_connections(int count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(_impl->mutex);
  // Counts from the gate's creation, not from this call: a total already reached returns true at
  // once, and a time-out returns false.
  return _impl->changed.wait_for(lock, timeout, [&] { return _impl->connections >= count; });
}

}  // namespace vocarel::testing
