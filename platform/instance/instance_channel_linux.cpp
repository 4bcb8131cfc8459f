// The show request over an abstract Unix-domain socket: no file to leave behind when the
// program is killed, and the kernel frees the name with the process. Only a peer of the same
// user is answered.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <thread>

#include "platform/instance/instance_channel.h"

namespace vocarel {
namespace {

constexpr std::string_view REQUEST = "show\n";
constexpr std::string_view ANSWER = "ok\n";

struct SocketAddress {
  sockaddr_un address{};
  socklen_t length = 0;
};

// Listener and sender both build their address here, so they agree on the name. The copy has no
// bounds check: a 16-digit key gives 17 + 16 = 33 bytes after the leading NUL, well within
// sun_path.
SocketAddress address_for(const std::string& key) {
  SocketAddress out;
  out.address.sun_family = AF_UNIX;
  const std::string name = "vocarel-instance-" + key;
  // A leading NUL byte puts the name in the abstract namespace.
  std::memcpy(out.address.sun_path + 1, name.data(), name.size());
  // Every counted byte of an abstract name is significant, zeros included, so the length stops at
  // the last character of the name instead of covering the whole structure.
  out.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return out;
}

// The limit applies to each blocking call, not to a whole exchange. 1500 ms becomes 1 s and 500000
// us; zero would mean waiting without limit.
void set_timeouts(int fd, std::chrono::milliseconds wait) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(wait.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((wait.count() % 1000) * 1000);
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool same_user(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

// A stream may deliver the text in pieces, so reading goes on until the expected size is reached.
// End of stream, an error or a time-out gives false.
bool read_exactly(int fd, std::string_view expected) {
  std::string got;
  char buffer[16];
  while (got.size() < expected.size()) {
    const ssize_t n = read(fd, buffer, std::min(sizeof buffer, expected.size() - got.size()));
    if (n <= 0) return false;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got == expected;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a peer that has already hung up into an error return; otherwise SIGPIPE
    // could end the program.
    const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

class UnixShowRequestListener : public ShowRequestListener {
 public:
  UnixShowRequestListener(int fd, std::function<void()> on_request)
      : _fd(fd), _on_request(std::move(on_request)), _thread([this] { _run(); }) {}

  ~UnixShowRequestListener() override {
    // The flag is set before the wake-up so the loop ends even if the thread is busy with a peer.
    // The descriptor is closed only after the join, because the thread still uses it until then.
    _stopping = true;
    shutdown(_fd, SHUT_RDWR);  // wakes the accept below
    _thread.join();
    close(_fd);
  }

 private:
  void _run() {
    while (!_stopping) {
      const int peer = accept4(_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (peer < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;  // the socket was shut down
      }
      // A peer that says nothing must not hold the channel.
      set_timeouts(peer, std::chrono::milliseconds(1000));
      // Peers are served one at a time. The answer follows the callback, so a sender that reads it
      // knows the callback has returned.
      if (same_user(peer) && read_exactly(peer, REQUEST)) {
        _on_request();
        write_all(peer, ANSWER);
      }
      close(peer);
    }
  }

  int _fd;
  std::function<void()> _on_request;
  std::atomic<bool> _stopping{false};
  std::thread _thread;  // last: it starts once the members it uses exist
};

}  // namespace

std::unique_ptr<ShowRequestListener> listen_for_show_requests(const std::string& key,
                                                              std::function<void()> on_request) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  const SocketAddress address = address_for(key);
  // Binding fails while another socket holds the name, which is how a second listener for the same
  // key ends up with null.
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address.address), address.length) != 0 ||
      listen(fd, 4) != 0) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<UnixShowRequestListener>(fd, std::move(on_request));
}

bool send_show_request(const std::string& key, std::chrono::milliseconds patience) {
  const SocketAddress address = address_for(key);
  const auto give_up = std::chrono::steady_clock::now() + patience;
  // The body runs before the clock is checked, so even zero patience makes one attempt. Each
  // attempt needs a new socket, and one already waiting for its answer can outlast the patience.
  do {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    set_timeouts(fd, std::chrono::milliseconds(2000));
    bool answered = false;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address.address), address.length) == 0)
      answered = write_all(fd, REQUEST) && read_exactly(fd, ANSWER);
    close(fd);
    if (answered) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (std::chrono::steady_clock::now() < give_up);
  return false;
}

}  // namespace vocarel
