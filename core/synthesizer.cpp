/*
 * Gathers a phrase's samples in memory as bytes, then writes them to a WAV file in one go.
 */
#include "core/synthesizer.h"

#include "base/wav/wav_file.h"

namespace vocarel {
namespace {

class WavCollector : public PcmReceiver {
 public:
  void start(int sample_rate, int channels) override {
    _rate = sample_rate;
    _channels = channels;
  }
  bool samples(std::span<const std::int16_t> samples) override {
    for (const std::int16_t sample : samples) {
      // Low byte first, as WAV stores it: -2 becomes 0xFFFE and goes in as FE, FF.
      const auto value = static_cast<std::uint16_t>(sample);
      _bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
      _bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    return true;
  }
  // Gives the bytes away, so call it once, after rendering.
  WavAudio take() { return make_pcm_wav(_channels, 2, _rate, std::move(_bytes)); }

 private:
  int _rate = 0;
  int _channels = 1;
  std::vector<std::uint8_t> _bytes;
};

}  // namespace

void render_wav_file(SpeechSynthesizer& synthesizer, const std::string& text,
                     const std::filesystem::path& wav_path, int rate_wpm, const std::string& voice_id) {
  WavCollector collector;
  synthesizer.render(text, rate_wpm, voice_id, collector);
  // Reached only when render did not throw, so a failed phrase leaves whatever is at wav_path
  // untouched.
  write_wav_file(wav_path, collector.take());
}

}  // namespace vocarel
