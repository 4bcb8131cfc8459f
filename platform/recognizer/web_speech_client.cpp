#include "platform/recognizer/web_speech_client.h"

#include <memory>
#include <stdexcept>

#include "core/recognizer.h"
#include "platform/curl_loader/curl_api.h"
#include "platform/recognizer/speech_response.h"

namespace vocarel {
namespace {

// The service answers with a few hundred bytes; anything far larger is not its answer.
constexpr std::size_t MAX_ANSWER_BYTES = 1 << 20;

// Only reached once a handle or list exists, so the library is already loaded.
struct CurlDeleter {
  void operator()(CURL* curl) const { curl_api().easy_cleanup(curl); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_api().slist_free_all(list); }
};
struct CurlFree {
  void operator()(char* text) const { curl_api().free(text); }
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
  std::unique_ptr<char, CurlFree> out(curl_api().easy_escape(curl, text.data(), static_cast<int>(text.size())));
  return out ? std::string(out.get()) : std::string();
}

void replace_all(std::string& text, const std::string& what, const std::string& with) {
  if (what.empty()) return;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

}  // namespace

// libcurl is loaded by the first request, on the worker that makes it.
WebSpeechClient::WebSpeechClient(WebSpeechSettings settings) : _settings(std::move(settings)) {}

std::string WebSpeechClient::_redact(std::string text) const {
  const std::string& key = _settings.api_key;
  if (key.empty()) return text;
  replace_all(text, key, "***");
  const CurlApi& api = curl_api();  // loaded: only failed requests are redacted
  if (CURL* curl = api.easy_init()) {
    replace_all(text, escaped(curl, key), "***");
    api.easy_cleanup(curl);
  }
  return text;
}

std::string WebSpeechClient::transcribe(const std::string& flac, int sample_rate_hz,
                                        const std::string& language) const {
  const CurlApi* loaded = nullptr;
  try {
    loaded = &curl_api();
  } catch (const std::runtime_error& error) {
    throw RequestError(std::string("Recognition is unavailable: ") + error.what());
  }
  const CurlApi& api = *loaded;
  std::unique_ptr<CURL, CurlDeleter> handle(api.easy_init());
  if (!handle) throw RequestError("Could not prepare the recognition request");
  CURL* curl = handle.get();

  // The key travels in the query, so this address never goes into a message.
  const std::string& base = _settings.url;
  const std::string url = base + (base.find('?') == std::string::npos ? "?" : "&") +
                          "client=chromium&lang=" + escaped(curl, language) +
                          "&key=" + escaped(curl, _settings.api_key) + "&pFilter=0";
  const std::string content_type = "Content-Type: audio/x-flac; rate=" + std::to_string(sample_rate_hz);
  std::unique_ptr<curl_slist, HeaderListDeleter> headers(api.slist_append(nullptr, content_type.c_str()));
  // A small server may never answer "100 Continue"; the upload is small enough to send at once.
  headers.reset(api.slist_append(headers.release(), "Expect:"));

  Answer answer;
  char error_text[CURL_ERROR_SIZE] = {};
  api.easy_setopt(curl, CURLOPT_URL, url.c_str());
  api.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  api.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  api.easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  api.easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  api.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  api.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(_settings.connect_timeout_ms));
  api.easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(_settings.request_timeout_ms));
  api.easy_setopt(curl, CURLOPT_POST, 1L);
  api.easy_setopt(curl, CURLOPT_POSTFIELDS, flac.data());
  api.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(flac.size()));
  api.easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  api.easy_setopt(curl, CURLOPT_USERAGENT, "Vocarel");
  api.easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
  api.easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
  api.easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);

  const CURLcode code = api.easy_perform(curl);
  if (answer.oversized) throw RequestError("The speech service sent an oversized answer");
  if (code != CURLE_OK) {
    const std::string reason = error_text[0] ? error_text : api.easy_strerror(code);
    throw RequestError(_redact("Recognition connection failed: " + reason));
  }
  long status = 0;
  api.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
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
