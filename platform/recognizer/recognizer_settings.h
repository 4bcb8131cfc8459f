// Settings of the speech recognizer: the web speech service's address and key, and the
// phrase detector's levels. The key comes from the settings file and is never shown or logged.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "platform/recognizer/phrase_detector.h"

namespace vocarel {

// The generic key that speech libraries ship for this service; a user may put their own in
// the settings file under SPEECH_API_KEY_SETTING.
inline constexpr const char* DEFAULT_SPEECH_API_KEY = "AIzaSyBOti4mM-6x9WDnZIjIeyEU21OpBXqWBgw";
inline constexpr const char* SPEECH_API_KEY_SETTING = "speech_api_key";
inline constexpr const char* SPEECH_SERVICE_URL = "https://www.google.com/speech-api/v2/recognize";
// Points a whole-program run at another service address (a local fake, for instance).
inline constexpr const char* SPEECH_URL_ENV = "VOCAREL_SPEECH_URL";

// VOCAREL_SPEECH_URL when it is set and not empty, else SPEECH_SERVICE_URL.
std::string default_speech_url();

struct WebSpeechSettings {
  std::string api_key = DEFAULT_SPEECH_API_KEY;
  std::string url = default_speech_url();  // without a query; ours is appended
  int connect_timeout_ms = 10000;
  int request_timeout_ms = 15000;
};

struct RecognizerSettings {
  WebSpeechSettings service;
  DetectorSettings detector;
  // A microphone that delivers nothing for this long counts as failed.
  int audio_stall_timeout_ms = 2000;
};

// The defaults, with the key taken from the settings tree's "speech_api_key" member when it
// holds a non-empty string.
RecognizerSettings recognizer_settings_from_config(const nlohmann::ordered_json& config);

}  // namespace vocarel
