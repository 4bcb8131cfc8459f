// The operating system's speech synthesizer: its installed voices and rendering a text to a WAV
// file. espeak-ng on Linux, SAPI 5 on Windows.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vocarel {

struct SynthVoice {
  std::string id;                      // what render_to_wav takes as voice_id
  std::string name;                    // shown to the user
  std::vector<std::string> languages;  // language identifiers, possibly none
};

class SpeechSynthesizer {
 public:
  virtual ~SpeechSynthesizer() = default;
  // The installed voices in the synthesizer's own order. Throws std::runtime_error on failure.
  virtual std::vector<SynthVoice> voices() = 0;
  // Renders text at rate_wpm (175 is neutral) in voice_id, or in the default voice when voice_id
  // is empty, and returns when the file is complete. Throws std::runtime_error on failure,
  // including a voice id that is not installed.
  virtual void render_to_wav(const std::string& text, const std::filesystem::path& wav_path, int rate_wpm,
                             const std::string& voice_id) = 0;
};

// A new synthesizer instance; throws std::runtime_error when the synthesizer cannot be opened.
std::unique_ptr<SpeechSynthesizer> make_speech_synthesizer();

// Loads the synthesizer's library now, on the calling thread, where it is one loaded while
// the program runs. The system's loader serves one thread at a time, so a synthesizer then
// opened on a worker no longer holds up the libraries this thread loads meanwhile. A
// library that cannot be loaded is reported later, by make_speech_synthesizer.
void preload_speech_synthesizer();

}  // namespace vocarel
