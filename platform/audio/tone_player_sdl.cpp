#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <numbers>
#include <optional>
#include <vector>

#include "platform/audio/mixer_api.h"
#include "platform/audio/sdl_api.h"
#include "platform/audio/sdl_audio_lock.h"
#include "platform/audio/sdl_mixer.h"
#include "platform/audio/tone_player.h"

namespace vocarel {
namespace {

// The range Windows' Beep accepts, kept alike so a tone behaves the same on both systems.
constexpr int MIN_FREQUENCY_HZ = 37;
constexpr int MAX_FREQUENCY_HZ = 32767;
constexpr double AMPLITUDE = 0.5;  // of full scale: clearly audible, leaves room for speech mixed over it
constexpr double FADE_MS = 5.0;    // ramps at both ends so the tone starts and stops without a click

class SdlTonePlayer : public TonePlayer {
 public:
  bool beep(int frequency_hz, int duration_ms) override {
    if (frequency_hz < MIN_FREQUENCY_HZ || frequency_hz > MAX_FREQUENCY_HZ) return false;
    if (duration_ms <= 0) return true;
    std::optional<MixerHold> hold;  // the output stays open until the tone has played
    try {
      hold.emplace();
    } catch (...) {
      return false;
    }
    // Every mixer call under the lock: the output may move to another device meanwhile.
    std::unique_lock lock(sdl_audio_mutex());
    int rate = 0;
    Uint16 format = 0;
    int channels = 0;
    if (!mixer_api().QuerySpec(&rate, &format, &channels) || format != AUDIO_S16SYS || channels <= 0)
      return false;
    if (frequency_hz * 2 > rate) return false;  // above what the output can reproduce

    const auto frames = static_cast<std::size_t>(static_cast<std::int64_t>(rate) * duration_ms / 1000);
    const double fade_frames = std::min(FADE_MS * rate / 1000.0, static_cast<double>(frames) / 2.0);
    std::vector<std::int16_t> samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i) {
      const auto position = static_cast<double>(i);
      double envelope = 1.0;
      if (fade_frames > 0) {
        envelope = std::min({1.0, position / fade_frames, static_cast<double>(frames - 1 - i) / fade_frames});
      }
      const double value =
          AMPLITUDE * envelope * std::sin(2.0 * std::numbers::pi * frequency_hz * position / rate);
      const auto sample = static_cast<std::int16_t>(std::lround(value * 32767.0));
      for (int c = 0; c < channels; ++c) samples[i * static_cast<std::size_t>(channels) + c] = sample;
    }

    Mix_Chunk* chunk = mixer_api().QuickLoad_RAW(reinterpret_cast<Uint8*>(samples.data()),
                                                 static_cast<Uint32>(samples.size() * sizeof(std::int16_t)));
    if (!chunk) return false;
    const int channel = mixer_api().PlayChannelTimed(-1, chunk, 0, -1);
    if (channel < 0) {
      mixer_api().FreeChunk(chunk);
      return false;
    }
    // A move to another device halts the tone, which is too short to be worth starting again.
    const std::uint64_t generation = mixer_output_generation_locked();
    while (generation == mixer_output_generation_locked() && mixer_api().Playing(channel)) {
      lock.unlock();
      sdl_api().Delay(5);
      lock.lock();
    }
    mixer_api().FreeChunk(chunk);  // the samples are ours and outlive the chunk
    return true;
  }
};

}  // namespace

std::unique_ptr<TonePlayer> make_sdl_tone_player() { return std::make_unique<SdlTonePlayer>(); }

}  // namespace vocarel
