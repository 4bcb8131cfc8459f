// What the rest of the program needs of the single speech queue: per-narrator voice
// settings and a non-blocking speak. TTSEngine is the real one.
#pragma once

#include <optional>
#include <string>

namespace vocarel {

class SpeechQueue {
 public:
  virtual ~SpeechQueue() = default;
  // Replaces the narrator's record whole; nothing is validated.
  virtual void configure(const std::string& narrator_key, std::optional<std::string> voice_id = std::nullopt,
                         int rate = 175, double volume = 1.0) = 0;
  // Appends (narrator, text) to the queue and returns at once; never fails.
  virtual void speak(const std::string& narrator_key, const std::string& text) = 0;
};

}  // namespace vocarel
