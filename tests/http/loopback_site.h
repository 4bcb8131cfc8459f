// A tiny HTTP/1.1 server on 127.0.0.1 for the HTTP client's tests: each path answers with
// bytes the test writes out in full (status line, headers, body), optionally after a delay,
// so that repeated headers, compressed bodies and slow answers are exactly what the test says.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vocarel::testing {

class LoopbackSite {
 public:
  struct Seen {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
    std::string body;

    // All values of a header, joined with ", "; empty when absent.
    std::string header(const std::string& name) const;
    bool has(const std::string& name) const;
  };
  struct Answer {
    std::string raw;  // the whole response as sent
    std::chrono::milliseconds delay{0};
  };

  LoopbackSite();
  ~LoopbackSite();
  LoopbackSite(const LoopbackSite&) = delete;
  LoopbackSite& operator=(const LoopbackSite&) = delete;

  // "http://HOST:PORT"; HOST may be "localhost" to reach the same site under another name.
  std::string url(const std::string& host = "127.0.0.1") const;
  // Answers for a path (the target without its query); unknown paths get 404.
  void on(const std::string& path, Answer answer);
  std::vector<Seen> requests() const;

  // A response with Content-Length set from the body.
  static std::string response(int status, const std::vector<std::pair<std::string, std::string>>& headers,
                              const std::string& body);

 private:
  void _serve(std::shared_ptr<boost::asio::ip::tcp::socket> socket);

  boost::asio::io_context _io;
  boost::asio::ip::tcp::acceptor _acceptor;
  mutable std::mutex _mutex;
  std::condition_variable _stopping;
  bool _stopped = false;
  std::map<std::string, Answer> _answers;
  std::vector<Seen> _seen;
  std::vector<std::shared_ptr<boost::asio::ip::tcp::socket>> _sockets;
  std::vector<std::thread> _threads;
  std::thread _acceptor_thread;
};

}  // namespace vocarel::testing
