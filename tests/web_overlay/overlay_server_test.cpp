// The overlay server on 127.0.0.1, with plain sockets playing the browser: the refusals,
// the connection limits, request bodies, the other interfaces, and the event stream as bytes on the wire.
#include "platform/web_overlay/overlay_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/web_overlay/sse_frames.h"

namespace vocarel {
namespace {

using namespace std::chrono_literals;

const std::string TOKEN = "00112233445566778899aabbccddeeff";

// One TCP connection, read with a deadline so a test fails instead of hanging.
class Client {
 public:
  // A failed connect is recorded instead of thrown, because some tests expect the refusal and ask
  // connected() about it.
  explicit Client(int port, const char* address = "127.0.0.1") {
    _fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // The port goes into the address in network byte order, hence htons.
    to.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, address, &to.sin_addr);
    _connected = ::connect(_fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0;
  }
  ~Client() { ::close(_fd); }
  // The destructor closes the descriptor, so a copy would close the same one twice. Declaring
  // these also leaves the class without a move, which is why a test that needs many clients keeps
  // them behind pointers.
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool connected() const { return _connected; }
  void send(const std::string& bytes) {
    // A partial write counts as a failure. The assertion leaves just this function, so the calling
    // test carries on after it.
    ASSERT_EQ(::write(_fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  // The caller's extra text must consist of whole header lines, each with its own line break,
  // because the last line break added here forms the blank line that ends the request head.
  void get(const std::string& path, const std::string& host, const std::string& extra = {}) {
    send("GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\n" + extra + "\r\n");
  }

  // Reads until the text holds `until` (or the peer closes, or the time is up); returns all read.
  std::string read_until(const std::string& until, std::chrono::milliseconds limit = 3000ms) {
    // The deadline is fixed once, so the polls below share one limit: after 1000 of 3000 ms, the
    // next poll may wait for 2000 at most.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The search covers the text gathered so far, so a marker split across two reads is still
    // found, and one already received returns without touching the socket.
    while (_received.find(until) == std::string::npos && !_ended) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left <= 0ms) break;
      pollfd p{_fd, POLLIN, 0};
      // Running out of time leaves _ended false. A caller can therefore tell a silent peer from a
      // closed one, though both may return an empty text.
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buffer[4096];
      const ssize_t n = ::read(_fd, buffer, sizeof(buffer));
      // Zero means that the peer closed in order, a negative result that the read failed, for
      // instance after a reset. Both count as the end of the connection.
      if (n <= 0) {
        _ended = true;
        break;
      }
      _received.append(buffer, static_cast<std::size_t>(n));
    }
    return _received;
  }
  std::string read_to_end(std::chrono::milliseconds limit = 3000ms) {
    // The marker is a single NUL character, which the answers read here do not contain, so reading
    // goes on until the peer closes or time runs out. An empty marker would be found at once and
    // nothing would be read.
    return read_until(std::string(1, '\0'), limit);
  }
  bool ended() const { return _ended; }
  // What came after the marker, consumed.
  std::string take_after(const std::string& marker) {
    const auto at = _received.find(marker);
    if (at == std::string::npos) return {};
    std::string rest = _received.substr(at + marker.size());
    _received.clear();
    return rest;
  }
  // This drops all text received so far, including anything that arrived behind the last marker,
  // but keeps the connection and its ended state.
  void forget() { _received.clear(); }

 private:
  int _fd = -1;
  bool _connected = false;
  bool _ended = false;
  std::string _received;
};

std::string host_of(int port) { return "127.0.0.1:" + std::to_string(port); }

// An IPv4 address of this machine that is not a loopback one, if it has any.
std::optional<std::string> outside_address() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return std::nullopt;
  std::optional<std::string> found;
  for (ifaddrs* entry = list; entry && !found; entry = entry->ifa_next) {
    // An interface may have no address at all, so the null check has to come before the family is
    // read.
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    const auto* address = reinterpret_cast<sockaddr_in*>(entry->ifa_addr);
    if ((ntohl(address->sin_addr.s_addr) >> 24) == 127) continue;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof(text));
    // The text is copied into the string, so the result does not depend on the interface list,
    // which is freed before returning.
    found = text;
  }
  ::freeifaddrs(list);
  return found;
}

class OverlayServerTest : public ::testing::Test {
 protected:
  // Port 0 lets the system choose a free port, so tests do not collide with each other or with a
  // running program. The chosen port is kept for the clients, which makes this the first call in a
  // test.
  void start(OverlayServerOptions options = {}) {
    server = std::make_unique<OverlayServer>(options);
    const WebOverlayStart started = server->start(0, TOKEN);
    ASSERT_EQ(started.error, WebOverlayStartError::none) << started.detail;
    ASSERT_GT(started.port, 0);
    port = started.port;
  }
  std::string page_path() const { return "/overlay/" + TOKEN; }
  std::string events_path() const { return page_path() + "/events"; }

