#include "platform/recognizer/web_speech_client.h"

#include "base/net/url.h"
#include "core/i18n.h"
#include "core/recognizer.h"
#include "platform/http/curl_http_client.h"
#include "platform/recognizer/speech_response.h"

namespace vocarel {
namespace {

// The service answers with a few hundred bytes; anything far larger is not its answer.
constexpr std::size_t MAX_ANSWER_BYTES = 1 << 20;

void replace_all(std::string& text, const std::string& what, const std::string& with) {
  if (what.empty()) return;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

std::shared_ptr<HttpClient> speech_http_client(const WebSpeechSettings& settings) {
  HttpOptions options;
  options.user_agent = "Vocarel";
  options.connect_timeout_ms = settings.connect_timeout_ms;
  options.stall_timeout_ms = 0;  // the request's own deadline bounds it
  return make_http_client(options);
}

}  // namespace

// libcurl is loaded by the first request, on the worker that makes it.
WebSpeechClient::WebSpeechClient(WebSpeechSettings settings)
    : _settings(std::move(settings)), _http(speech_http_client(_settings)) {}

std::string WebSpeechClient::_redact(std::string text) const {
  const std::string& key = _settings.api_key;
  if (key.empty()) return text;
  replace_all(text, key, "***");
  replace_all(text, encode_query_value(key), "***");
  return text;
}

std::string WebSpeechClient::transcribe(const std::string& flac, int sample_rate_hz,
                                        const std::string& language) const {
  // The key travels in the query, so this address never goes into a message.
  QueryBuilder query;
  query.add("client", "chromium").add("lang", language).add("key", _settings.api_key).add("pFilter", "0");
  HttpRequest request;
  request.method = HttpMethod::post;
  request.url = append_query(_settings.url, query.str());
  request.body = flac;
  request.content_type = "audio/x-flac; rate=" + std::to_string(sample_rate_hz);
  request.follow_redirects = false;
  request.timeout = std::chrono::milliseconds(_settings.request_timeout_ms);
  request.max_body_bytes = MAX_ANSWER_BYTES;
  request.text = false;

  const HttpResponse response = _http->send(request);
  if (!response.completed) {
    switch (response.failure) {
      case HttpFailure::unavailable: {
        // "HTTP is unavailable: <what the loader said>"
        const std::size_t reason = response.error.find(": ");
        throw RequestError(
            t("recognition_unavailable",
              {{"text", reason == std::string::npos ? response.error : response.error.substr(reason + 2)}}));
      }
      case HttpFailure::body_too_large:
        throw RequestError(t("recognition_oversized"));
      default:
        throw RequestError(_redact(t("recognition_unreachable", {{"text", response.error}})));
    }
  }
  if (response.status < 200 || response.status >= 300) {
    // The service tells nothing more than its status; these two the streamer can act on.
    std::string text = t("recognition_failed_status", {{"text", std::to_string(response.status)}});
    if (response.status == 401 || response.status == 403) text += " " + t("recognition_key_refused_hint");
    if (response.status == 429) text += " " + t("recognition_limited_hint");
    throw RequestError(text);
  }

  ParsedSpeech parsed = parse_speech_response(response.body);
  switch (parsed.kind) {
    case SpeechAnswer::transcript:
      return std::move(parsed.transcript);
    case SpeechAnswer::no_words:
      throw UnknownValueError("No words were recognised");
    case SpeechAnswer::malformed:
      break;
  }
  throw RecognizerError(t("recognition_unreadable"));
}

}  // namespace vocarel
