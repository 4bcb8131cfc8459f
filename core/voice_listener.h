// What the application needs of the voice command listener. VoiceCommands is the real one.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vocarel {

// A command id with its phrases (lower case, without accents), in priority order.
using CommandTable = std::vector<std::pair<std::string, std::vector<std::string>>>;

class VoiceListener {
 public:
  virtual ~VoiceListener() = default;
  virtual void set_commands(const CommandTable& commands) = 0;
  // The language phrases are recognised in from the next phrase on ("pt-BR", "de-DE", ...).
  virtual void set_recognition_language(const std::string& language) = 0;
  // Does nothing while a worker still runs.
  virtual void start() = 0;
  // Sets the stop flag and reports "parado" at once, on the caller's thread.
  virtual void stop() = 0;
};

}  // namespace vocarel
