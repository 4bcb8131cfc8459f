#include "platform/audio/sdl_mixer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "platform/audio/mixer_api.h"
#include "platform/audio/sdl_api.h"
#include "platform/audio/sdl_audio_lock.h"

namespace vocarel {
namespace {

// A quarter of the library's usual 2048-frame chunk: phrases start and end audibly sooner, and the
// mixing load is negligible at this size.
constexpr int CHUNK_FRAMES = 1024;

bool mixer_open = false;  // guarded by sdl_audio_mutex()

struct MusicDeleter {
  void operator()(Mix_Music* music) const { mixer_api().FreeMusic(music); }
};

}  // namespace

void ensure_mixer_open() {
  std::lock_guard lock(sdl_audio_mutex());
  if (mixer_open) return;
  // SDL would otherwise take SIGINT/SIGTERM for its own event queue, which nothing reads,
  // and the program could no longer be ended by a signal.
  const SdlApi& sdl = sdl_api();
  sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (sdl.InitSubSystem(SDL_INIT_AUDIO) != 0)
    throw std::runtime_error(std::string("cannot start SDL audio: ") + sdl.GetError());
  // MP3 support is loaded on demand by the library; a missing decoder shows up when a file is loaded.
  const MixerApi& mix = mixer_api();
  mix.Init(MIX_INIT_MP3);
  if (mix.OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, MIX_DEFAULT_CHANNELS, CHUNK_FRAMES) != 0) {
    const std::string reason = sdl.GetError();
    sdl.QuitSubSystem(SDL_INIT_AUDIO);
    throw std::runtime_error("cannot open the audio output: " + reason);
  }
  mixer_open = true;
}

void play_music_file(const std::filesystem::path& path, double volume, int poll_ms,
                     const std::atomic<bool>* stop) {
  ensure_mixer_open();
  const SdlApi& sdl = sdl_api();
  const MixerApi& mix = mixer_api();
  std::unique_ptr<Mix_Music, MusicDeleter> music(mix.LoadMUS(path.string().c_str()));
  if (!music) throw std::runtime_error("cannot load " + path.string() + ": " + sdl.GetError());
  mix.VolumeMusic(static_cast<int>(std::clamp(volume, 0.0, 1.0) * MIX_MAX_VOLUME));
  if (mix.PlayMusic(music.get(), 1) != 0)
    throw std::runtime_error("cannot play " + path.string() + ": " + sdl.GetError());
  while (mix.PlayingMusic()) {
    if (stop && stop->load()) {
      mix.HaltMusic();
      return;
    }
    sdl.Delay(static_cast<Uint32>(poll_ms));
  }
}

}  // namespace vocarel
