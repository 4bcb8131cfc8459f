#include "tests/voice/fake_speech_server.h"

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>

namespace vocarel::testing {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

std::string percent_decoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(text[i] == '+' ? ' ' : text[i]);
    }
  }
  return out;
}

std::map<std::string, std::string> parse_query(const std::string& query) {
  std::map<std::string, std::string> out;
  std::size_t start = 0;
  while (start < query.size()) {
    const std::size_t end = std::min(query.find('&', start), query.size());
    const std::string pair = query.substr(start, end - start);
    const std::size_t equals = pair.find('=');
    if (equals == std::string::npos) {
      out[percent_decoded(pair)] = "";
    } else {
      out[percent_decoded(pair.substr(0, equals))] = percent_decoded(pair.substr(equals + 1));
    }
    start = end + 1;
  }
  return out;
}

}  // namespace

std::string speech_answer(const std::string& transcript) {
  return "{\"result\":[]}\n{\"result\":[{\"alternative\":[{\"transcript\":\"" + transcript +
         "\",\"confidence\":0.93}],\"final\":true}],\"result_index\":0}\n";
}

struct FakeSpeechServer::Impl {
  asio::io_context io;
  tcp::acceptor acceptor{io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
  std::thread thread;
  std::atomic<bool> stopping{false};

  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::vector<SpeechRequest> requests;
  int status = 200;
  std::string body = "{\"result\":[]}\n";
  std::chrono::milliseconds delay{0};

  void serve() {
    while (!stopping) {
      tcp::socket socket(io);
      beast::error_code error;
      acceptor.accept(socket, error);
      if (error || stopping) continue;
      handle(socket);
    }
  }

  void handle(tcp::socket& socket) {
    beast::error_code error;
    beast::flat_buffer buffer;
    http::request_parser<http::string_body> parser;
    parser.body_limit(16 * 1024 * 1024);
    http::read(socket, buffer, parser, error);
    if (error) return;
    const auto& request = parser.get();

    SpeechRequest seen;
    seen.method = std::string(request.method_string());
    const std::string target(request.target());
    const std::size_t question = target.find('?');
    seen.path = target.substr(0, question);
    if (question != std::string::npos) seen.query = parse_query(target.substr(question + 1));
    seen.content_type = std::string(request[http::field::content_type]);
    seen.body = request.body();

    http::response<http::string_body> response;
    std::chrono::milliseconds wait{0};
    {
      std::lock_guard lock(mutex);
      requests.push_back(std::move(seen));
      response.result(static_cast<unsigned>(status));
      response.body() = body;
      wait = delay;
    }
    changed.notify_all();
    if (wait.count() > 0) {
      std::unique_lock lock(mutex);
      changed.wait_for(lock, wait, [&] { return stopping.load(); });
    }
    response.version(11);
    response.set(http::field::content_type, "application/json; charset=utf-8");
    response.keep_alive(false);
    response.prepare_payload();
    http::write(socket, response, error);
    socket.shutdown(tcp::socket::shutdown_both, error);
  }
};

FakeSpeechServer::FakeSpeechServer() : _impl(std::make_unique<Impl>()) {
  _impl->thread = std::thread([impl = _impl.get()] { impl->serve(); });
}

FakeSpeechServer::~FakeSpeechServer() {
  {
    std::lock_guard lock(_impl->mutex);
    _impl->stopping = true;
  }
  _impl->changed.notify_all();
  // Wakes the blocking accept with one last connection.
  asio::io_context io;
  tcp::socket poke(io);
  beast::error_code error;
  poke.connect(_impl->acceptor.local_endpoint(), error);
  _impl->thread.join();
}

std::string FakeSpeechServer::url() const {
  return "http://127.0.0.1:" + std::to_string(_impl->acceptor.local_endpoint().port()) +
         "/speech-api/v2/recognize";
}

void FakeSpeechServer::answer_with(int status, std::string body) {
  std::lock_guard lock(_impl->mutex);
  _impl->status = status;
  _impl->body = std::move(body);
}

void FakeSpeechServer::delay_answers(std::chrono::milliseconds delay) {
  std::lock_guard lock(_impl->mutex);
  _impl->delay = delay;
}

std::vector<SpeechRequest> FakeSpeechServer::requests() const {
  std::lock_guard lock(_impl->mutex);
  return _impl->requests;
}

bool FakeSpeechServer::wait_for_requests(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(_impl->mutex);
  return _impl->changed.wait_for(lock, limit, [&] { return _impl->requests.size() >= count; });
}

std::string refused_url() {
  asio::io_context io;
  tcp::acceptor probe(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  const unsigned short port = probe.local_endpoint().port();
  probe.close();
  return "http://127.0.0.1:" + std::to_string(port) + "/speech-api/v2/recognize";
}

}  // namespace vocarel::testing
