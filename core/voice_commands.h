// VoiceCommands: a background microphone listener that delivers the fixed command phrases it
// hears, and VOICE_COMMANDS, the command table of the application (kept here, free of Qt, so
// the application and the tests share one definition).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/recognizer.h"
#include "core/source_status.h"
#include "core/voice_listener.h"

namespace vocarel {

using CommandCallback = std::function<void(const std::string& command_id, const std::string& heard_text)>;
using VoiceStatusCallback = std::function<void(VoiceStatus status, const std::string& detail)>;

// The application's commands, in priority order; phrases are lower case without accents.
inline const CommandTable VOICE_COMMANDS = {
    {"greet", {"oi francisca", "ola francisca", "oi fran", "e ai francisca"}},
    {"read_last_comment",
     {"leia o ultimo comentario", "le o ultimo comentario", "qual foi o ultimo comentario",
      "leia o comentario"}},
};

// The worker's waits, in milliseconds of audio; tests pass shorter ones.
struct VoiceTimings {
  int calibration_ms = 1000;
  int start_timeout_ms = 5000;
  int phrase_limit_ms = 6000;
  // After a capture fails for any reason but silence (a microphone unplugged while listening
  // fails at once), so the worker does not spin on a device that is gone.
  int capture_failure_pause_ms = 500;
};

// The text in compatibility decomposition (NFKD) without its combining marks (the characters
// with a non-zero canonical combining class). Invalid UTF-8 bytes become U+FFFD.
std::string _strip_accents(const std::string& text);

class VoiceCommands : public VoiceListener {
 public:
  // Uses the given recognizer for the object's whole life; std::invalid_argument without one.
  VoiceCommands(CommandCallback on_command, VoiceStatusCallback on_status, std::string language,
                std::shared_ptr<SpeechRecognizer> recognizer, VoiceTimings timings = {});
  // Lets a running worker end at its next look at the stop flag, without a report.
  ~VoiceCommands() override;
  VoiceCommands(const VoiceCommands&) = delete;
  VoiceCommands& operator=(const VoiceCommands&) = delete;

  void set_commands(const CommandTable& commands) override;
  void set_recognition_language(const std::string& language) override;
  void start() override;
  void stop() override;

  // Delivers the first command of the table one of whose phrases occurs in the transcript.
  void _match_command(const std::string& heard_text) const;

  const CommandCallback on_command;
  const VoiceStatusCallback on_status;
  const std::string language;  // the recognition language until set_recognition_language

 private:
  // The table and the recognition language, replaced under their lock while a worker may be
  // reading them.
  struct CommandSlot {
    mutable std::mutex mutex;
    std::shared_ptr<const CommandTable> table = std::make_shared<const CommandTable>();
    std::string language;
    std::shared_ptr<const CommandTable> get() const;
    std::string get_language() const;
  };
  struct Worker {
    std::atomic<bool> running{true};
  };
  struct WorkerContext;

  static void _run(std::shared_ptr<WorkerContext> context);
  void _emit_status(VoiceStatus status, const std::string& detail = "") const;

  std::shared_ptr<CommandSlot> _commands = std::make_shared<CommandSlot>();
  std::shared_ptr<SpeechRecognizer> _recognizer;
  VoiceTimings _timings;
  std::shared_ptr<Worker> _thread;  // the current (detached) worker; absent until the first start
  std::shared_ptr<std::atomic<bool>> _stop_flag = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace vocarel
