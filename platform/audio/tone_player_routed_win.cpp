#include "platform/audio/sdl_mixer.h"
#include "platform/audio/tone_player.h"

namespace vocarel {
namespace {

// Beep always sounds on the system's default device, so once the streamer has chosen another
// output the alert's tones go through the mixer like the speech; until then Beep, which needs
// no library loaded.
class RoutedTonePlayer : public TonePlayer {
 public:
  bool beep(int frequency_hz, int duration_ms) override {
    return output_device_chosen() ? _mixer->beep(frequency_hz, duration_ms)
                                  : _beep->beep(frequency_hz, duration_ms);
  }

 private:
  std::unique_ptr<TonePlayer> _beep = make_beep_tone_player();
  std::unique_ptr<TonePlayer> _mixer = make_sdl_tone_player();
};

}  // namespace

std::unique_ptr<TonePlayer> make_tone_player() { return std::make_unique<RoutedTonePlayer>(); }

}  // namespace vocarel
