// What the speech queue needs of a local speech synthesizer: its installed voices and
// rendering a text into samples handed over as they are made. The operating system's one
// implements it (platform/speech_synth).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace vocarel {

struct SynthVoice {
  std::string id;                      // what render takes as voice_id
  std::string name;                    // shown to the user
  std::vector<std::string> languages;  // language identifiers, possibly none
};

// Takes a phrase's 16-bit samples while it is being synthesized, on the rendering thread.
class PcmReceiver {
 public:
  virtual ~PcmReceiver() = default;
  // Once, before the first samples.
  virtual void start(int sample_rate, int channels) = 0;
  // The next samples (whole frames, interleaved). Returns false when the rest is not wanted
  // (the phrase was skipped): the synthesizer then stops as soon as it can.
  virtual bool samples(std::span<const std::int16_t> samples) = 0;
};

class SpeechSynthesizer {
 public:
  virtual ~SpeechSynthesizer() = default;
  // The installed voices in the synthesizer's own order. Throws std::runtime_error on failure.
  virtual std::vector<SynthVoice> voices() = 0;
  // Renders text at rate_wpm (175 is neutral) in voice_id, or in the default voice when voice_id
  // is empty, into receiver, and returns when the phrase is complete (or was abandoned). Calls
  // receiver.start before anything else reaches it, also for a text with no sound. Throws
  // std::runtime_error on failure, including a voice id that is not installed; what the
  // receiver throws is passed on.
  virtual void render(const std::string& text, int rate_wpm, const std::string& voice_id,
                      PcmReceiver& receiver) = 0;
};

// A phrase rendered whole into a 16-bit WAV file, for the tools and checks that keep one.
void render_wav_file(SpeechSynthesizer& synthesizer, const std::string& text,
                     const std::filesystem::path& wav_path, int rate_wpm, const std::string& voice_id);

}  // namespace vocarel
