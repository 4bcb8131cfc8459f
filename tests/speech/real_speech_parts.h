// The speech queue's real parts wired as the program's composition root wires them, for the
// tests and benchmarks that run the engine over the system's synthesizer, the audio output and
// the online voice client (pointed at a local stand-in through `online`).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "core/edge_engine.h"
#include "core/tts_engine.h"
#include "platform/audio/speaker_output.h"
#include "platform/edge_tts/edge_tts_client.h"
#include "platform/speech_synth/system_synthesizer.h"

namespace vocarel::test {

inline TTSEngine::Parts real_speech_parts(edge_tts::EdgeTtsOptions online = {}) {
  TTSEngine::Parts parts;
  parts.make_synthesizer = make_speech_synthesizer;
  parts.synth_online = [online = std::move(online)](const std::string& text, const std::string& voice_id,
                                                    int rate, const edge_tts::AudioCallback& on_audio) {
    edge_tts::EdgeTtsClient(online).stream(text, edge_voice_name(voice_id), _rate_to_percent(rate), on_audio);
  };
  parts.open_output = open_speaker_output;
  return parts;
}

// An output that tells `heard` (with the phrase's format) each time a phrase was heard to its
// end through `real`.
inline OpenPhraseOutput noting_output(OpenPhraseOutput real, std::function<void(const PhraseFormat&)> heard) {
  class Noting : public PhraseOutput {
   public:
    Noting(std::unique_ptr<PhraseOutput> inner, PhraseFormat format,
           std::function<void(const PhraseFormat&)> heard)
        : _inner(std::move(inner)), _format(format), _heard(std::move(heard)) {}
    void pcm(std::span<const std::int16_t> samples) override { _inner->pcm(samples); }
    void mp3(std::span<const std::uint8_t> bytes) override { _inner->mp3(bytes); }
    void finish() override {
      _inner->finish();
      _heard(_format);
    }

   private:
    std::unique_ptr<PhraseOutput> _inner;
    PhraseFormat _format;
    std::function<void(const PhraseFormat&)> _heard;
  };
  return [real = std::move(real), heard = std::move(heard)](
             const PhraseFormat& format, const std::atomic<bool>& stop) -> std::unique_ptr<PhraseOutput> {
    return std::make_unique<Noting>(real(format, stop), format, heard);
  };
}

inline edge_tts::EdgeTtsOptions online_voice_at(std::string service_url) {
  edge_tts::EdgeTtsOptions options;
  options.service_url = std::move(service_url);
  return options;
}

}  // namespace vocarel::test
