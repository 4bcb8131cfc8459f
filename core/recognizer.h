// What the voice command listener needs of a speech recognizer: the default microphone,
// ambient-noise calibration, capture of one phrase and its transcription, with distinct failures.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace vocarel {

// Mono 16-bit audio of one captured phrase.
struct AudioClip {
  std::vector<std::int16_t> samples;
  int sample_rate_hz = 16000;
};

// Every recognizer failure; the message is fit to be shown to the user and never holds the key.
class RecognizerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The microphone is missing, cannot be opened, or stopped delivering audio.
class MicrophoneError : public RecognizerError {
 public:
  using RecognizerError::RecognizerError;
};

// No speech began within the start timeout.
class WaitTimeoutError : public RecognizerError {
 public:
  using RecognizerError::RecognizerError;
};

// The service found no words in the audio.
class UnknownValueError : public RecognizerError {
 public:
  using RecognizerError::RecognizerError;
};

// The service was unreachable or refused the request.
class RequestError : public RecognizerError {
 public:
  using RecognizerError::RecognizerError;
};

class SpeechRecognizer {
 public:
  virtual ~SpeechRecognizer() = default;
  // Finds the default microphone; MicrophoneError when there is none.
  virtual void use_default_microphone() = 0;
  // Opens the microphone, adapts speech detection to the room's noise for duration_ms of audio,
  // closes it. MicrophoneError on failure.
  virtual void adjust_for_ambient_noise(int duration_ms) = 0;
  // Opens the microphone, waits at most start_timeout_ms for speech to begin (WaitTimeoutError
  // otherwise), keeps at most phrase_limit_ms of it, closes the microphone.
  virtual AudioClip listen(int start_timeout_ms, int phrase_limit_ms) = 0;
  // The transcript in the given language (a tag such as "pt-BR"); UnknownValueError when the
  // service heard no words, RequestError when the request failed, RecognizerError otherwise.
  virtual std::string recognize(const AudioClip& audio, const std::string& language) = 0;
};

}  // namespace vocarel
