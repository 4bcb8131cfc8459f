/*
 * Joins microphone, phrase detector and web client into one recognizer. Calibration and listening
 * each hold an OpenedSource on the microphone for one call, while recognition works on a finished
 * clip alone.
 */
#include "platform/recognizer/web_speech_recognizer.h"

#include "platform/recognizer/flac_encoder.h"
#include "platform/recognizer/sdl_microphone.h"

namespace vocarel {

// Only the service part of settings is moved from, and _client is initialised last, so the members
// before it read intact values.
WebSpeechRecognizer::WebSpeechRecognizer(RecognizerSettings settings, std::unique_ptr<AudioSource> microphone)
    : _microphone(microphone ? std::move(microphone)
                             : std::make_unique<SdlMicrophone>(settings.audio_stall_timeout_ms)),
      _detector(settings.detector),
      _client(std::move(settings.service)) {}

void WebSpeechRecognizer::use_default_microphone() { _microphone->find_device(); }

void WebSpeechRecognizer::adjust_for_ambient_noise(int duration_ms) {
  OpenedSource opened(*_microphone);
  // The same _detector serves listen(), so what it learns here carries over.
  _detector.adjust_for_ambient_noise(*_microphone, duration_ms);
}

AudioClip WebSpeechRecognizer::listen(int start_timeout_ms, int phrase_limit_ms) {
  OpenedSource opened(*_microphone);
  return _detector.listen(*_microphone, start_timeout_ms, phrase_limit_ms);
}

std::string WebSpeechRecognizer::recognize(const AudioClip& audio, const std::string& language) {
  return _client.transcribe(encode_flac(audio), audio.sample_rate_hz, language);
}

std::shared_ptr<SpeechRecognizer> make_default_recognizer(RecognizerSettings settings) {
  return std::make_shared<WebSpeechRecognizer>(std::move(settings));
}

}  // namespace vocarel
