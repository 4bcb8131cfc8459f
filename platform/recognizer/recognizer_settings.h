// Settings of the speech recognizer: the web speech service's address and key, and the
// phrase detector's levels. The key is never shown or logged.
#pragma once

#include <string>

#include "platform/recognizer/phrase_detector.h"

namespace vocarel {

// The generic key that speech libraries ship for this service; a user may put their own in
// the settings file (see core/runtime_settings.h).
inline constexpr const char* DEFAULT_SPEECH_API_KEY = "AIzaSyBOti4mM-6x9WDnZIjIeyEU21OpBXqWBgw";
inline constexpr const char* SPEECH_SERVICE_URL = "https://www.google.com/speech-api/v2/recognize";

struct WebSpeechSettings {
  std::string api_key = DEFAULT_SPEECH_API_KEY;
  std::string url = SPEECH_SERVICE_URL;  // without a query; ours is appended
  int connect_timeout_ms = 10000;
  int request_timeout_ms = 15000;
};

struct RecognizerSettings {
  WebSpeechSettings service;
  DetectorSettings detector;
  // A microphone that delivers nothing for this long counts as failed.
  int audio_stall_timeout_ms = 2000;
};

}  // namespace vocarel
