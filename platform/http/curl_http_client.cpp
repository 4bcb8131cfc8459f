// libcurl implementation of HttpClient. Redirects are followed here rather than by libcurl,
// so that each hop's cookies are stored and credentials are dropped when the host changes.
#include "platform/http/curl_http_client.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>

#include "base/net/url.h"
#include "platform/curl_loader/curl_api.h"
#include "platform/http/cookie_store.h"
#include "platform/http/utf8_text.h"

namespace vocarel {
namespace {

using Clock = std::chrono::steady_clock;

// How long a request waits on its sockets before it looks at the cancel switch again.
constexpr int POLL_SLICE_MS = 20;

struct Body {
  std::string bytes;
  std::size_t limit = 0;
  bool too_large = false;
};

size_t append_body(char* data, size_t size, size_t count, void* user) {
  auto& body = *static_cast<Body*>(user);
  const size_t bytes = size * count;
  if (body.bytes.size() + bytes > body.limit) {
    body.too_large = true;
    return 0;  // aborts the transfer
  }
  body.bytes.append(data, bytes);
  return bytes;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// libcurl hands over one header line at a time, the status line included. A new status line
// starts a new response (after a "100 Continue"), so only the last one's headers are kept.
size_t collect_header(char* data, size_t size, size_t count, void* user) {
  auto& headers = *static_cast<HttpHeaders*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    headers.clear();
  } else if (!line.empty() && (line.front() == ' ' || line.front() == '\t') && !headers.empty()) {
    const std::string_view more = trim(line);
    if (!more.empty()) headers.back().value += " " + std::string(more);
  } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
    headers.push_back({ascii_lower(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1)))});
  }
  return size * count;
}

// What the progress callback watches during one request.
struct Progress {
  const std::atomic<bool>* cancelled = nullptr;
  std::chrono::milliseconds stall_timeout{0};
  Clock::time_point last_activity = Clock::now();
  curl_off_t downloaded = 0;
  curl_off_t uploaded = 0;
  bool stalled = false;
};

// libcurl calls this while data moves and while it waits; a non-zero answer aborts the
// transfer. That is how a request ends when no byte has moved for the stall time-out.
// (libcurl's own low-speed limit averages over several seconds, so after a POST's upload it
// would let a silent server hold the request for five seconds more than asked.)
int check_progress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
  auto& progress = *static_cast<Progress*>(user);
  if (progress.cancelled->load()) return 1;
  const auto now = Clock::now();
  if (downloaded != progress.downloaded || uploaded != progress.uploaded) {
    progress.downloaded = downloaded;
    progress.uploaded = uploaded;
    progress.last_activity = now;
  } else if (progress.stall_timeout.count() > 0 && now - progress.last_activity > progress.stall_timeout) {
    progress.stalled = true;
    return 1;
  }
  return 0;
}

struct HeaderList {
  const CurlApi& curl;
  curl_slist* list = nullptr;
  ~HeaderList() { curl.slist_free_all(list); }
  void add(const std::string& line) { list = curl.slist_append(list, line.c_str()); }
};

// A header line must not smuggle a second header (or a second request) into the request.
bool safe_header_text(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u == '\r' || u == '\n' || u == 0 || u == 0x7F;
  });
}

// Meant for the host they were given for, not for wherever it redirects.
bool is_credential(const std::string& name) {
  const std::string lower = ascii_lower(name);
  return lower == "cookie" || lower == "authorization" || lower == "proxy-authorization" ||
         lower == "x-api-key";
}

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

HttpResponse failed(HttpFailure failure, std::string error) {
  HttpResponse response;
  response.failure = failure;
  response.error = std::move(error);
  return response;
}

HttpFailure failure_of(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return HttpFailure::timed_out;
    case CURLE_COULDNT_RESOLVE_HOST:
      return HttpFailure::host_not_found;
    case CURLE_COULDNT_CONNECT:
      return HttpFailure::refused;
    case CURLE_PEER_FAILED_VERIFICATION:
      return HttpFailure::untrusted_peer;
    case CURLE_BAD_CONTENT_ENCODING:
      return HttpFailure::bad_encoding;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return HttpFailure::bad_url;
    default:
      return HttpFailure::other;
  }
}

// One hop of a request: what to send where.
struct Hop {
  Url url;
  std::string address;
  HttpMethod method = HttpMethod::get;
  HttpHeaders headers;
};

