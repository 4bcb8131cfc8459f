#include "platform/audio/sdl_audio_output.h"

#include <stdexcept>
#include <utility>

#include "platform/audio/sdl_mixer.h"

namespace vocarel {
namespace {

class SdlAudioOutput : public AudioOutput {
 public:
  explicit SdlAudioOutput(AudioOutputListener listener) { set_output_device_listener(std::move(listener)); }
  ~SdlAudioOutput() override { set_output_device_listener({}); }
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

  std::vector<std::string> playback_devices() override {
    try {
      return vocarel::playback_devices();
    } catch (const std::runtime_error&) {
      return {};  // no SDL on this system: the default is all there is, and sounds say why
    }
  }

  void choose(const std::string& device) override { set_output_device(device); }
};

}  // namespace

std::unique_ptr<AudioOutput> make_audio_output(AudioOutputListener listener) {
  return std::make_unique<SdlAudioOutput>(std::move(listener));
}

}  // namespace vocarel
