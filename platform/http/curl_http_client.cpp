// libcurl implementation of HttpClient.
#include <atomic>
#include <chrono>
#include <stdexcept>

#include "platform/curl_loader/curl_api.h"
#include "platform/http/http_client.h"
#include "platform/http/utf8_text.h"

namespace vocarel {
namespace {

size_t append_body(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// What the progress callback watches during one request.
struct Progress {
  const std::atomic<bool>* cancelled = nullptr;
  std::chrono::milliseconds stall_timeout{0};
  std::chrono::steady_clock::time_point last_activity = std::chrono::steady_clock::now();
  curl_off_t downloaded = 0;
  curl_off_t uploaded = 0;
  bool stalled = false;
};

// libcurl calls this often while data moves and about once a second while it waits;
// a non-zero answer aborts the transfer. That is how another thread ends a request, and
// how a request ends when no byte has moved for the stall time-out. (libcurl's own
// low-speed limit averages over several seconds, so after a POST's upload it would let a
// silent server hold the request for five seconds more than asked.)
int check_progress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
  auto& progress = *static_cast<Progress*>(user);
  if (progress.cancelled->load()) return 1;
  const auto now = std::chrono::steady_clock::now();
  if (downloaded != progress.downloaded || uploaded != progress.uploaded) {
    progress.downloaded = downloaded;
    progress.uploaded = uploaded;
    progress.last_activity = now;
  } else if (now - progress.last_activity > progress.stall_timeout) {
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

class CurlHttpClient final : public HttpClient {
 public:
  // libcurl is loaded and the handle made by the first request, on the thread that makes it.
  explicit CurlHttpClient(HttpOptions options) : _options(std::move(options)) {}
  ~CurlHttpClient() override {
    if (_easy) _curl->easy_cleanup(_easy);
  }
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  HttpResponse get(const std::string& url, const HttpHeaders& headers) override {
    return _perform(url, headers, nullptr, {});
  }

  HttpResponse post(const std::string& url, const HttpHeaders& headers, std::string_view body,
                    const std::string& content_type) override {
    return _perform(url, headers, &body, content_type);
  }

  void cancel() override { _cancelled.store(true); }

 private:
  HttpResponse _perform(const std::string& url, const HttpHeaders& headers, const std::string_view* body,
                        const std::string& content_type) {
    HttpResponse response;
    if (_cancelled.load()) {
      response.error = "cancelled";
      return response;
    }
    if (!_curl) {
      try {
        _curl = &curl_api();
      } catch (const std::runtime_error& error) {
        response.error = std::string("HTTP is unavailable: ") + error.what();
        return response;
      }
    }
    if (!_easy) _easy = _curl->easy_init();
    if (!_easy) {
      response.error = "could not create a libcurl handle";
      return response;
    }
    const CurlApi& curl = *_curl;
    // Reset keeps the connection cache, so consecutive requests reuse the connection.
    curl.easy_reset(_easy);
    std::string raw;
    char error_text[CURL_ERROR_SIZE] = {0};
    HeaderList header_list{curl};
    for (const auto& header : headers) header_list.add(header.name + ": " + header.value);

    curl.easy_setopt(_easy, CURLOPT_URL, url.c_str());
    curl.easy_setopt(_easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(_easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(_easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl.easy_setopt(_easy, CURLOPT_MAXREDIRS, _options.max_redirects);
    curl.easy_setopt(_easy, CURLOPT_HTTP_VERSION,
                     _options.http2 ? CURL_HTTP_VERSION_2TLS : CURL_HTTP_VERSION_1_1);
    curl.easy_setopt(_easy, CURLOPT_USERAGENT, _options.user_agent.c_str());
    curl.easy_setopt(_easy, CURLOPT_ACCEPT_ENCODING, "");  // whatever libcurl can decode
    curl.easy_setopt(_easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl.easy_setopt(_easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl.easy_setopt(_easy, CURLOPT_CONNECTTIMEOUT_MS, _options.connect_timeout_ms);
    // Signals would be unsafe with several worker threads.
    curl.easy_setopt(_easy, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(_easy, CURLOPT_NOPROGRESS, 0L);
    Progress progress;
    progress.cancelled = &_cancelled;
    progress.stall_timeout = std::chrono::milliseconds(_options.stall_timeout_ms);
    curl.easy_setopt(_easy, CURLOPT_XFERINFOFUNCTION, check_progress);
    curl.easy_setopt(_easy, CURLOPT_XFERINFODATA, &progress);
    curl.easy_setopt(_easy, CURLOPT_WRITEFUNCTION, append_body);
    curl.easy_setopt(_easy, CURLOPT_WRITEDATA, &raw);
    curl.easy_setopt(_easy, CURLOPT_ERRORBUFFER, error_text);
    if (body) {
      header_list.add("Content-Type: " + content_type);
      // libcurl would otherwise wait for a "100 Continue" before sending a large body.
      header_list.add("Expect:");
      curl.easy_setopt(_easy, CURLOPT_POST, 1L);
      curl.easy_setopt(_easy, CURLOPT_POSTFIELDS, body->data());
      curl.easy_setopt(_easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    }
    curl.easy_setopt(_easy, CURLOPT_HTTPHEADER, header_list.list);

    CURLcode code = curl.easy_perform(_easy);
    // The error buffer, header list and progress live on this stack frame only.
    curl.easy_setopt(_easy, CURLOPT_ERRORBUFFER, nullptr);
    curl.easy_setopt(_easy, CURLOPT_XFERINFODATA, nullptr);
    curl.easy_setopt(_easy, CURLOPT_HTTPHEADER, nullptr);
    if (code != CURLE_OK) {
      if (progress.stalled)
        response.error = "no data for " + std::to_string(_options.stall_timeout_ms) + " ms";
      else if (code == CURLE_ABORTED_BY_CALLBACK || _cancelled.load())
        response.error = "cancelled";
      else
        response.error = error_text[0] ? error_text : curl.easy_strerror(code);
      return response;
    }
    curl.easy_getinfo(_easy, CURLINFO_RESPONSE_CODE, &response.status);
    response.completed = true;
    response.body = drop_invalid_utf8(raw);
    return response;
  }

  HttpOptions _options;
  const CurlApi* _curl = nullptr;
  CURL* _easy = nullptr;
  std::atomic<bool> _cancelled{false};
};

}  // namespace

std::shared_ptr<HttpClient> make_http_client(const HttpOptions& options) {
  return std::make_shared<CurlHttpClient>(options);
}

}  // namespace vocarel
