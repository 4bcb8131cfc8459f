// A capture device seen as a stream of mono 16-bit samples, so that phrase detection can be
// driven by a real microphone or by prepared audio.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vocarel {

class AudioSource {
 public:
  virtual ~AudioSource() = default;
  // Checks that the device exists without opening it; MicrophoneError when it does not.
  virtual void find_device() = 0;
  // Starts capturing; MicrophoneError on failure.
  virtual void open() = 0;
  virtual void close() = 0;
  virtual int sample_rate_hz() const = 0;
  // Exactly `samples` samples, waiting for the device as needed; an empty result means the
  // stream has ended. MicrophoneError when the device fails or stalls.
  virtual std::vector<std::int16_t> read(std::size_t samples) = 0;
};

// Keeps a source open for one scope, so every failure path closes the device.
class OpenedSource {
 public:
  explicit OpenedSource(AudioSource& source) : _source(source) { _source.open(); }
  ~OpenedSource() { _source.close(); }
  OpenedSource(const OpenedSource&) = delete;
  OpenedSource& operator=(const OpenedSource&) = delete;

 private:
  AudioSource& _source;
};

}  // namespace vocarel
