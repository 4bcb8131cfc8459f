#include "platform/audio/sdl_mixer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/audio/mixer_api.h"
#include "platform/audio/sdl_api.h"
#include "platform/audio/sdl_audio_lock.h"

namespace vocarel {
namespace {

using Clock = std::chrono::steady_clock;

// A quarter of the library's usual 2048-frame chunk: phrases start and end audibly sooner, and the
// mixing load is negligible at this size.
constexpr int CHUNK_FRAMES = 1024;

// All guarded by sdl_audio_mutex().
struct OutputState {
  bool open = false;
  bool keep_open = false;  // the device is a recording, not a sound card
  bool closer_started = false;
  int holders = 0;
  Clock::time_point last_release;
  std::chrono::milliseconds idle_close_after = MIXER_IDLE_CLOSE_AFTER;
};

OutputState& output() {
  static auto* state = new OutputState;  // never destroyed: the closer may run at exit
  return *state;
}

// Woken when the last holder lets go; never destroyed, like the mutex it waits with.
std::condition_variable& closer_wake() {
  static auto* wake = new std::condition_variable;
  return *wake;
}

// SDL's disk driver is the tests' recording of what was played: a reopened device would
// start its file again, so it stays open as it did before idle closing existed.
bool driver_records_to_file() {
  const char* driver = sdl_api().GetCurrentAudioDriver();
  return driver != nullptr && std::strcmp(driver, "disk") == 0;
}

// Caller holds sdl_audio_mutex().
void close_output_locked(OutputState& state) {
  mixer_api().CloseAudio();  // joins SDL's audio thread
  sdl_api().QuitSubSystem(SDL_INIT_AUDIO);
  state.open = false;
}

// One thread for the life of the process, asleep unless the output is open with no holder.
[[noreturn]] void run_closer() {
  OutputState& state = output();
  std::unique_lock lock(sdl_audio_mutex());
  for (;;) {
    closer_wake().wait(lock, [&] { return state.open && state.holders == 0 && !state.keep_open; });
    const auto due = state.last_release + state.idle_close_after;
    if (Clock::now() < due) {
      closer_wake().wait_until(lock, due);
      continue;  // a sound may have started, or the delay changed: look again
    }
    close_output_locked(state);
  }
}

// Caller holds sdl_audio_mutex().
void open_output_locked(OutputState& state) {
  if (state.open) return;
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
  state.open = true;
  state.keep_open = driver_records_to_file();
  if (!state.closer_started) {
    std::thread(run_closer).detach();
    state.closer_started = true;
  }
}

struct MusicDeleter {
  void operator()(Mix_Music* music) const { mixer_api().FreeMusic(music); }
};

}  // namespace

MixerHold::MixerHold() {
  std::lock_guard lock(sdl_audio_mutex());
  OutputState& state = output();
  open_output_locked(state);
  ++state.holders;
}

MixerHold::~MixerHold() {
  {
    std::lock_guard lock(sdl_audio_mutex());
    OutputState& state = output();
    if (--state.holders > 0) return;
    state.last_release = Clock::now();
  }
  closer_wake().notify_all();
}

void set_mixer_idle_close_after(std::chrono::milliseconds delay) {
  {
    std::lock_guard lock(sdl_audio_mutex());
    output().idle_close_after = delay;
  }
  closer_wake().notify_all();
}

bool mixer_output_open() {
  std::lock_guard lock(sdl_audio_mutex());
  return output().open;
}

void play_music_file(const std::filesystem::path& path, double volume, int poll_ms,
                     const std::atomic<bool>* stop) {
  const MixerHold hold;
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
