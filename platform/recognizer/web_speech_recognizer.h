// The real speech recognizer: the default microphone, energy-based phrase detection, FLAC
// encoding and transcription by Google's free web speech service.
#pragma once

#include <memory>

#include "core/recognizer.h"
#include "platform/recognizer/audio_source.h"
#include "platform/recognizer/phrase_detector.h"
#include "platform/recognizer/recognizer_settings.h"
#include "platform/recognizer/web_speech_client.h"

namespace vocarel {

class WebSpeechRecognizer : public SpeechRecognizer {
 public:
  // Without a microphone given, the system's default one through SDL.
  explicit WebSpeechRecognizer(RecognizerSettings settings = {},
                               std::unique_ptr<AudioSource> microphone = nullptr);

  void use_default_microphone() override;
  void adjust_for_ambient_noise(int duration_ms) override;
  AudioClip listen(int start_timeout_ms, int phrase_limit_ms) override;
  std::string recognize(const AudioClip& audio, const std::string& language) override;

  // The detector's current speech level, after calibration and adaptation.
  double energy_threshold() const { return _detector.energy_threshold(); }

 private:
  std::unique_ptr<AudioSource> _microphone;
  PhraseDetector _detector;
  WebSpeechClient _client;
};

std::shared_ptr<SpeechRecognizer> make_default_recognizer(RecognizerSettings settings = {});

}  // namespace vocarel
