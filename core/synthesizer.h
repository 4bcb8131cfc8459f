// What the speech queue needs of a local speech synthesizer: its installed voices and rendering
// a text to a WAV file. The operating system's one implements it (platform/speech_synth).
#pragma once

#include <filesystem>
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

}  // namespace vocarel
