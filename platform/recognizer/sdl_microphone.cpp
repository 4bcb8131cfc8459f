#include "platform/recognizer/sdl_microphone.h"

#include <SDL.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "core/i18n.h"
#include "core/recognizer.h"
#include "platform/audio/sdl_api.h"
#include "platform/audio/sdl_audio_lock.h"

namespace vocarel {
namespace {

// Keeps no more than this much unread audio, in case reads fall behind the device.
constexpr std::size_t MAX_PENDING_SAMPLES = std::size_t{SdlMicrophone::SAMPLE_RATE_HZ} * 30;
constexpr int DEVICE_BUFFER_SAMPLES = 1024;

std::string sdl_error() {
  const char* text = sdl_api().GetError();
  return text && *text ? text : "unknown audio error";
}

// SDL is loaded at the first capture; a system without it simply has no microphone to offer.
const SdlApi& loaded_sdl() {
  try {
    return sdl_api();
  } catch (const std::runtime_error& e) {
    throw MicrophoneError(t("mic_capture_failed", {{"text", e.what()}}));
  }
}

// Takes SDL's audio subsystem for as long as it lives; callers hold sdl_audio_mutex().
class AudioSubsystem {
 public:
  AudioSubsystem() {
    // SDL would otherwise take SIGINT/SIGTERM for its own event queue, which nothing reads,
    // and the program could no longer be ended by a signal.
    const SdlApi& sdl = loaded_sdl();
    sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (sdl.InitSubSystem(SDL_INIT_AUDIO) != 0) {
      throw MicrophoneError(t("mic_capture_failed", {{"text", sdl_error()}}));
    }
  }
  ~AudioSubsystem() {
    if (_held) sdl_api().QuitSubSystem(SDL_INIT_AUDIO);
  }
  // Hands the reference over to the caller, who then quits the subsystem itself.
  void keep() { _held = false; }

 private:
  bool _held = true;
};

}  // namespace

SdlMicrophone::SdlMicrophone(int stall_timeout_ms) : _stall_timeout_ms(stall_timeout_ms) {}

SdlMicrophone::~SdlMicrophone() { close(); }

void SdlMicrophone::find_device() {
  std::lock_guard sdl_lock(sdl_audio_mutex());
  AudioSubsystem subsystem;
  // -1 means the driver cannot list its devices; opening the default one may still work.
  if (sdl_api().GetNumAudioDevices(1) == 0) throw MicrophoneError(t("mic_not_found"));
}

void SdlMicrophone::open() {
  close();
  std::lock_guard sdl_lock(sdl_audio_mutex());
  AudioSubsystem subsystem;
  SDL_AudioSpec wanted{};
  wanted.freq = SAMPLE_RATE_HZ;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = DEVICE_BUFFER_SAMPLES;
  wanted.callback = &SdlMicrophone::_on_audio;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  // No allowed changes: SDL converts whatever the device delivers into the format asked for.
  const SDL_AudioDeviceID device = sdl_api().OpenAudioDevice(nullptr, 1, &wanted, &obtained, 0);
  if (device == 0) throw MicrophoneError(t("mic_open_failed", {{"text", sdl_error()}}));
  subsystem.keep();
  _subsystem_held = true;
  _device = device;
  sdl_api().PauseAudioDevice(_device, 0);
}

void SdlMicrophone::close() {
  if (_device == 0 && !_subsystem_held) return;
  std::lock_guard sdl_lock(sdl_audio_mutex());
  if (_device != 0) {
    // Returns once SDL's capture thread has ended, so the callback no longer runs.
    sdl_api().CloseAudioDevice(_device);
    _device = 0;
  }
  if (_subsystem_held) {
    sdl_api().QuitSubSystem(SDL_INIT_AUDIO);
    _subsystem_held = false;
  }
  std::lock_guard lock(_mutex);
  _pending.clear();
}

std::vector<std::int16_t> SdlMicrophone::read(std::size_t samples) {
  if (_device == 0) throw MicrophoneError(t("mic_not_open"));
  const auto stall = std::chrono::milliseconds(_stall_timeout_ms);
  std::unique_lock lock(_mutex);
  auto deadline = std::chrono::steady_clock::now() + stall;
  std::size_t seen = _pending.size();
  while (_pending.size() < samples) {
    const bool timed_out = _arrived.wait_until(lock, deadline) == std::cv_status::timeout;
    if (_pending.size() != seen) {
      seen = _pending.size();
      deadline = std::chrono::steady_clock::now() + stall;
    } else if (timed_out) {
      throw MicrophoneError(t("mic_stopped"));
    }
  }
  std::vector<std::int16_t> chunk(_pending.begin(), _pending.begin() + static_cast<std::ptrdiff_t>(samples));
  _pending.erase(_pending.begin(), _pending.begin() + static_cast<std::ptrdiff_t>(samples));
  return chunk;
}

void SdlMicrophone::_on_audio(void* self, std::uint8_t* stream, int length_bytes) {
  auto& microphone = *static_cast<SdlMicrophone*>(self);
  const std::size_t count = static_cast<std::size_t>(length_bytes) / sizeof(std::int16_t);
  {
    std::lock_guard lock(microphone._mutex);
    for (std::size_t i = 0; i < count; ++i) {
      std::int16_t sample = 0;
      std::memcpy(&sample, stream + i * sizeof(sample), sizeof(sample));
      microphone._pending.push_back(sample);
    }
    while (microphone._pending.size() > MAX_PENDING_SAMPLES) microphone._pending.pop_front();
  }
  microphone._arrived.notify_one();
}

}  // namespace vocarel
