#include <windows.h>

#include "platform/audio/tone_player.h"

namespace vocarel {
namespace {

class BeepTonePlayer : public TonePlayer {
 public:
  // Beep blocks for the duration and fails for frequencies outside 37..32767 Hz.
  bool beep(int frequency_hz, int duration_ms) override {
    if (duration_ms <= 0) return true;
    return Beep(static_cast<DWORD>(frequency_hz), static_cast<DWORD>(duration_ms)) != 0;
  }
};

}  // namespace

std::unique_ptr<TonePlayer> make_beep_tone_player() { return std::make_unique<BeepTonePlayer>(); }

}  // namespace vocarel
