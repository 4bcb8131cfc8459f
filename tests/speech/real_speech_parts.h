// The speech queue's real parts wired as the program's composition root wires them, for the
// tests and benchmarks that run the engine over the system's synthesizer, the audio output and
// the online voice client (pointed at a local stand-in through `online`).
#pragma once

#include <filesystem>
#include <string>
#include <utility>

#include "core/edge_engine.h"
#include "core/tts_engine.h"
#include "platform/audio/sdl_mixer.h"
#include "platform/audio/wav_player.h"
#include "platform/edge_tts/edge_tts_client.h"
#include "platform/speech_synth/system_synthesizer.h"

namespace vocarel::test {

inline TTSEngine::Parts real_speech_parts(edge_tts::EdgeTtsOptions online = {}) {
  TTSEngine::Parts parts;
  parts.make_synthesizer = make_speech_synthesizer;
  parts.play_wav = play_wav_file;
  parts.synth_to_mp3 = [online = std::move(online)](const std::string& text, const std::string& voice_id,
                                                    const std::filesystem::path& mp3_path, int rate) {
    edge_tts::EdgeTtsClient(online).save_mp3(text, edge_voice_name(voice_id), _rate_to_percent(rate),
                                             mp3_path);
  };
  parts.play_mp3 = [](const std::filesystem::path& mp3_path, double volume) {
    play_music_file(mp3_path, volume, 50);
  };
  parts.tmp_dir = std::filesystem::temp_directory_path();
  return parts;
}

inline edge_tts::EdgeTtsOptions online_voice_at(std::string service_url) {
  edge_tts::EdgeTtsOptions options;
  options.service_url = std::move(service_url);
  return options;
}

}  // namespace vocarel::test
