#include "tests/speech/fake_edge_server.h"

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cctype>
#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>

#include "base/net/url.h"
#include "core/edge_engine.h"
#include "platform/edge_tts/edge_tts_protocol.h"

namespace vocarel::test {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;

std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Formats in UTC: 0 gives "Thu, 01 Jan 1970 00:00:00 GMT".
std::string http_date(std::int64_t unix_seconds) {
  const auto t = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return buf;
}

// Returns the first match as sent, without percent-decoding, split at the first '=': key b in
// "/v?a=1&b=x=y" gives "x=y". A missing key and an empty value both give an empty string.
std::string query_value(const std::string& target, const std::string& key) {
  const std::size_t q = target.find('?');
  if (q == std::string::npos) return {};
  std::stringstream query(target.substr(q + 1));
  std::string pair;
  while (std::getline(query, pair, '&')) {
    const std::size_t eq = pair.find('=');
    if (eq != std::string::npos && pair.substr(0, eq) == key) return pair.substr(eq + 1);
  }
  return {};
}

std::string text_message(const std::string& path, const std::string& body) {
  return "X-RequestId:0123456789abcdef0123456789abcdef\r\nContent-Type:application/json; "
         "charset=utf-8\r\nPath:" +
         path + "\r\n\r\n" + body;
}

// Binary frame: a two-byte header length, high byte first, then the header and the payload. With a
// payload the header is 102 bytes, so the frame starts 00 66; without one the Content-Type line is
// dropped, leaving 77 bytes (00 4D).
std::string audio_message(const std::string& payload) {
  std::string header = "X-RequestId:0123456789abcdef0123456789abcdef\r\n";
  if (!payload.empty()) header += "Content-Type:audio/mpeg\r\n";
  header += "X-StreamId:ABCDEF\r\nPath:audio\r\n";
  std::string frame;
  frame.push_back(static_cast<char>(header.size() >> 8));
  frame.push_back(static_cast<char>(header.size() & 0xFF));
  return frame + header + payload;
}

// Matches the exact text of the opening tag, single quotes included, so a tag with other quoting
// or further attributes counts as an unknown voice.
bool known_voice(const std::string& ssml) {
  for (const auto& row : EDGE_VOICES)
    if (ssml.find("<voice name='" + edge_tts::long_voice_name(row.name) + "'>") != std::string::npos)
      return true;
  return false;
}

}  // namespace

struct FakeEdgeServer::Connection {
  tcp::socket socket;
};

struct FakeEdgeServer::Impl {
  explicit Impl(unsigned short port) : acceptor(io) {
    const tcp::endpoint at(net::ip::make_address("127.0.0.1"), port);
    acceptor.open(at.protocol());
    acceptor.set_option(tcp::acceptor::reuse_address(true));  // the port of a service that went away
    acceptor.bind(at);
    acceptor.listen();
  }
  // Declared before the acceptor, which is built on it and must be destroyed first.
  net::io_context io;
  tcp::acceptor acceptor;
};

std::string read_file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

FakeEdgeServer::FakeEdgeServer(std::string mp3, unsigned short port)
    : _mp3(std::move(mp3)), _impl(new Impl(port)) {
  // Read back from the socket, since a requested port of 0 is replaced by the one the system
  // picked.
  _port = _impl->acceptor.local_endpoint().port();
  _thread = std::thread([this] { serve(); });
}

FakeEdgeServer::~FakeEdgeServer() {
  // Set before the wake-up connection, because serve() looks at the flag as soon as accept
  // returns.
  _stopping = true;
  // Wake the blocking accept with a connection of our own.
  try {
    net::io_context io;
    tcp::socket wake(io);
    wake.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), _port));
  } catch (...) {
  }
  // The thread uses _impl, so it must end before the delete. The join also waits for a connection
  // still being handled, which may last until its client closes.
  _thread.join();
  delete _impl;
}

std::string FakeEdgeServer::url() const {
  return "ws://127.0.0.1:" + std::to_string(_port) + "/consumer/speech/synthesize/readaloud/edge/v1";
}

void FakeEdgeServer::set_accepted_schemes(std::set<int> schemes) {
  std::lock_guard lock(_mutex);
  _accepted_schemes = std::move(schemes);
}

// One accepted scheme has to match in path, version and token parameter together; a mix of two
// schemes is refused.
bool FakeEdgeServer::scheme_accepted(const std::string& target) const {
  const std::string version = query_value(target, "Sec-MS-GEC-Version");
  const std::string path = target.substr(0, target.find('?'));
  std::lock_guard lock(_mutex);
  for (const int number : _accepted_schemes) {
    const auto scheme = edge_tts::token_scheme(number);
    if (!scheme) continue;
    const auto url = parse_websocket_url(scheme->url);
    // The dash keeps scheme 1 from matching a version that starts with "12-".
    if (url && url->target == path && version.starts_with(std::to_string(number) + "-") &&
        query_value(target, std::string(scheme->token_parameter)) == edge_tts::TRUSTED_CLIENT_TOKEN)
      return true;
  }
  return false;
}

