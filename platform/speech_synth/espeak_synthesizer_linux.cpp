// The local synthesizer on Linux: the system's espeak-ng, opened at the first use (see
// espeak_api_linux.h).
#include <cstdint>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "base/wav/wav_file.h"
#include "platform/speech_synth/espeak_api_linux.h"
#include "platform/speech_synth/system_synthesizer.h"

namespace vocarel {
namespace {

// espeak-ng keeps all its state in globals and is not thread-safe: every call into it, from any
// instance on any thread, happens under this one lock.
// espeak-ng's own default voice.
constexpr const char* DEFAULT_VOICE = "en";

std::mutex& espeak_mutex() {
  static std::mutex m;
  return m;
}

// Initialised once per process and never terminated: the library cannot be initialised again
// after espeak_Terminate (synthesis then hangs). Guarded by espeak_mutex().
int espeak_sample_rate = 0;

struct RenderTarget {
  std::vector<std::uint8_t> pcm;  // 16-bit little-endian mono
};

// The signature is espeak-ng's t_espeak_callback, which passes the samples as non-const.
// NOLINTNEXTLINE(readability-non-const-parameter)
int collect_samples(short* wav, int count, espeak_EVENT* events) {
  if (wav == nullptr || count <= 0 || events == nullptr) return 0;
  auto* target = static_cast<RenderTarget*>(events->user_data);
  if (target == nullptr) return 0;
  for (int i = 0; i < count; ++i) {
    const auto v = static_cast<std::uint16_t>(wav[i]);
    target->pcm.push_back(static_cast<std::uint8_t>(v));
    target->pcm.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  return 0;  // go on synthesising
}

// Caller holds espeak_mutex().
void open_espeak_locked() {
  if (espeak_sample_rate > 0) return;
  const EspeakApi& espeak = espeak_api();  // throws when the library is missing
  const int rate = espeak.Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
  if (rate <= 0)
    throw std::runtime_error("espeak-ng could not be initialised (is espeak-ng-data installed?)");
  espeak.SetSynthCallback(collect_samples);
  espeak_sample_rate = rate;
}

std::vector<std::string> languages_of(const espeak_VOICE& voice) {
  // A sequence of (priority byte, zero-terminated name), ended by a zero priority byte.
  std::vector<std::string> out;
  const char* p = voice.languages;
  while (p != nullptr && *p != 0) {
    const char* name = p + 1;
    if (*name) out.emplace_back(name);
    p = name + std::strlen(name) + 1;
  }
  return out;
}

class EspeakSynthesizer : public SpeechSynthesizer {
 public:
  EspeakSynthesizer() {
    std::lock_guard lock(espeak_mutex());
    open_espeak_locked();
  }

  std::vector<SynthVoice> voices() override {
    std::lock_guard lock(espeak_mutex());
    std::vector<SynthVoice> out;
    const espeak_VOICE** list = espeak_api().ListVoices(nullptr);
    for (; list != nullptr && *list != nullptr; ++list) {
      const espeak_VOICE& v = **list;
      if (v.identifier == nullptr) continue;
      out.push_back({v.identifier, v.name ? v.name : v.identifier, languages_of(v)});
    }
    return out;
  }

  void render_to_wav(const std::string& text, const std::filesystem::path& wav_path, int rate_wpm,
                     const std::string& voice_id) override {
    RenderTarget target;
    int sample_rate = 0;
    {
      std::lock_guard lock(espeak_mutex());
      // Voice and rate are set for every phrase, so nothing of an earlier phrase carries over.
      const std::string voice = voice_id.empty() ? std::string(DEFAULT_VOICE) : voice_id;
      const EspeakApi& espeak = espeak_api();
      if (espeak.SetVoiceByName(voice.c_str()) != EE_OK)
        throw std::runtime_error("voice not available in espeak-ng: " + voice);
      espeak.SetParameter(espeakRATE, rate_wpm, 0);
      // No espeakSSML flag: chat text is spoken as text, never read as markup.
      const espeak_ERROR err = espeak.Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                                            espeakCHARS_UTF8, nullptr, &target);
      if (err != EE_OK) throw std::runtime_error("espeak-ng could not synthesise the text");
      espeak.Synchronize();
      sample_rate = espeak_sample_rate;
    }
    write_wav_file(wav_path, make_pcm_wav(1, 2, sample_rate, std::move(target.pcm)));
  }
};

}  // namespace

std::unique_ptr<SpeechSynthesizer> make_speech_synthesizer() { return std::make_unique<EspeakSynthesizer>(); }

}  // namespace vocarel
