// The default microphone through SDL's audio capture, delivered as 16 kHz mono 16-bit samples
// (SDL resamples when the device runs at another rate or channel count).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include "platform/recognizer/audio_source.h"

namespace vocarel {

class SdlMicrophone final : public AudioSource {
 public:
  static constexpr int SAMPLE_RATE_HZ = 16000;

  // stall_timeout_ms: how long a read waits for a device that delivers nothing before failing.
  explicit SdlMicrophone(int stall_timeout_ms = 2000);
  ~SdlMicrophone() override;
  SdlMicrophone(const SdlMicrophone&) = delete;
  SdlMicrophone& operator=(const SdlMicrophone&) = delete;

  void find_device() override;
  void open() override;
  void close() override;
  int sample_rate_hz() const override { return SAMPLE_RATE_HZ; }
  std::vector<std::int16_t> read(std::size_t samples) override;

 private:
  static void _on_audio(void* self, std::uint8_t* stream, int length_bytes);

  const int _stall_timeout_ms;
  std::uint32_t _device = 0;  // SDL_AudioDeviceID; 0 while closed
  bool _subsystem_held = false;

  // Filled by SDL's capture thread, drained by read().
  std::mutex _mutex;
  std::condition_variable _arrived;
  std::deque<std::int16_t> _pending;
};

}  // namespace vocarel
