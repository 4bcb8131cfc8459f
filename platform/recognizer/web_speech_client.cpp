#include "platform/recognizer/web_speech_client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "platform/recognizer/recognizer.h"
#include "platform/recognizer/speech_response.h"

namespace vocarel {
namespace {

// The service answers with a few hundred bytes; anything far larger is not its answer.
constexpr std::size_t MAX_ANSWER_BYTES = 1 << 20;

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct Answer {
  std::string body;
  bool oversized = false;
};

size_t collect(char* data, size_t size, size_t count, void* client) {
  auto& answer = *static_cast<Answer*>(client);
  const size_t bytes = size * count;
  if (answer.body.size() + bytes > MAX_ANSWER_BYTES) {
    answer.oversized = true;
    return 0;  // aborts the transfer
  }
  answer.body.append(data, bytes);
  return bytes;
}

std::string escaped(CURL* curl, const std::string& text) {
  std::unique_ptr<char, decltype(&curl_free)> out(
      curl_easy_escape(curl, text.data(), static_cast<int>(text.size())), &curl_free);
  return out ? std::string(out.get()) : std::string();
}

void replace_all(std::string& text, const std::string& what, const std::string& with) {
  if (what.empty()) return;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

}  // namespace

WebSpeechClient::WebSpeechClient(WebSpeechSettings settings) : _settings(std::move(settings)) {
  init_curl_once();
}

std::string WebSpeechClient::_redact(std::string text) const {
  const std::string& key = _settings.api_key;
  if (key.empty()) return text;
  replace_all(text, key, "***");
  if (CURL* curl = curl_easy_init()) {
    replace_all(text, escaped(curl, key), "***");
    curl_easy_cleanup(curl);
  }
  return text;
}

std::string WebSpeechClient::transcribe(const std::string& flac, int sample_rate_hz,
                                        const std::string& language) const {
  std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
  if (!handle) throw RequestError("Could not prepare the recognition request");
  CURL* curl = handle.get();

  // The key travels in the query, so this address never goes into a message.
  const std::string& base = _settings.url;
  const std::string url = base + (base.find('?') == std::string::npos ? "?" : "&") +
                          "client=chromium&lang=" + escaped(curl, language) +
                          "&key=" + escaped(curl, _settings.api_key) + "&pFilter=0";
  const std::string content_type = "Content-Type: audio/x-flac; rate=" + std::to_string(sample_rate_hz);
  std::unique_ptr<curl_slist, HeaderListDeleter> headers(curl_slist_append(nullptr, content_type.c_str()));
  // A small server may never answer "100 Continue"; the upload is small enough to send at once.
  headers.reset(curl_slist_append(headers.release(), "Expect:"));

  Answer answer;
  char error_text[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(_settings.connect_timeout_ms));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(_settings.request_timeout_ms));
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, flac.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(flac.size()));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Vocarel");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);

  const CURLcode code = curl_easy_perform(curl);
  if (answer.oversized) throw RequestError("The speech service sent an oversized answer");
  if (code != CURLE_OK) {
    const std::string reason = error_text[0] ? error_text : curl_easy_strerror(code);
    throw RequestError(_redact("Recognition connection failed: " + reason));
  }
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status >= 300) {
    throw RequestError("Recognition request failed: HTTP " + std::to_string(status));
  }

  ParsedSpeech parsed = parse_speech_response(answer.body);
  switch (parsed.kind) {
    case SpeechAnswer::transcript:
      return std::move(parsed.transcript);
    case SpeechAnswer::no_words:
      throw UnknownValueError("No words were recognised");
    case SpeechAnswer::malformed:
      break;
  }
  throw RecognizerError("The speech service sent an answer that could not be read");
}

}  // namespace vocarel