class CurlHttpClient final : public HttpClient {
 public:
  // libcurl is loaded and the handles made by the first request, on the thread that makes it.
  explicit CurlHttpClient(HttpOptions options) : _options(std::move(options)) {}
  ~CurlHttpClient() override {
    if (_easy) _curl->easy_cleanup(_easy);
    if (_multi) _curl->multi_cleanup(_multi);
  }
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  HttpResponse send(const HttpRequest& request) override {
    if (_cancelled.load()) return failed(HttpFailure::cancelled, "cancelled");
    if (auto unavailable = _prepare()) return std::move(*unavailable);
    std::optional<Clock::time_point> deadline;
    if (request.timeout.count() > 0) deadline = Clock::now() + request.timeout;

    Hop hop;
    hop.address = request.url;
    hop.method = request.method;
    hop.headers = request.headers;
    for (long redirects = 0;; ++redirects) {
      const std::optional<Url> url = parse_url(hop.address);
      if (!url || (url->scheme != "http" && url->scheme != "https"))
        return failed(HttpFailure::bad_url, "not an http(s) address");
      if (!transport_allowed(*url))
        return failed(HttpFailure::insecure, "plain http is refused off this machine (use https)");
      hop.url = *url;
      std::string next;
      HttpResponse response = _perform(hop, request, deadline, next);
      if (!response.completed || !request.follow_redirects || !is_redirect(response.status) || next.empty())
        return response;
      if (redirects >= _options.max_redirects)
        return failed(HttpFailure::too_many_redirects,
                      "more than " + std::to_string(_options.max_redirects) + " redirects");
      // As browsers do: 303, and 301/302 after a POST, fetch the new address with GET.
      if (response.status == 303 || (hop.method == HttpMethod::post && response.status <= 302))
        hop.method = HttpMethod::get;
      const std::optional<Url> target = parse_url(next);
      if (!target || target->host != url->host)
        std::erase_if(hop.headers, [](const HttpHeader& header) { return is_credential(header.name); });
      hop.address = std::move(next);
    }
  }

  void cancel() override { _cancelled.store(true); }

 private:
  std::optional<HttpResponse> _prepare() {
    if (!_curl) {
      try {
        _curl = &curl_api();
      } catch (const std::runtime_error& error) {
        return failed(HttpFailure::unavailable, std::string("HTTP is unavailable: ") + error.what());
      }
    }
    if (!_easy) _easy = _curl->easy_init();
    if (!_multi) _multi = _curl->multi_init();
    if (!_easy || !_multi) return failed(HttpFailure::unavailable, "could not create a libcurl handle");
    return std::nullopt;
  }

  HttpResponse _perform(const Hop& hop, const HttpRequest& request, std::optional<Clock::time_point> deadline,
                        std::string& redirect_to) {
    long remaining_ms = 0;
    if (deadline) {
      remaining_ms = static_cast<long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count());
      if (remaining_ms <= 0) return failed(HttpFailure::timed_out, "timed out");
    }
    const CurlApi& curl = *_curl;
    // Reset keeps the connection cache (in the multi handle), so requests reuse connections.
    curl.easy_reset(_easy);
    Body body;
    body.limit = request.max_body_bytes;
    HttpResponse response;
    char error_text[CURL_ERROR_SIZE] = {0};
    HeaderList header_list{curl};
    std::string given_cookies;
    for (const auto& header : _options.default_headers) {
      const std::string name = ascii_lower(header.name);
      const bool given = std::any_of(hop.headers.begin(), hop.headers.end(),
                                     [&](const HttpHeader& own) { return ascii_lower(own.name) == name; });
      if (!given && name != "cookie" && safe_header_text(header.name) && safe_header_text(header.value))
        header_list.add(header.name + ": " + header.value);
    }
    for (const auto& header : hop.headers) {
      if (!safe_header_text(header.name) || !safe_header_text(header.value)) continue;
      if (ascii_lower(header.name) == "cookie") {
        given_cookies = header.value;
        continue;
      }
      header_list.add(header.name + ": " + header.value);
    }
    std::string cookies = _options.cookies ? _options.cookies->header_for(hop.url) : std::string();
    if (!given_cookies.empty()) cookies = cookies.empty() ? given_cookies : given_cookies + "; " + cookies;
    if (!cookies.empty()) header_list.add("Cookie: " + cookies);

