// What the window needs of the sound output: the playback devices to offer, the device the
// streamer chose, and word of the output leaving a chosen device that went away (a headset
// unplugged) and coming back to it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vocarel {

struct AudioOutputNote {
  // true: the chosen device is gone and sound goes to the system's default until it is back;
  // false: the chosen device plays again.
  bool fell_back = false;
  std::string device;  // the chosen device's name
};

// Called on an audio thread; it must only hand the note over, never wait on the output.
using AudioOutputListener = std::function<void(const AudioOutputNote&)>;

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // The system's playback devices by name, in the system's order; empty when the driver has
  // only its default output or the list cannot be read.
  virtual std::vector<std::string> playback_devices() = 0;
  // Speech and tones go to this device from the next sound on ("" is the system's default);
  // a sound playing now ends where it started.
  virtual void choose(const std::string& device) = 0;
};

}  // namespace vocarel
