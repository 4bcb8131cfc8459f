// Plays one tone synchronously (the live-dropped alert); the platform's player is made by
// the composition root.
#pragma once

namespace vocarel {

class TonePlayer {
 public:
  virtual ~TonePlayer() = default;
  // Blocks for the tone's duration; false when the tone could not be played.
  virtual bool beep(int frequency_hz, int duration_ms) = 0;
};

}  // namespace vocarel
