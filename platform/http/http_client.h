// A small HTTP(S) client interface: GET and POST with per-request headers, a response
// decoded as UTF-8 text, and a cancel switch that another thread may flip mid-request.
//
// Usage:
//   auto http = vocarel::make_http_client();              // libcurl, production defaults
//   HttpResponse r = http->get("https://example.org/x");
//   if (r.ok()) use(r.body);                             // 2xx with the whole body read
//   else if (!r.completed) log(r.error);                 // no answer: refused, time-out, ...
//   r = http->post(url, {{"Accept", "application/json"}}, bytes, "application/json");
//
// Redirects are followed (http and https only), TLS certificates are always verified,
// the "User-Agent" header comes from HttpOptions, and a request ends with an error when
// connecting takes longer than connect_timeout_ms or no data moves for stall_timeout_ms.
// One client runs one request at a time; cancel() is the only call safe from other threads.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vocarel {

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
  // answer counts too).
  long stall_timeout_ms = 10000;
  std::string user_agent = "Mozilla/5.0";
  long max_redirects = 10;
};

struct HttpResponse {
  // True when the server answered with a status line (any status); false when the
  // request never got an answer: refused, timed out, cancelled, malformed reply.
  bool completed = false;
  long status = 0;
  // The whole body as text: decoded as UTF-8 with invalid bytes dropped.
  std::string body;
  // Why the request failed when completed is false.
  std::string error;

  bool ok() const { return completed && status >= 200 && status < 300; }
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;

  virtual HttpResponse get(const std::string& url, const HttpHeaders& headers = {}) = 0;
  // Sends body as-is with the given Content-Type.
  virtual HttpResponse post(const std::string& url, const HttpHeaders& headers, std::string_view body,
                            const std::string& content_type) = 0;
  // Aborts the request in flight (within about a second) and makes every later request
  // of this client fail at once with the error "cancelled". Safe from any thread.
  virtual void cancel() = 0;
};

// The libcurl implementation.
std::shared_ptr<HttpClient> make_http_client(const HttpOptions& options = {});

}  // namespace vocarel
