#include "platform/recognizer/recognizer_settings.h"

#include <cstdlib>

namespace vocarel {

std::string default_speech_url() {
  const char* overridden = std::getenv(SPEECH_URL_ENV);
  return overridden && *overridden ? overridden : SPEECH_SERVICE_URL;
}

RecognizerSettings recognizer_settings_from_config(const nlohmann::ordered_json& config) {
  RecognizerSettings settings;
  if (!config.is_object()) return settings;
  const auto key = config.find(SPEECH_API_KEY_SETTING);
  if (key != config.end() && key->is_string() && !key->get_ref<const std::string&>().empty()) {
    settings.service.api_key = key->get<std::string>();
  }
  return settings;
}

}  // namespace vocarel
