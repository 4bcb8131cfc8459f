// The HTTP(S) client the sources and the voice listener use: GET and POST with per-request
// headers, every response header kept, an optional cookie store, redirects on or off per
// request, compressed bodies decoded, a deadline for the whole request, a body size cap,
// and a cancel switch that another thread may flip mid-request.
//
// Usage:
//   HttpResponse r = http->get("https://example.org/x");
//   if (r.ok()) use(r.body);                             // 2xx with the whole body read
//   else if (!r.completed) log(r.error);                 // no answer: refused, time-out, ...
//   r = http->post(url, {{"Accept", "application/json"}}, bytes, "application/json");
//
//   HttpRequest request;
//   request.url = url;
//   request.follow_redirects = false;
//   request.timeout = std::chrono::seconds(5);          // for everything, redirects included
//   r = http->send(request);
//
// Only http and https are spoken, plain http only towards this machine; TLS certificates
// are always verified. When a redirect leads to another host, the request's credentials
// (Cookie, Authorization, X-Api-Key headers) stay behind; stored cookies go only where their
// domain and path allow. One client runs one request at a time; cancel() is the only call
// safe from other threads.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vocarel {

class CookieStore;

struct HttpHeader {
  std::string name;
  std::string value;
};
using HttpHeaders = std::vector<HttpHeader>;

struct HttpOptions {
  // HTTP/2 where the server offers it over TLS; plain http stays on HTTP/1.1.
  bool http2 = true;
  long connect_timeout_ms = 10000;
  // A request during which no byte moves for this long is abandoned (waiting for the
  // answer counts too). 0: only the request's own deadline applies.
  long stall_timeout_ms = 10000;
  std::string user_agent = "Mozilla/5.0";
  // Sent with every request, each unless the request gives a header of the same name.
  HttpHeaders default_headers;
  long max_redirects = 10;
  // Absorbs every Set-Cookie the client receives and sends what matches each request.
  // Absent: the client keeps no cookies.
  std::shared_ptr<CookieStore> cookies;
};

enum class HttpMethod { get, post };

struct HttpRequest {
  HttpMethod method = HttpMethod::get;
  std::string url;
  HttpHeaders headers;
  std::string body;  // sent as-is for a POST, with content_type
  std::string content_type;
  bool follow_redirects = true;
  // For the whole request, redirects included; zero: none beyond the client's time-outs.
  std::chrono::milliseconds timeout{0};
  // A larger (decoded) body ends the request with HttpFailure::body_too_large.
  std::size_t max_body_bytes = std::size_t{64} * 1024 * 1024;
  // The body decoded as UTF-8 with invalid bytes dropped; false keeps the bytes as sent.
  bool text = true;
};

// Why a request got no usable answer.
enum class HttpFailure {
  none,
  unavailable,  // libcurl could not be loaded
  bad_url,      // not an absolute http(s) URL
  insecure,     // plain http to another machine
  cancelled,
  timed_out,  // the request's deadline or the connect time-out passed
  stalled,    // no byte moved for the stall time-out
  host_not_found,
  refused,         // nobody accepted the connection
  untrusted_peer,  // the TLS certificate did not verify
  body_too_large,
  bad_encoding,  // a compressed body that does not decompress
  too_many_redirects,
  other,  // a malformed or cut answer, a reset connection, ...
};

struct HttpResponse {
  // True when the server answered with a status line (any status) and the whole body was
  // read; false when the request never got a complete answer.
  bool completed = false;
  long status = 0;
  // Names in lower case, in the order received (every Set-Cookie line among them).
  HttpHeaders headers;
  std::string body;
  // Why the request failed when completed is false, as a short English sentence.
  HttpFailure failure = HttpFailure::none;
  std::string error;

  bool ok() const { return completed && status >= 200 && status < 300; }
  // The first value of a header (name in lower case), or empty.
  std::string header(std::string_view name) const {
    for (const auto& field : headers)
      if (field.name == name) return field.value;
    return {};
  }
  std::vector<std::string> header_values(std::string_view name) const {
    std::vector<std::string> values;
    for (const auto& field : headers)
      if (field.name == name) values.push_back(field.value);
    return values;
  }
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;

  virtual HttpResponse send(const HttpRequest& request) = 0;
  // Aborts the request in flight within 100 ms and makes every later request of this
  // client fail at once with HttpFailure::cancelled. Safe from any thread.
  virtual void cancel() = 0;

  HttpResponse get(const std::string& url, const HttpHeaders& headers = {}) {
    HttpRequest request;
    request.url = url;
    request.headers = headers;
    return send(request);
  }
  // Sends body as-is with the given Content-Type.
  HttpResponse post(const std::string& url, const HttpHeaders& headers, std::string_view body,
                    const std::string& content_type) {
    HttpRequest request;
    request.method = HttpMethod::post;
    request.url = url;
    request.headers = headers;
    request.body = std::string(body);
    request.content_type = content_type;
    return send(request);
  }
};

}  // namespace vocarel