    curl.easy_setopt(_easy, CURLOPT_URL, hop.address.c_str());
    curl.easy_setopt(_easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(_easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl.easy_setopt(_easy, CURLOPT_HTTP_VERSION,
                     _options.http2 ? CURL_HTTP_VERSION_2TLS : CURL_HTTP_VERSION_1_1);
    curl.easy_setopt(_easy, CURLOPT_USERAGENT, _options.user_agent.c_str());
    curl.easy_setopt(_easy, CURLOPT_ACCEPT_ENCODING, "");  // whatever libcurl can decode
    curl.easy_setopt(_easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl.easy_setopt(_easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl.easy_setopt(_easy, CURLOPT_CONNECTTIMEOUT_MS, _options.connect_timeout_ms);
    if (deadline) curl.easy_setopt(_easy, CURLOPT_TIMEOUT_MS, remaining_ms);
    // Signals would be unsafe with several worker threads.
    curl.easy_setopt(_easy, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(_easy, CURLOPT_NOPROGRESS, 0L);
    Progress progress;
    progress.cancelled = &_cancelled;
    progress.stall_timeout = std::chrono::milliseconds(_options.stall_timeout_ms);
    curl.easy_setopt(_easy, CURLOPT_XFERINFOFUNCTION, check_progress);
    curl.easy_setopt(_easy, CURLOPT_XFERINFODATA, &progress);
    curl.easy_setopt(_easy, CURLOPT_WRITEFUNCTION, append_body);
    curl.easy_setopt(_easy, CURLOPT_WRITEDATA, &body);
    curl.easy_setopt(_easy, CURLOPT_HEADERFUNCTION, collect_header);
    curl.easy_setopt(_easy, CURLOPT_HEADERDATA, &response.headers);
    curl.easy_setopt(_easy, CURLOPT_ERRORBUFFER, error_text);
    if (hop.method == HttpMethod::post) {
      header_list.add("Content-Type: " + request.content_type);
      // libcurl would otherwise wait for a "100 Continue" before sending a large body.
      header_list.add("Expect:");
      curl.easy_setopt(_easy, CURLOPT_POST, 1L);
      curl.easy_setopt(_easy, CURLOPT_POSTFIELDS, request.body.data());
      curl.easy_setopt(_easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    curl.easy_setopt(_easy, CURLOPT_HTTPHEADER, header_list.list);

    const CURLcode code = _run();
    // The error buffer, header list, body and progress live on this stack frame only.
    curl.easy_setopt(_easy, CURLOPT_ERRORBUFFER, nullptr);
    curl.easy_setopt(_easy, CURLOPT_XFERINFODATA, nullptr);
    curl.easy_setopt(_easy, CURLOPT_HTTPHEADER, nullptr);
    curl.easy_setopt(_easy, CURLOPT_WRITEDATA, nullptr);
    curl.easy_setopt(_easy, CURLOPT_HEADERDATA, nullptr);
    if (_options.cookies) {
      for (const std::string& line : response.header_values("set-cookie"))
        _options.cookies->absorb(hop.url, line);
    }
    if (code != CURLE_OK) {
      response.completed = false;
      if (progress.stalled) {
        response.failure = HttpFailure::stalled;
        response.error = "no data for " + std::to_string(_options.stall_timeout_ms) + " ms";
      } else if (body.too_large) {
        response.failure = HttpFailure::body_too_large;
        response.error = "answer larger than " + std::to_string(request.max_body_bytes) + " bytes";
      } else if (code == CURLE_ABORTED_BY_CALLBACK || _cancelled.load()) {
        response.failure = HttpFailure::cancelled;
        response.error = "cancelled";
      } else {
        response.failure = failure_of(code);
        response.error = error_text[0] ? error_text : curl.easy_strerror(code);
      }
      return response;
    }
    curl.easy_getinfo(_easy, CURLINFO_RESPONSE_CODE, &response.status);
    char* location = nullptr;
    curl.easy_getinfo(_easy, CURLINFO_REDIRECT_URL, &location);
    if (location) redirect_to = location;
    response.completed = true;
    response.body = request.text ? drop_invalid_utf8(body.bytes) : std::move(body.bytes);
    return response;
  }

  // Drives the transfer in short slices, so that cancel() is noticed within one slice even
  // while libcurl waits for a name, a connection or the first byte.
  CURLcode _run() {
    const CurlApi& curl = *_curl;
    if (curl.multi_add_handle(_multi, _easy) != CURLM_OK) return CURLE_FAILED_INIT;
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    int running = 1;
    while (true) {
      if (curl.multi_perform(_multi, &running) != CURLM_OK) {
        result = CURLE_FAILED_INIT;
        break;
      }
      if (running == 0) {
        int left = 0;
        while (CURLMsg* message = curl.multi_info_read(_multi, &left)) {
          if (message->msg == CURLMSG_DONE && message->easy_handle == _easy) result = message->data.result;
        }
        break;
      }
      if (_cancelled.load()) break;
      curl.multi_poll(_multi, nullptr, 0, POLL_SLICE_MS, nullptr);
    }
    curl.multi_remove_handle(_multi, _easy);
    return result;
  }

  HttpOptions _options;
  const CurlApi* _curl = nullptr;
  CURL* _easy = nullptr;
  CURLM* _multi = nullptr;
  std::atomic<bool> _cancelled{false};
};

}  // namespace

std::shared_ptr<HttpClient> make_http_client(const HttpOptions& options) {
  return std::make_shared<CurlHttpClient>(options);
}

}  // namespace vocarel
