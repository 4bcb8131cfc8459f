/*
 * Serves prepared HTTP/1.1 answers on a loopback port. One thread accepts connections and starts a
 * thread for each, which reads requests in turn, records them, looks up the answer by path and
 * writes it after its delay. The answers, the record, the open sockets and the stop flag share one
 * mutex. Destruction sets the flag, shuts the sockets, wakes the waiting threads and joins them.
 */
#include "tests/http/loopback_site.h"

#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <istream>

namespace vocarel::testing {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// Changes ASCII letters only, whatever the locale, which is enough for header names.
std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  return text;
}

}  // namespace

// The comparison is exact and the stored names are in lower case, so the name asked for must be in
// lower case too.
std::string LoopbackSite::Seen::header(const std::string& name) const {
  std::string joined;
  for (const auto& [key, value] : headers) {
    if (key != name) continue;
    if (!joined.empty()) joined += ", ";
    joined += value;
  }
  return joined;
}

bool LoopbackSite::Seen::has(const std::string& name) const {
  for (const auto& field : headers)
    if (field.first == name) return true;
  return false;
}

// Port 0 lets the system choose a free port, which url() reads back. The acceptor already listens
// when the thread starts, so a client may connect right after construction.
LoopbackSite::LoopbackSite() : _acceptor(_io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
  _acceptor_thread = std::thread([this] {
    while (true) {
      auto socket = std::make_shared<tcp::socket>(_io);
      boost::system::error_code error;
      _acceptor.accept(*socket, error);
      // Held from the check to the new thread's entry in the list, so no connection is added once
      // the destructor has set the flag.
      std::lock_guard lock(_mutex);
      if (error || _stopped) return;
      _sockets.push_back(socket);
      _threads.emplace_back([this, socket] { _serve(socket); });
    }
  });
}

LoopbackSite::~LoopbackSite() {
  boost::system::error_code ignored;
  {
    std::lock_guard lock(_mutex);
    _stopped = true;
    // Ends the reads that connection threads may be blocked in; without it their joins could hang.
    for (auto& socket : _sockets) socket->shutdown(tcp::socket::shutdown_both, ignored);
  }
  _stopping.notify_all();
  // A blocked accept() does not notice its socket closing: one last connection wakes it.
  tcp::socket wake(_io);
  wake.connect(_acceptor.local_endpoint(), ignored);
  // Joined first: after this nothing adds to the thread list, so it can be walked below without
  // the lock.
  _acceptor_thread.join();
  _acceptor.close(ignored);
  for (auto& thread : _threads) thread.join();
}

std::string LoopbackSite::url(const std::string& host) const {
  return "http://" + host + ":" + std::to_string(_acceptor.local_endpoint().port());
}

void LoopbackSite::on(const std::string& path, Answer answer) {
  std::lock_guard lock(_mutex);
  _answers[path] = std::move(answer);
}

std::vector<LoopbackSite::Seen> LoopbackSite::requests() const {
  std::lock_guard lock(_mutex);
  return _seen;
}

std::string LoopbackSite::response(int status,
                                   const std::vector<std::pair<std::string, std::string>>& headers,
                                   const std::string& body) {
  std::string raw = "HTTP/1.1 " + std::to_string(status) + " Answer\r\n";
  for (const auto& [name, value] : headers) raw += name + ": " + value + "\r\n";
  // Content-Length is added here, so the headers passed in should not carry one of their own.
  raw += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  return raw;
}

// One connection: requests in turn (the client keeps connections alive) until it closes.
void LoopbackSite::_serve(std::shared_ptr<tcp::socket> socket) {
  asio::streambuf buffer;
  boost::system::error_code error;
  while (true) {
    // This may read past the blank line. The surplus stays in the buffer for the body or the next
    // request, which is why the buffer lives outside the loop.
    asio::read_until(*socket, buffer, "\r\n\r\n", error);
    if (error) return;
    std::istream head(&buffer);
    Seen seen;
    std::string line;
    std::getline(head, line);
    const std::size_t space = line.find(' ');
    seen.method = line.substr(0, space);
    // For "GET /x?q=1 HTTP/1.1" the spaces are at 3 and 10, so 6 characters from index 4 give
    // "/x?q=1".
    seen.target = line.substr(space + 1, line.find(' ', space + 1) - space - 1);
    std::size_t length = 0;
    // getline removes the "\n" but leaves the "\r", so the blank line that ends the headers reads
    // as "\r".
    while (std::getline(head, line) && line != "\r") {
      const std::size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      seen.headers.emplace_back(lower(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
      if (seen.headers.back().first == "content-length") length = std::stoul(seen.headers.back().second);
    }
    if (buffer.size() < length)
      asio::read(*socket, buffer, asio::transfer_exactly(length - buffer.size()), error);
    if (error) return;
    seen.body.resize(length);
    head.read(seen.body.data(), static_cast<std::streamsize>(length));

    Answer answer;
    {
      std::unique_lock lock(_mutex);
      _seen.push_back(seen);
      // Without a query, find gives npos and substr keeps the whole target.
      const auto found = _answers.find(seen.target.substr(0, seen.target.find('?')));
      answer = found != _answers.end() ? found->second : Answer{response(404, {}, "missing"), {}};
      // Waiting on the condition frees the mutex, so other connections are served during a delay,
      // and stopping cuts the delay short. A delay of zero goes straight on to the write.
      if (_stopping.wait_for(lock, answer.delay, [this] { return _stopped; })) return;
    }
    asio::write(*socket, asio::buffer(answer.raw), error);
    if (error) return;
  }
}

}  // namespace vocarel::testing