  std::unique_ptr<OverlayServer> server;
  int port = 0;
};

TEST_F(OverlayServerTest, ServesThePageAndRefusesEverythingElseWithNothingToRead) {
  start();
  {
    Client client(port);
    client.get(page_path() + "?fade=30", "localhost:" + std::to_string(port));
    // Reading to the end works for an ordinary page because the server closes after its answer;
    // otherwise this would last for the full three seconds.
    const std::string answer = client.read_to_end();
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer.substr(0, 200);
    EXPECT_NE(answer.find("Content-Type: text/html; charset=utf-8\r\n"), std::string::npos);
    EXPECT_NE(answer.find("Content-Security-Policy: default-src 'none';"), std::string::npos);
    EXPECT_NE(answer.find("<ol id=\"lines\""), std::string::npos);
    EXPECT_NE(answer.find("new EventSource("), std::string::npos);  // the script is inlined
    EXPECT_EQ(answer.find("Access-Control-"), std::string::npos);
    EXPECT_TRUE(client.ended());  // one request per connection
  }
  struct Case {
    std::string request;
    std::string status_line;
  };
  const std::string host = "Host: " + host_of(port) + "\r\n";
  // The HTTP/1.0 case has no Host header and is refused like a wrong host, with the answer in the
  // request's own version. The DELETE case shows that the method is checked on the events path
  // too.
  const Case cases[] = {
      {"GET /overlay/ffeeddccbbaa99887766554433221100 HTTP/1.1\r\n" + host + "\r\n",
       "HTTP/1.1 404 Not Found"},
      {"GET /overlay/" + TOKEN + "/other HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 404 Not Found"},
      {"GET /favicon.ico HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 404 Not Found"},
      {"GET " + page_path() + " HTTP/1.1\r\nHost: rebound.example:" + std::to_string(port) + "\r\n\r\n",
       "HTTP/1.1 403 Forbidden"},
      {"GET " + page_path() + " HTTP/1.1\r\nHost: 127.0.0.1:1\r\n\r\n", "HTTP/1.1 403 Forbidden"},
      {"GET " + page_path() + " HTTP/1.0\r\n\r\n", "HTTP/1.0 403 Forbidden"},
      {"POST " + page_path() + " HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n",
       "HTTP/1.1 405 Method Not Allowed"},
      {"DELETE " + events_path() + " HTTP/1.1\r\n" + host + "Origin: http://evil.example\r\n\r\n",
       "HTTP/1.1 405 Method Not Allowed"},
  };
  for (const auto& c : cases) {
    Client client(port);
    client.send(c.request);
    const std::string answer = client.read_to_end();
    EXPECT_TRUE(answer.starts_with(c.status_line + "\r\n")) << c.request << "->\n" << answer;
    EXPECT_NE(answer.find("Content-Length: 0\r\n"), std::string::npos) << answer;
    EXPECT_TRUE(answer.ends_with("\r\n\r\n")) << answer;  // no body at all
    EXPECT_EQ(answer.find("Access-Control-"), std::string::npos) << answer;
    if (c.status_line.find("405") != std::string::npos) {
      EXPECT_NE(answer.find("Allow: GET\r\n"), std::string::npos);
    }
  }
  // Garbage instead of a request ends the connection without an answer.
  Client garbage(port);
  // The explicit length of 6 keeps the NUL inside the bytes, where a plain literal would stop at
  // it. The blank line after them completes a head, so the server need not wait for more input.
  garbage.send(std::string("\x16\x03\x01\x00\xff\x01", 6) + "\r\n\r\n");
  EXPECT_EQ(garbage.read_to_end(), "");
  EXPECT_TRUE(garbage.ended());
}

TEST_F(OverlayServerTest, ListensOnLoopbackOnly) {
  start();
  const auto outside = outside_address();
  if (!outside) GTEST_SKIP() << "this machine has no IPv4 address outside loopback";
  // The port is the same as on loopback. A listener bound to all interfaces would accept this
  // connection.
  Client from_outside(port, outside->c_str());
  EXPECT_FALSE(from_outside.connected()) << "connected through " << *outside;
  // This shows that the port is really being served, without which the refusal above would prove
  // nothing.
  Client from_inside(port);
  EXPECT_TRUE(from_inside.connected());
}

// Connections that never finish a request cannot keep a browser out: each new one takes the
// oldest one's place, and none outlives the header time-out. Streams have places of their own.
TEST_F(OverlayServerTest, HalfOpenConnectionsNeverKeepAPageOutAndStreamsHaveTheirOwnPlaces) {
  start();
  std::vector<std::unique_ptr<Client>> half_open;
  const auto hold_twenty = [&] {
    half_open.clear();
    for (int i = 0; i < 20; ++i) {
      half_open.push_back(std::make_unique<Client>(port));
      ASSERT_TRUE(half_open.back()->connected());
      half_open.back()->send("GET " + page_path() + " HTTP/1.1\r\n");  // and never the rest
    }
  };
  hold_twenty();
  const auto asked = std::chrono::steady_clock::now();
  Client page(port);
  page.get(page_path(), host_of(port));
  EXPECT_TRUE(page.read_to_end(2000ms).starts_with("HTTP/1.1 200 OK")) << "a page fetch behind 20 half-open";
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 2s);