std::vector<FakeEdgeServer::Received> FakeEdgeServer::received() const {
  std::lock_guard lock(_mutex);
  return _received;
}

void FakeEdgeServer::serve() {
  for (;;) {
    Connection connection{tcp::socket(_impl->io)};
    beast::error_code ec;
    _impl->acceptor.accept(connection.socket, ec);
    // Tested before the error, so shutdown ends the loop whether or not the accept succeeded.
    if (_stopping) return;
    if (ec) continue;
    handle(connection);
  }
}

void FakeEdgeServer::handle(Connection& connection) {
  auto& socket = connection.socket;
  beast::error_code ec;
  beast::flat_buffer buffer;
  http::request<http::string_body> request;
  http::read(socket, buffer, request, ec);
  if (ec) return;

  Received seen;
  seen.target = std::string(request.target());
  for (const auto& field : request) {
    std::string name(field.name_string());
    // The cast to unsigned char is needed because tolower is undefined for negative values.
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    seen.headers[name] = std::string(field.value());
  }
  const std::int64_t server_now = unix_now() + _clock_offset_s;
  const std::string token = query_value(seen.target, "Sec-MS-GEC");
  // The token of the current 5-minute window, or of a neighbour when the call straddles a boundary.
  seen.token_valid = token == edge_tts::sec_ms_gec(server_now) ||
                     token == edge_tts::sec_ms_gec(server_now - 300) ||
                     token == edge_tts::sec_ms_gec(server_now + 300);
  // Stores a copy of what has been seen so far, so each path calls it once, after its last change
  // to seen.
  const auto record = [&] {
    std::lock_guard lock(_mutex);
    _received.push_back(seen);
  };

  // Read once, so a change made during a connection applies from the next one.
  const Behaviour behaviour = _behaviour;
  if (behaviour == Behaviour::forbid_always || !seen.token_valid || !scheme_accepted(seen.target)) {
    // Recorded and counted before the reply, so a client that has its 403 already finds both
    // updated.
    record();
    ++_forbidden;
    http::response<http::string_body> refusal{http::status::forbidden, request.version()};
    // Carries the shifted clock, from which a refused client can work out the offset.
    refusal.set(http::field::date, http_date(server_now));
    refusal.body() = "Forbidden";
    refusal.prepare_payload();
    http::write(socket, refusal, ec);
    return;
  }

  websocket::stream<tcp::socket> ws(std::move(socket));
  // Takes the request already read above; the handshake is no longer in the socket to be read
  // again.
  ws.accept(request, ec);
  if (ec) return record();
  for (int i = 0; i < 2; ++i) {  // speech.config, then ssml
    // A new buffer for each message, as read appends to what the buffer holds.
    beast::flat_buffer frame;
    ws.read(frame, ec);
    // A client that leaves early is still recorded, with the frames that did arrive.
    if (ec) return record();
    seen.text_frames.push_back(beast::buffers_to_string(frame.data()));
  }
  record();
  const std::string& ssml = seen.text_frames[1];

  const auto send_text = [&](const std::string& path, const std::string& body) {
    ws.text(true);
    ws.write(net::buffer(text_message(path, body)), ec);
  };
  const auto send_audio = [&](std::size_t from, std::size_t to) {
    ws.binary(true);
    // Sends pieces of at most 1000 bytes: 2500 bytes go out as 1000, 1000 and 500. A failed write
    // ends the loop.
    for (std::size_t pos = from; pos < to && !ec; pos += 1000)
      ws.write(net::buffer(audio_message(_mp3.substr(pos, std::min<std::size_t>(1000, to - pos)))), ec);
  };
  // Reads and discards until an error, which the client's close also produces, so the socket isn't
  // dropped while the client is still reading.
  const auto wait_for_client_close = [&] {
    beast::flat_buffer sink;
    while (!ec) ws.read(sink, ec);
  };

  if (behaviour == Behaviour::reject_ssml) {
    ws.close(websocket::close_reason(websocket::close_code::bad_payload, "SSML is invalid"), ec);
    return wait_for_client_close();
  }
  send_text("turn.start", R"({"context":{"serviceTag":"fake"}})");
  if (behaviour == Behaviour::stall) return wait_for_client_close();
  // An unknown voice gets a turn without audio rather than an error.
  if (behaviour == Behaviour::no_audio || !known_voice(ssml)) {
    send_text("turn.end", "{}");
    return wait_for_client_close();
  }
  send_text("response", R"({"context":{"serviceTag":"fake"},"audio":{"type":"inline","streamId":"ABCDEF"}})");
  if (behaviour == Behaviour::close_before_turn_end) {
    send_audio(0, _mp3.size() / 2);
    ws.close(websocket::close_code::normal, ec);
    return wait_for_client_close();
  }
  send_audio(0, _mp3.size());
  ws.binary(true);
  // The empty payload leaves out Content-Type, which sets this frame apart from the audio before
  // it.
  ws.write(net::buffer(audio_message("")), ec);  // the end marker of the audio stream
  send_text("turn.end", "{}");
  wait_for_client_close();
}

}  // namespace vocarel::test
