// The local synthesizer on Linux: the system's espeak-ng, opened at the first use (see
// espeak_api_linux.h).
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <span>
#include <stdexcept>

#include "platform/speech_synth/espeak_api_linux.h"
#include "platform/speech_synth/system_synthesizer.h"

namespace vocarel {
namespace {

// espeak-ng keeps all its state in globals and is not thread-safe: every call into it, from any
// instance on any thread, happens under this one lock.
// espeak-ng's own default voice.
constexpr const char* DEFAULT_VOICE = "en";
// The length of the pieces espeak-ng hands over: a phrase starts sounding after its first
// piece, and shorter pieces cost only a few more calls.
constexpr int SAMPLE_PIECE_MS = 20;

std::mutex& espeak_mutex() {
  static std::mutex m;
  return m;
}

// Initialised once per process and never terminated: the library cannot be initialised again
// after espeak_Terminate (synthesis then hangs). Guarded by espeak_mutex().
int espeak_sample_rate = 0;

// What one synthesis hands its samples to, through espeak-ng's user data.
struct RenderTarget {
  PcmReceiver* receiver = nullptr;
  std::exception_ptr failure;  // what the receiver threw, passed on once espeak-ng has returned
};

// Called by espeak-ng for every piece it has made (about 20 ms of speech), so the samples
// reach the output while the rest of the phrase is still being synthesized. The signature is
// espeak-ng's t_espeak_callback, which passes the samples as non-const.
// NOLINTNEXTLINE(readability-non-const-parameter)
int collect_samples(short* wav, int count, espeak_EVENT* events) {
  if (events == nullptr) return 0;
  auto* target = static_cast<RenderTarget*>(events->user_data);
  if (target == nullptr || target->failure) return 1;
  if (wav == nullptr || count <= 0) return 0;
  try {
    const bool more =
        target->receiver->samples(std::span<const std::int16_t>(wav, static_cast<std::size_t>(count)));
    return more ? 0 : 1;  // 1 ends the synthesis
  } catch (...) {
    // An exception must not cross espeak-ng's C frames.
    target->failure = std::current_exception();
    return 1;
  }
}

// Caller holds espeak_mutex().
void open_espeak_locked() {
  if (espeak_sample_rate > 0) return;
  const EspeakApi& espeak = espeak_api();  // throws when the library is missing
  const int rate =
      espeak.Initialize(AUDIO_OUTPUT_SYNCHRONOUS, SAMPLE_PIECE_MS, nullptr, espeakINITIALIZE_DONT_EXIT);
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

  void render(const std::string& text, int rate_wpm, const std::string& voice_id,
              PcmReceiver& receiver) override {
    RenderTarget target{&receiver, nullptr};
    // The samples are handed over from inside espeak-ng's synthesis, under its lock: the
    // receiver only copies them on, so the lock is held no longer than synthesis needs.
    std::lock_guard lock(espeak_mutex());
    // Voice and rate are set for every phrase, so nothing of an earlier phrase carries over.
    const std::string voice = voice_id.empty() ? std::string(DEFAULT_VOICE) : voice_id;
    const EspeakApi& espeak = espeak_api();
    if (espeak.SetVoiceByName(voice.c_str()) != EE_OK)
      throw std::runtime_error("voice not available in espeak-ng: " + voice);
    espeak.SetParameter(espeakRATE, rate_wpm, 0);
    receiver.start(espeak_sample_rate, 1);
    // No espeakSSML flag: chat text is spoken as text, never read as markup.
    const espeak_ERROR err =
        espeak.Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &target);
    if (target.failure) std::rethrow_exception(target.failure);
    if (err != EE_OK) throw std::runtime_error("espeak-ng could not synthesise the text");
    espeak.Synchronize();
    if (target.failure) std::rethrow_exception(target.failure);
  }
};

}  // namespace

std::unique_ptr<SpeechSynthesizer> make_speech_synthesizer() { return std::make_unique<EspeakSynthesizer>(); }

}  // namespace vocarel