  std::vector<std::unique_ptr<Client>> streams;
  for (int i = 0; i < 16; ++i) {
    hold_twenty();  // renewed between streams, as an attack would
    streams.push_back(std::make_unique<Client>(port));
    streams.back()->get(events_path(), host_of(port));
    EXPECT_NE(streams.back()->read_until("retry: ").find("HTTP/1.1 200 OK"), std::string::npos)
        << "stream " << i;
  }
  Client seventeenth(port);
  seventeenth.get(events_path(), host_of(port));
  EXPECT_TRUE(seventeenth.read_to_end().starts_with("HTTP/1.1 503 Service Unavailable"));
  for (const auto& stream : streams) EXPECT_FALSE(stream->ended());

  // The header time-out ends what is left of the half-open ones.
  for (const auto& held : half_open) {
    held->read_to_end(2500ms);
    EXPECT_TRUE(held->ended());
  }
}

// A request with a body is answered, the body read and dropped, and the answer not lost to
// a reset of the connection.
TEST_F(OverlayServerTest, ARequestBodyIsDrainedSoItsAnswerArrives) {
  start();
  const std::string host = "Host: " + host_of(port) + "\r\n";
  const std::string cases[] = {
      "POST " + page_path() + " HTTP/1.1\r\n" + host + "Content-Length: 11\r\n\r\nhello=world",
      "POST " + events_path() + " HTTP/1.1\r\n" + host + "Content-Length: 40000\r\n\r\n" +
          std::string(40000, 'x'),
      "PUT " + page_path() + " HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n4000\r\n" +
          std::string(0x4000, 'y') + "\r\n0\r\n\r\n",
  };
  for (const std::string& request : cases) {
    Client client(port);
    client.send(request);
    std::this_thread::sleep_for(50ms);  // the answer and the close are sent before the client reads
    EXPECT_TRUE(client.read_to_end().starts_with("HTTP/1.1 405 Method Not Allowed\r\n"))
        << request.substr(0, 60);
    EXPECT_TRUE(client.ended());
  }
}

TEST_F(OverlayServerTest, DropsAConnectionThatSendsNoWholeRequestInTime) {
  OverlayServerOptions options;
  options.request_timeout_ms = 100;
  start(options);
  Client slow(port);
  // The request line is valid but the blank line that ends the head never follows, so the server
  // keeps waiting until its limit of 100 ms.
  slow.send("GET " + page_path() + " HTTP/1.1\r\n");
  EXPECT_EQ(slow.read_to_end(1000ms), "");
  // The empty text alone could also mean that the client's own 1000 ms ran out. This check shows
  // that the server closed the connection.
  EXPECT_TRUE(slow.ended());
}

