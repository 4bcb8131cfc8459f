// One transcription request to Google's free web speech service: a FLAC upload over HTTPS
// (certificates verified), with its own time-outs.
#pragma once

#include <memory>
#include <string>

#include "core/http_client.h"
#include "platform/recognizer/recognizer_settings.h"

namespace vocarel {

class WebSpeechClient {
 public:
  explicit WebSpeechClient(WebSpeechSettings settings);

  // The transcript of a FLAC file of the given rate, in a language tag such as "pt-BR".
  // UnknownValueError when the service heard no words, RequestError when it could not be
  // reached or refused the request, RecognizerError when its answer cannot be read.
  std::string transcribe(const std::string& flac, int sample_rate_hz, const std::string& language) const;

 private:
  // Removes the key from a text that may leave this class.
  std::string _redact(std::string text) const;

  WebSpeechSettings _settings;
  std::shared_ptr<HttpClient> _http;
};

}  // namespace vocarel
