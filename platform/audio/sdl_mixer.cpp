#include "platform/audio/sdl_mixer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/audio/mixer_api.h"
#include "platform/audio/output_route.h"
#include "platform/audio/sdl_api.h"
#include "platform/audio/sdl_audio_lock.h"

namespace vocarel {
namespace {

using Clock = std::chrono::steady_clock;

// A quarter of the library's usual 2048-frame chunk: phrases start and end audibly sooner, and the
// mixing load is negligible at this size.
constexpr int CHUNK_FRAMES = 1024;

// How often an open output looks for its device leaving or the chosen one coming back.
constexpr std::chrono::milliseconds DEVICE_CHECK_EVERY{250};
// SDL2_mixer's own choice for Mix_OpenAudio: a device that wants another rate or channel
// count gets it, and SDL converts.
constexpr int ALLOWED_CHANGES = SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE;
// The events subsystem carries the device arrivals and departures.
constexpr Uint32 AUDIO_SUBSYSTEMS = SDL_INIT_AUDIO | SDL_INIT_EVENTS;

// All guarded by sdl_audio_mutex().
struct OutputState {
  bool open = false;
  bool keep_open = false;  // the device is a recording, not a sound card
  bool closer_started = false;
  int holders = 0;
  Clock::time_point last_release;
  std::chrono::milliseconds idle_close_after = MIXER_IDLE_CLOSE_AFTER;
  OutputRoute route;
  AudioOutputListener listener;
  // Raised at every opening, so a sound playing across a move to another device knows to
  // start again there.
  std::uint64_t generation = 0;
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

// Caller holds sdl_audio_mutex() with the audio subsystem started.
std::vector<std::string> playback_devices_locked() {
  const SdlApi& sdl = sdl_api();
  std::vector<std::string> names;
  const int count = sdl.GetNumAudioDevices(0);
  for (int i = 0; i < count; ++i) {
    if (const char* name = sdl.GetAudioDeviceName(i, 0)) names.emplace_back(name);
  }
  return names;
}

void tell(const OutputState& state, OutputRouteNote note) {
  if (note == OutputRouteNote::none || !state.listener) return;
  try {
    state.listener({note == OutputRouteNote::fell_back, state.route.chosen()});
  } catch (...) {
    // The window's listener only posts the note; a failure there must not stop the sound.
  }
}

// Caller holds sdl_audio_mutex().
void close_output_locked(OutputState& state) {
  mixer_api().CloseAudio();  // joins SDL's audio thread
  sdl_api().QuitSubSystem(AUDIO_SUBSYSTEMS);
  state.open = false;
}

void open_output_locked(OutputState& state);

// A device arrival or departure since the last look; caller holds sdl_audio_mutex().
void follow_device_changes_locked(OutputState& state) {
  const SdlApi& sdl = sdl_api();
  bool lost = false;
  bool chosen_back = false;
  std::array<SDL_Event, 8> events{};
  int count = 0;
  while ((count = sdl.PeepEvents(events.data(), static_cast<int>(events.size()), SDL_GETEVENT,
                                 SDL_AUDIODEVICEADDED, SDL_AUDIODEVICEREMOVED)) > 0) {
    for (int i = 0; i < count; ++i) {
      const SDL_AudioDeviceEvent& event = events[static_cast<std::size_t>(i)].adevice;
      if (event.iscapture != 0) continue;  // the microphone's
      // SDL reports the departure only of a device that is open: ours.
      if (event.type == SDL_AUDIODEVICEREMOVED) lost = true;
      if (event.type == SDL_AUDIODEVICEADDED) {
        const char* name = sdl.GetAudioDeviceName(static_cast<int>(event.which), 0);
        chosen_back = chosen_back || (name != nullptr && state.route.returns_with(name));
      }
    }
  }
  if (!lost && !chosen_back) return;
  const OutputRouteNote note = lost ? state.route.lost() : OutputRouteNote::none;
  close_output_locked(state);
  tell(state, note);
  // With nothing playing, a lost device waits for the next sound; a device back is taken at
  // once, so the note of its absence goes.
  if (state.holders == 0 && !chosen_back) return;
  try {
    open_output_locked(state);
  } catch (const std::exception&) {
    // No device at all: the sounds playing end, and the next one tries again.
  }
}

// One thread for the life of the process. While the output is open it follows the devices
// and closes the output once nothing has played for a while; closed, it sleeps.
[[noreturn]] void run_closer() {
  OutputState& state = output();
  std::unique_lock lock(sdl_audio_mutex());
  for (;;) {
    closer_wake().wait(lock, [&] { return state.open; });
    follow_device_changes_locked(state);
    if (!state.open) continue;
    auto next_look = Clock::now() + DEVICE_CHECK_EVERY;
    if (state.holders == 0 && !state.keep_open) {
      const auto due = state.last_release + state.idle_close_after;
      if (Clock::now() >= due) {
        close_output_locked(state);
        continue;
      }
      next_look = std::min(next_look, due);
    }
    closer_wake().wait_until(lock, next_look);  // a sound may start or end, or the delay change
  }
}

// Caller holds sdl_audio_mutex().
void open_output_locked(OutputState& state) {
  if (state.open) return;
  // SDL would otherwise take SIGINT/SIGTERM for its own event queue, which nothing reads,
  // and the program could no longer be ended by a signal.
  const SdlApi& sdl = sdl_api();
  sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (sdl.InitSubSystem(AUDIO_SUBSYSTEMS) != 0)
    throw std::runtime_error(std::string("cannot start SDL audio: ") + sdl.GetError());
  // MP3 support is loaded on demand by the library; a missing decoder shows up when a file is loaded.
  const MixerApi& mix = mixer_api();
  mix.Init(MIX_INIT_MP3);
  // The chosen device is looked for at every opening, so it is used again once it is back.
  const std::vector<std::string> present =
      state.route.chosen().empty() ? std::vector<std::string>{} : playback_devices_locked();
  OutputRoute::Opening opening = state.route.open_on(present);
  const auto open_on = [&](const std::string& device) {
    return mix.OpenAudioDevice(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, MIX_DEFAULT_CHANNELS, CHUNK_FRAMES,
                               device.empty() ? nullptr : device.c_str(), ALLOWED_CHANGES) == 0;
  };
  bool opened = open_on(opening.device);
  if (!opened && !opening.device.empty()) {
    opening.note = state.route.open_failed();
    opened = open_on("");
  }
  if (!opened) {
    const std::string reason = sdl.GetError();
    sdl.QuitSubSystem(AUDIO_SUBSYSTEMS);
    throw std::runtime_error("cannot open the audio output: " + reason);
  }
  // Arrivals before this opening are the devices present now, already looked at.
  sdl.FlushEvents(SDL_AUDIODEVICEADDED, SDL_AUDIODEVICEREMOVED);
  state.open = true;
  ++state.generation;
  state.keep_open = driver_records_to_file();
  tell(state, opening.note);
  if (!state.closer_started) {
    std::thread(run_closer).detach();
    state.closer_started = true;
  }
  closer_wake().notify_all();
}

// Frees under the lock: the output may be moving to another device on the closer's thread.
struct MusicDeleter {
  void operator()(Mix_Music* music) const {
    std::lock_guard lock(sdl_audio_mutex());
    mixer_api().FreeMusic(music);
  }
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

void set_output_device(const std::string& device) {
  {
    std::lock_guard lock(sdl_audio_mutex());
    OutputState& state = output();
    if (device == state.route.chosen()) return;
    state.route.choose(device);
    // An idle open output would keep the old device until it closes: it goes now.
    if (state.open && state.holders == 0 && !state.keep_open) close_output_locked(state);
  }
  closer_wake().notify_all();
}

bool output_device_chosen() {
  std::lock_guard lock(sdl_audio_mutex());
  return !output().route.chosen().empty();
}

void set_output_device_listener(AudioOutputListener listener) {
  std::lock_guard lock(sdl_audio_mutex());
  output().listener = std::move(listener);
}

std::vector<std::string> playback_devices() {
  std::lock_guard lock(sdl_audio_mutex());
  const SdlApi& sdl = sdl_api();
  if (output().open) return playback_devices_locked();
  sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (sdl.InitSubSystem(SDL_INIT_AUDIO) != 0) return {};
  std::vector<std::string> names = playback_devices_locked();
  sdl.QuitSubSystem(SDL_INIT_AUDIO);
  return names;
}

std::uint64_t mixer_output_generation_locked() { return output().generation; }

void play_music_file(const std::filesystem::path& path, double volume, int poll_ms,
                     const std::atomic<bool>* stop) {
  const MixerHold hold;
  const SdlApi& sdl = sdl_api();
  const MixerApi& mix = mixer_api();
  std::unique_ptr<Mix_Music, MusicDeleter> music;
  double position = 0.0;  // seconds played, where a moved output starts again
  std::uint64_t generation = 0;
  // Loaded again for each output: the music is converted for the output it was loaded on.
  const auto start_locked = [&] {
    if (music) mix.FreeMusic(music.release());
    music.reset(mix.LoadMUS(path.string().c_str()));
    if (!music) throw std::runtime_error("cannot load " + path.string() + ": " + sdl.GetError());
    mix.VolumeMusic(static_cast<int>(std::clamp(volume, 0.0, 1.0) * MIX_MAX_VOLUME));
    if (mix.PlayMusic(music.get(), 1) != 0)
      throw std::runtime_error("cannot play " + path.string() + ": " + sdl.GetError());
    if (position > 0.0) mix.SetMusicPosition(position);
    generation = output().generation;
  };
  std::unique_lock lock(sdl_audio_mutex());
  start_locked();
  for (;;) {
    if (stop && stop->load()) {
      mix.HaltMusic();
      break;
    }
    if (generation != output().generation || !output().open) {
      if (!output().open) break;  // no device left at all
      start_locked();
    } else if (!mix.PlayingMusic()) {
      break;
    } else if (const double at = mix.GetMusicPosition(music.get()); at >= 0.0) {
      position = at;
    }
    lock.unlock();
    sdl.Delay(static_cast<Uint32>(poll_ms));
    lock.lock();
  }
  mix.FreeMusic(music.release());
}

}  // namespace vocarel