TEST_F(OverlayServerTest, StreamsLinesViewerCountAndKeepAlives) {
  OverlayServerOptions options;
  options.keep_alive_ms = 150;
  start(options);
  // The count is published before a page is connected, so the opening of the stream must carry the
  // stored value.
  server->publish_viewer_line("[TikTok] 1.500");

  Client page(port);
  page.get(events_path(), host_of(port));
  const std::string viewers = "event: viewers\ndata: {\"text\":\"[TikTok] 1.500\"}\n\n";
  const std::string opening = page.read_until(viewers);
  // Four skips the line breaks that end the head. If they were missing, npos plus 4 would wrap
  // round to 3, and the assertion on the three-character head would stop the test.
  const std::size_t body_at = opening.find("\r\n\r\n") + 4;
  const std::string head = opening.substr(0, body_at);
  ASSERT_TRUE(head.starts_with("HTTP/1.1 200 OK\r\n")) << head;
  EXPECT_NE(head.find("Content-Type: text/event-stream; charset=utf-8\r\n"), std::string::npos);
  EXPECT_NE(head.find("Cache-Control: no-store\r\n"), std::string::npos);
  // The body runs until the connection ends: neither a length nor chunks.
  EXPECT_EQ(head.find("Content-Length"), std::string::npos);
  EXPECT_EQ(head.find("Transfer-Encoding"), std::string::npos);
  // The comparison covers the whole body so far: the retry interval comes first, then the current
  // count, and nothing stands between them.
  EXPECT_EQ(opening.substr(body_at), "retry: 1000\n\n" + viewers);
  page.forget();

  server->publish_line({"youtube", "[YouTube]", "#ff0000", RecordKind::comment, "Ana", "<i>oi</i>\nde novo"});
  server->publish_line({"tiktok2", "[TikTok 2]", "#25f4ee", RecordKind::follow, "Bia", ""});
  server->publish_viewer_line("[TikTok] 1.500");  // unchanged: not sent again
  server->publish_viewer_line("");
  // The emptied count is published last, so once its frame is here the earlier ones have arrived
  // as well.
  const std::string events = page.read_until("data: {\"text\":\"\"}\n\n");
  std::vector<std::string> frames;
  // Each frame keeps its closing blank line, and the search resumes two characters after the place
  // where that line was found.
  for (std::size_t at = 0, end; (end = events.find("\n\n", at)) != std::string::npos; at = end + 2)
    frames.push_back(events.substr(at, end + 2 - at));
  ASSERT_EQ(frames.size(), 3u) << events;
  EXPECT_TRUE(frames[0].starts_with("event: line\nid: ")) << frames[0];
  // The part of the id before the dash belongs to the server's run and is not known here, so just
  // the number after it is checked. Numbering starts at 1 and the next line gets 2.
  EXPECT_NE(frames[0].find("-1\ndata: {\"author\":\"Ana\""), std::string::npos) << frames[0];
  EXPECT_NE(frames[0].find("\"text\":\"<i>oi</i>\\nde novo\""), std::string::npos) << frames[0];
  EXPECT_NE(frames[1].find("-2\ndata: {\"author\":\"Bia\""), std::string::npos) << frames[1];
  EXPECT_NE(frames[1].find("\"kind\":\"follow\""), std::string::npos) << frames[1];
  EXPECT_EQ(frames[2], "event: viewers\ndata: {\"text\":\"\"}\n\n");
  page.forget();

  // Two keep-alives, one interval apart, while nothing else happens.
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(page.read_until(std::string(SSE_KEEP_ALIVE) + std::string(SSE_KEEP_ALIVE), 2000ms),
            std::string(SSE_KEEP_ALIVE) + std::string(SSE_KEEP_ALIVE));
  const auto waited = std::chrono::steady_clock::now() - before;
  // The first keep-alive may come early, since its interval can have begun before the clock was
  // read, but the second needs a full 150 ms after it. The upper bound leaves room for a slow
  // machine.
  EXPECT_GE(waited, 150ms);
  EXPECT_LT(waited, 1500ms);
}

