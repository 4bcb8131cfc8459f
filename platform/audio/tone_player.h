// Plays one tone synchronously: Beep on Windows, a generated sine through SDL elsewhere.
#pragma once

#include <memory>

namespace vocarel {

class TonePlayer {
 public:
  virtual ~TonePlayer() = default;
  // Blocks for the tone's duration; false when the tone could not be played.
  virtual bool beep(int frequency_hz, int duration_ms) = 0;
};

// The platform's tone player.
std::unique_ptr<TonePlayer> make_tone_player();

}  // namespace vocarel
