// The HTTP client against a loopback site whose answers are written out byte for byte:
// headers in and out, the cookie store, redirects, compressed bodies, the deadline, the body
// cap and cancel. The cookie rules are checked on the store alone, as a table.
#include <gtest/gtest.h>
#include <zlib.h>

#include <thread>

#include "platform/http/cookie_store.h"
#include "platform/http/curl_http_client.h"
#include "tests/http/loopback_site.h"

namespace vocarel::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Compresses the text in a single deflate call, which works because the output buffer is sized for
// the worst case beforehand.
std::string gzip(const std::string& text) {
  z_stream stream{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
  // wrapper, as Content-Encoding: gzip requires.
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // The bound depends on the stream's settings, so it is asked for only after deflateInit2.
  std::string out(deflateBound(&stream, text.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  // Cuts the buffer to the bytes written; otherwise zero padding would follow the gzip trailer and
  // be sent as part of the body.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

Url url(const std::string& text) { return parse_url(text).value(); }

LoopbackSite::Answer ok(const std::string& body,
                        std::vector<std::pair<std::string, std::string>> headers = {}) {
  return {LoopbackSite::response(200, headers, body), 0ms};
}

// The location may be a path or a full URL. The empty body still gets Content-Length: 0, so the
// client knows the answer has ended and can reuse the connection.
LoopbackSite::Answer redirect(int status, const std::string& location) {
  return {LoopbackSite::response(status, {{"Location", location}}, ""), 0ms};
}

// Each case absorbs one Set-Cookie value as if it came from `set_by`, then asks which Cookie
// header a request would carry. An empty expectation covers both a cookie refused on arrival and
// one kept but not sent to that address.
TEST(CookieStore, ScopesCookiesAsABrowserDoes) {
  struct Case {
    const char* name;
    const char* set_by;
    const char* set_cookie;
    const char* request;
    const char* expected;  // the Cookie header for `request`
  };
  // Two path examples: a cookie set by /api/v1/room without a Path gets the folder /api/v1, so
  // /api/v1/other receives it and /api/v2 does not. Path=/api covers /api/x but not /apis, since a
  // match must end at a slash or at the end of the path.
  const std::vector<Case> cases = {
      {"host-only", "https://www.tiktok.com/live", "a=1", "https://www.tiktok.com/x", "a=1"},
      {"host-only skips sub-domains", "https://tiktok.com/", "a=1", "https://www.tiktok.com/", ""},
      {"domain cookie reaches sub-domains", "https://www.tiktok.com/", "a=1; Domain=.tiktok.com",
       "https://webcast.tiktok.com/", "a=1"},
      {"domain of another site is refused", "https://www.tiktok.com/", "a=1; Domain=example.com",
       "https://example.com/", ""},
      {"a whole top-level domain is refused", "https://www.tiktok.com/", "a=1; Domain=com", "https://x.com/",
       ""},
      {"no domain cookies on an address", "http://127.0.0.1/", "a=1; Domain=0.0.1", "http://127.0.0.1/", ""},
      {"default path is the folder", "https://h.org/api/v1/room", "a=1", "https://h.org/api/v1/other", "a=1"},
      {"outside the default path", "https://h.org/api/v1/room", "a=1", "https://h.org/api/v2", ""},
      {"path prefix stops at a slash", "https://h.org/", "a=1; Path=/api", "https://h.org/apis", ""},
      {"path covers its sub-paths", "https://h.org/", "a=1; Path=/api", "https://h.org/api/x?q=1", "a=1"},
      {"secure not sent over plain text", "https://h.org/", "a=1; Secure", "http://h.org/", ""},
      {"secure sent over TLS", "https://h.org/", "a=1; Secure", "https://h.org/", "a=1"},
      {"secure from plain text is refused", "http://h.org/", "a=1; Secure", "https://h.org/", ""},
      {"this machine counts as secure", "http://127.0.0.1:8080/", "a=1; Secure", "http://127.0.0.1:9/",
       "a=1"},
      {"max-age zero", "https://h.org/", "a=1; Max-Age=0", "https://h.org/", ""},
      {"expired date", "https://h.org/", "a=1; Expires=Thu, 01 Jan 1970 00:00:00 GMT", "https://h.org/", ""},
      {"future date", "https://h.org/", "a=1; Expires=Wed, 21-Oct-2099 07:28:00 GMT", "https://h.org/",
       "a=1"},
      {"no name", "https://h.org/", "=1", "https://h.org/", ""},
      {"no equals sign", "https://h.org/", "flag", "https://h.org/", ""},
      {"a line break cannot get in", "https://h.org/", "a=1\r\nX-Evil: 1", "https://h.org/", ""},
  };
  for (const Case& c : cases) {
    // A new store for each case, so that no cookie from an earlier row can satisfy a later one.
    CookieStore store;
    store.absorb(url(c.set_by), c.set_cookie);
    EXPECT_EQ(store.header_for(url(c.request)), c.expected) << c.name;
  }
}

TEST(CookieStore, ReplacesDeletesAndOrdersLongerPathsFirst) {
  CookieStore store;
  const Url site = url("https://h.org/");
  store.absorb(site, "a=1");
  store.absorb(site, "b=2; Path=/api");
  store.absorb(site, "c=3");
  store.absorb(site, "a=changed");
  // b comes first for its longer path, /api. The changed a keeps the place of the first a, so it
  // still stands before c, which was stored earlier than the change.
  EXPECT_EQ(store.header_for(url("https://h.org/api/x")), "b=2; a=changed; c=3");
  store.absorb(site, "c=gone; Max-Age=-1");
  store.set(site, "d", "4");
  // The negative Max-Age removed c, and b is absent only because its path does not cover "/".
  EXPECT_EQ(store.header_for(url("https://h.org/")), "a=changed; d=4");
  EXPECT_EQ(store.header_for(url("https://other.org/")), "");
  // The store already holds a, b and d, so adding MAX_COOKIES + 5 new names pushes out at least
  // eight, and a is among the earliest.
  for (int i = 0; i < static_cast<int>(CookieStore::MAX_COOKIES) + 5; ++i)
    store.set(site, "n" + std::to_string(i), "v");
  EXPECT_EQ(store.header_for(site).find("a=changed"), std::string::npos) << "the oldest made room";
}

TEST(HttpClient, SendsHeadersAndKeepsEveryHeaderOfTheAnswer) {
  LoopbackSite site;
  // Both names occur twice, with the pairs interleaved, to show that the client neither merges
  // repeated headers nor loses their order.
  site.on("/cookies", ok("body", {{"Set-Cookie", "a=1; Path=/"},
                                  {"X-Many", "one"},
                                  {"Set-Cookie", "b=2; Path=/; HttpOnly"},
                                  {"X-Many", "two"}}));
  site.on("/echo", ok("echo"));
  auto store = std::make_shared<CookieStore>();
  HttpOptions options;
  options.cookies = store;
  auto http = make_http_client(options);

  // Only the header with the line break is dropped; the request itself still goes out with X-Test.
  const HttpResponse answer =
      http->get(site.url() + "/cookies", {{"X-Test", "1"}, {"X-Bad", "1\r\nX-Evil: 1"}});
  ASSERT_TRUE(answer.ok()) << answer.error;
  // The site sent "Set-Cookie", so a match here also shows that the lookup ignores case.
  EXPECT_EQ(answer.header_values("set-cookie"),
            (std::vector<std::string>{"a=1; Path=/", "b=2; Path=/; HttpOnly"}));
  EXPECT_EQ(answer.header_values("x-many"), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(answer.header("content-length"), "4");

  const HttpResponse echo = http->get(site.url() + "/echo", {{"Cookie", "given=0"}});
  ASSERT_TRUE(echo.ok()) << echo.error;
  const auto seen = site.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].header("x-test"), "1");
  EXPECT_FALSE(seen[0].has("x-bad")) << "a header with a line break is not sent";
  EXPECT_FALSE(seen[0].has("x-evil"));
  // The store was still empty when the first request left; its cookies arrived with the answer.
  EXPECT_FALSE(seen[0].has("cookie"));
  // The caller's own Cookie value and the stored cookies are joined into one header, the caller's
  // first.
  EXPECT_EQ(seen[1].header("cookie"), "given=0; a=1; b=2");
}

TEST(HttpClient, RedirectsOnOrOffAndCredentialsStayWithTheirHost) {
  LoopbackSite site;
  // The same server and port under another name: to the client this is a different host, yet its
  // requests land in the same record.
  const std::string other_host = site.url("localhost");
  site.on("/start", {LoopbackSite::response(302, {{"Location", "/same"}, {"Set-Cookie", "hop=1"}}, ""), 0ms});
  site.on("/same", redirect(301, other_host + "/away"));
  site.on("/away", ok("away"));
  site.on("/post", redirect(303, "/landing"));
  site.on("/keep", redirect(307, "/landing"));
  site.on("/landing", ok("landed"));
  site.on("/loop", redirect(302, "/loop"));
  HttpOptions options;
  options.cookies = std::make_shared<CookieStore>();
  // The chain from /start needs two redirects, to /same and then /away, and stays within the
  // limit. /loop points at itself and must run into it.
  options.max_redirects = 3;
  auto http = make_http_client(options);

  HttpRequest request;
  request.url = site.url() + "/start";
  request.headers = {
      {"Cookie", "given=1"}, {"X-Api-Key", "k"}, {"Authorization", "Bearer t"}, {"X-Other", "o"}};
  // The same request is sent twice, first without following, so the 302 itself can be inspected
  // and only one request reaches the site.
  request.follow_redirects = false;
  HttpResponse answer = http->send(request);
  EXPECT_EQ(answer.status, 302);
  EXPECT_EQ(answer.header("location"), "/same");
  EXPECT_EQ(site.requests().size(), 1u);

  request.follow_redirects = true;
  answer = http->send(request);
  ASSERT_TRUE(answer.ok()) << answer.error;
  EXPECT_EQ(answer.body, "away");
  auto seen = site.requests();
  // Index 0 is the unfollowed /start, 1 is /start again, 2 is /same and 3 is /away under the other
  // host name.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[2].target, "/same");
  EXPECT_EQ(seen[2].header("cookie"), "given=1; hop=1") << "same host: the stored hop cookie too";
  EXPECT_EQ(seen[2].header("x-api-key"), "k");
  // The URL has a colon after "http" too, so the port is taken from behind the last one.
  EXPECT_EQ(seen[3].header("host"), "localhost:" + other_host.substr(other_host.rfind(':') + 1));
  for (const char* credential : {"cookie", "x-api-key", "authorization"})
    EXPECT_FALSE(seen[3].has(credential)) << credential << " went to another host";
  EXPECT_EQ(seen[3].header("x-other"), "o");

  answer = http->post(site.url() + "/post", {}, "data", "text/plain");
  EXPECT_EQ(answer.body, "landed");
  answer = http->post(site.url() + "/keep", {}, "data", "text/plain");
  EXPECT_EQ(answer.body, "landed");
  seen = site.requests();
  // After the first four come /post, its /landing, /keep and its /landing, at indices 4 to 7.
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_EQ(seen[5].method, "GET") << "303 fetches the new address";
  EXPECT_EQ(seen[5].body, "");
  EXPECT_EQ(seen[7].method, "POST") << "307 repeats the request";
  EXPECT_EQ(seen[7].body, "data");

  answer = http->get(site.url() + "/loop");
  EXPECT_FALSE(answer.completed);
  EXPECT_EQ(answer.failure, HttpFailure::too_many_redirects);
}

TEST(HttpClient, BodiesLimitsAndTheDeadline) {
  LoopbackSite site;
  // 5012 bytes once decoded: 12 for the markup and the word, whose last letter takes two bytes,
  // plus 5000 repeats. The repeats compress to far less than the cap of 5011 used below, so that
  // case fails only if the decoded size is what counts.
  const std::string page = "<p>caf\xC3\xA9</p>" + std::string(5000, 'x');
  site.on("/gzip", ok(gzip(page), {{"Content-Encoding", "gzip"}}));
  site.on("/broken-gzip", ok("not gzip at all", {{"Content-Encoding", "gzip"}}));
  // 0xFF and 0xFE cannot occur in UTF-8. A text request drops them and gives "ok end", while a
  // request for bytes keeps them.
  site.on("/bytes", ok("ok\xFF\xFE end"));
  // Tried with caps of 10000 and 9999, which shows that a body of exactly the cap is still
  // accepted.
  site.on("/big", ok(std::string(10000, 'b')));
  site.on("/slow", {LoopbackSite::response(200, {}, "late"), 3000ms});
  auto http = make_http_client();

  // A timeout of 0 ms does not expire at once: the cases that use it are decided by the body
  // alone.
  struct Case {
    const char* path;
    bool text;
    std::size_t cap;
    std::chrono::milliseconds timeout;
    HttpFailure failure;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"/gzip", true, 1 << 20, 0ms, HttpFailure::none, page},
      {"/gzip", true, page.size() - 1, 0ms, HttpFailure::body_too_large, ""},  // the decoded size counts
      {"/broken-gzip", true, 1 << 20, 0ms, HttpFailure::bad_encoding, ""},
      {"/bytes", true, 1 << 20, 0ms, HttpFailure::none, "ok end"},
      {"/bytes", false, 1 << 20, 0ms, HttpFailure::none, "ok\xFF\xFE end"},
      {"/big", true, 10000, 0ms, HttpFailure::none, std::string(10000, 'b')},
      {"/big", true, 9999, 0ms, HttpFailure::body_too_large, ""},
      {"/slow", true, 1 << 20, 300ms, HttpFailure::timed_out, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    HttpRequest request;
    request.url = site.url() + c.path;
    request.text = c.text;
    request.max_body_bytes = c.cap;
    request.timeout = c.timeout;
    const auto started = Clock::now();
    const HttpResponse answer = http->send(request);
    EXPECT_EQ(answer.failure, c.failure) << answer.error;
    EXPECT_EQ(answer.completed, c.failure == HttpFailure::none);
    if (answer.completed) {
      EXPECT_EQ(answer.body, c.body);
    } else {
      EXPECT_FALSE(answer.error.empty());
    }
    if (c.timeout.count() > 0) {
      // For 300 ms the limit is one second, well short of the site's three-second delay, so the
      // client must have given up by itself rather than waited for the answer.
      EXPECT_LT(Clock::now() - started, c.timeout + 700ms);
    }
  }
  const HttpResponse plain = http->get("http://example.com/");
  // Plain HTTP worked for the loopback address above, but it is refused for a host elsewhere.
  EXPECT_EQ(plain.failure, HttpFailure::insecure) << "refused before any connection";
  EXPECT_EQ(http->get("ftp://127.0.0.1/").failure, HttpFailure::bad_url);
}

TEST(HttpClient, CancelEndsTheRequestWithinATenthOfASecond) {
  LoopbackSite site;
  site.on("/slow", {LoopbackSite::response(200, {}, "late"), 5000ms});
  auto http = make_http_client();
  Clock::time_point cancelled_at;
  // Cancels from a second thread while get() blocks on this one, long before the five-second
  // answer is due.
  std::thread canceller([&] {
    std::this_thread::sleep_for(300ms);
    cancelled_at = Clock::now();
    http->cancel();
  });
  const HttpResponse answer = http->get(site.url() + "/slow");
  // Taken before the join, so that waiting for the thread does not count. cancelled_at is read
  // only after the join, since the other thread writes it.
  const auto ended_at = Clock::now();
  canceller.join();
  EXPECT_EQ(answer.failure, HttpFailure::cancelled);
  EXPECT_EQ(answer.error, "cancelled");
  EXPECT_LT(ended_at - cancelled_at, 100ms);
  EXPECT_EQ(http->get(site.url() + "/slow").failure, HttpFailure::cancelled) << "stays cancelled";
  // The second get() failed without reaching the site, which has still seen one request.
  EXPECT_EQ(site.requests().size(), 1u);
}

}  // namespace
}  // namespace vocarel::testing