TEST_F(OverlayServerTest, AReconnectingPageGetsOnlyWhatItMissed) {
  start();
  // No page is connected yet, so the server has to keep these lines for pages that come later.
  for (const char* text : {"um", "dois", "tres"})
    server->publish_line({"tiktok", "[TikTok 1]", "#fe2c55", RecordKind::comment, "Ana", text});

  Client first(port);
  first.get(events_path(), host_of(port));
  const std::string all = first.read_until("\"text\":\"tres\"");
  ASSERT_NE(all.find("\"text\":\"um\""), std::string::npos) << all;
  // Four skips the id label, and the value runs to the end of its line. From an id such as 17-1
  // the part before the dash, 17, is then taken as the run.
  const auto id_at = all.find("id: ") + 4;
  const std::string first_id = all.substr(id_at, all.find('\n', id_at) - id_at);  // "<run>-1"
  const std::string run = first_id.substr(0, first_id.find('-'));

  Client again(port);
  // The header says that the second line was the last one seen, so just the third is due.
  again.get(events_path(), host_of(port), "Last-Event-ID: " + run + "-2\r\n");
  // The third line was published last, so if the first two were replayed they would already be in
  // this text.
  const std::string missed = again.read_until("\"text\":\"tres\"");
  EXPECT_EQ(missed.find("\"text\":\"um\""), std::string::npos) << missed;
  EXPECT_EQ(missed.find("\"text\":\"dois\""), std::string::npos) << missed;
  EXPECT_NE(missed.find("\"text\":\"tres\""), std::string::npos) << missed;

  // An id from an earlier run of the program: everything this run has.
  Client restarted(port);
  // The number 99 is higher than any given out in this run. Comparing numbers without the run
  // would therefore send nothing, and the page would miss all three lines.
  restarted.get(events_path(), host_of(port), "Last-Event-ID: 1-99\r\n");
  EXPECT_NE(restarted.read_until("\"text\":\"tres\"").find("\"text\":\"um\""), std::string::npos);
}

// A moderator's deletion reaches the open pages as an event of its own, and a page that opens
// afterwards never gets the deleted line from the kept ones.
TEST_F(OverlayServerTest, DeletedLinesLeaveTheOpenPagesAndTheKeptLines) {
  start();
  Client page(port);
  page.get(events_path(), host_of(port));
  page.read_until("retry: ");
  server->publish_line({"twitch", "[Twitch]", "#9146ff", RecordKind::comment, "Ana", "fica", "m1", "ana"});
  server->publish_line({"twitch", "[Twitch]", "#9146ff", RecordKind::comment, "Troll", "sai", "m2", "troll"});
  server->remove_lines({"twitch", "m2", ""});
  const std::string removal = R"(event: removed
data: {"id":"m2","platform":"twitch","sender":""})";
  const std::string events = page.read_until(removal);
  EXPECT_NE(events.find(removal), std::string::npos) << events;
  EXPECT_NE(events.find("\"id\":\"m2\",\"kind\":\"comment\""), std::string::npos) << events;

  Client later(port);
  later.get(events_path(), host_of(port));
  server->publish_line({"twitch", "[Twitch]", "#9146ff", RecordKind::comment, "Bia", "depois", "m3", "bia"});
  const std::string kept = later.read_until("\"text\":\"depois\"");
  EXPECT_NE(kept.find("\"text\":\"fica\""), std::string::npos) << kept;
  EXPECT_EQ(kept.find("\"text\":\"sai\""), std::string::npos) << kept;
}

TEST_F(OverlayServerTest, StopEndsTheStreamsAndTheSamePortServesAgain) {
  start();
  Client page(port);
  page.get(events_path(), host_of(port));
  // Waiting for the opening frame makes sure that the stream is running when stop() is called, so
  // the test covers an open stream and not a pending request.
  page.read_until("retry: ");
  server->stop();
  EXPECT_FALSE(server->running());
  page.read_to_end();
  EXPECT_TRUE(page.ended());
  EXPECT_FALSE(Client(port).connected());

  // The page's address stays valid: the next start takes the same port at once.
  const WebOverlayStart again = server->start(port, TOKEN);
  EXPECT_EQ(again.port, port) << again.detail;
  Client back(port);
  back.get(page_path(), host_of(port));
  EXPECT_TRUE(back.read_to_end().starts_with("HTTP/1.1 200 OK"));

  // A second server on a port in use says so.
  OverlayServer other;
  // The first server is still running on this port, so the bind has to fail. The result then
  // carries port 0 beside the error.
  const WebOverlayStart busy = other.start(port, TOKEN);
  EXPECT_EQ(busy.port, 0);
  EXPECT_EQ(busy.error, WebOverlayStartError::port_in_use) << busy.detail;
}

// A stream that ended with its last lines would leave them frozen on the streamer's scene.
TEST_F(OverlayServerTest, StopTellsEachPageToEmptyItselfBeforeItsStreamEnds) {
  start();
  Client page(port);
  page.get(events_path(), host_of(port));
  page.read_until("retry: ");
  server->publish_line({"tiktok", "[TikTok 1]", "#fe2c55", RecordKind::comment, "Ana", "oi"});
  page.read_until("\"text\":\"oi\"");
  page.forget();
  server->stop();
  const std::string last = page.read_to_end();
  EXPECT_TRUE(page.ended());
  EXPECT_EQ(last, "event: clear\ndata: {}\n\n");
}

TEST(OverlayToken, IsFreshRandomHex) {
  const std::string a = new_web_overlay_token();
  const std::string b = new_web_overlay_token();
  EXPECT_TRUE(is_web_overlay_token(a)) << a;
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace vocarel

namespace vocarel {
namespace {

// The page's speech over the wire: a phrase announced on the stream, its audio served once to
// the page that asks, its end taken from that page alone, and 404 for everything else.
TEST_F(OverlayServerTest, ServesAPhrasesAudioOnceToThePageThatAsksAndTakesItsEndFromItAlone) {
  auto speech = std::make_shared<PageSpeech>();
  speech->set_outputs({true, false});
  OverlayServerOptions options;
  options.speech = speech;
  start(options);
  Client stream(port);
  stream.get(events_path(), host_of(port));
  stream.read_until("retry:");

  std::atomic<bool> stop{false};
  auto playing = std::async(std::launch::async, [&] {
    return speech->deliver(PhraseAudio{"audio/mpeg", "ID3-mp3-bytes"}, 0.8, 10000ms, stop, [] {});
  });
  const std::string frame = stream.read_until("\"volume\":0.8}\n\n");
  ASSERT_NE(frame.find("event: speech\ndata: {\"id\":\"p1\",\"mime\":\"audio/mpeg\",\"volume\":0.8}\n\n"),
            std::string::npos)
      << frame;

  const std::string host = "Host: " + host_of(port) + "\r\n";
  const std::string audio = page_path() + "/speech/p1";
  const auto ask = [&](const std::string& request) {
    Client client(port);
    client.send(request);
    return client.read_to_end();
  };
  EXPECT_TRUE(
      ask("GET /overlay/ffeeddccbbaa99887766554433221100/speech/p1?page=a1 HTTP/1.1\r\n" + host + "\r\n")
          .starts_with("HTTP/1.1 404 "))
      << "served with a wrong token";
  EXPECT_TRUE(ask("GET " + audio + " HTTP/1.1\r\n" + host + "\r\n").starts_with("HTTP/1.1 404 "))
      << "no page id";
  const std::string served = ask("GET " + audio + "?page=a1 HTTP/1.1\r\n" + host + "\r\n");
  EXPECT_TRUE(served.starts_with("HTTP/1.1 200 OK\r\n")) << served;
  EXPECT_NE(served.find("Content-Type: audio/mpeg\r\n"), std::string::npos);
  EXPECT_NE(served.find("Cache-Control: no-store\r\n"), std::string::npos);
  EXPECT_TRUE(served.ends_with("\r\n\r\nID3-mp3-bytes")) << served;
  EXPECT_TRUE(ask("GET " + audio + "?page=a1 HTTP/1.1\r\n" + host + "\r\n").starts_with("HTTP/1.1 404 "))
      << "a used id served again";
  EXPECT_TRUE(ask("GET " + audio + "?page=b2 HTTP/1.1\r\n" + host + "\r\n").starts_with("HTTP/1.1 404 "))
      << "served to a second page";

  const std::string ended = audio + "/ended";
  EXPECT_TRUE(ask("POST " + ended + "?page=b2 HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n")
                  .starts_with("HTTP/1.1 404 "))
      << "ended by another page";
  EXPECT_TRUE(ask("GET " + ended + "?page=a1 HTTP/1.1\r\n" + host + "\r\n").starts_with("HTTP/1.1 404 "));
  EXPECT_EQ(playing.wait_for(50ms), std::future_status::timeout) << "the queue went on before the page's end";
  EXPECT_TRUE(ask("POST " + ended + "?page=a1 HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n")
                  .starts_with("HTTP/1.1 204 "));
  ASSERT_EQ(playing.wait_for(2s), std::future_status::ready);
  EXPECT_EQ(playing.get().end, "page");
  EXPECT_TRUE(ask("POST " + ended + "?page=a1 HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n")
                  .starts_with("HTTP/1.1 404 "))
      << "a used id ended again";
  // Another site's page cannot reach it under a name of its own.
  EXPECT_TRUE(
      ask("GET " + audio + "?page=a1 HTTP/1.1\r\nHost: rebound.example:" + std::to_string(port) + "\r\n\r\n")
          .starts_with("HTTP/1.1 403 "));

  speech->control(PageSpeechEvent::Kind::pause);
  EXPECT_NE(stream.read_until("pause").find("event: speech_control\ndata: {\"action\":\"pause\"}"),
            std::string::npos);
  server->stop();
}

}  // namespace
}  // namespace vocarel
