// What the rest of the program needs of the single speech queue: per-narrator voice
// settings and a non-blocking speak. TTSEngine is the real one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/chat_deletion.h"

namespace vocarel {

// A phrase that has waited this long when its turn comes is skipped: chat read a minute late
// answers a conversation that has moved on, and a streamer would rather hear the newest.
inline constexpr int SPEECH_MAX_WAIT_S = 60;
// Beyond this many waiting phrases the oldest go: at two to four seconds a phrase that is ten
// minutes of speech, which a chat storm would only grow, never catch up on.
inline constexpr int SPEECH_MAX_QUEUE = 200;
// The speaking rate, in words per minute, at which a voice speaks as its maker tuned it.
inline constexpr int NEUTRAL_RATE = 175;

// The two bounds as the settings give them; 0 (or less) lifts a bound.
struct SpeechLimits {
  int max_wait_s = SPEECH_MAX_WAIT_S;
  int max_queue = SPEECH_MAX_QUEUE;
};

// The chat message a phrase reads, for a moderator's deletion to find it while it waits.
struct PhraseOrigin {
  std::string platform;
  std::string message_id;
  std::string sender;
};

// What the queue holds and has dropped since the start, as the window shows it.
struct SpeechQueueCounts {
  std::size_t waiting = 0;
  std::uint64_t too_old = 0;   // skipped at their turn for having waited past max_wait_s
  std::uint64_t overflow = 0;  // dropped, oldest first, when more than max_queue waited
  bool paused = false;
};

class SpeechQueue {
 public:
  virtual ~SpeechQueue() = default;
  // Replaces the narrator's record whole; nothing is validated.
  virtual void configure(const std::string& narrator_key, std::optional<std::string> voice_id = std::nullopt,
                         int rate = NEUTRAL_RATE, double volume = 1.0) = 0;
  // Appends (narrator, text) to the queue and returns at once; never fails.
  virtual void speak(const std::string& narrator_key, const std::string& text) = 0;
  // speak, remembering the chat message the phrase reads.
  virtual void speak_from(const std::string& narrator_key, const std::string& text,
                          const PhraseOrigin& origin) {
    (void)origin;
    speak(narrator_key, text);
  }
  // Drops the waiting phrases of deleted chat; the one being spoken goes on. How many went.
  virtual std::size_t remove_waiting(const ChatDeletion& deletion) {
    (void)deletion;
    return 0;
  }
  // Says (narrator, text) now, outside the queue and paused or not: a voice heard on request.
  // A phrase of the queue being spoken is cut and said again from its start afterwards; a
  // preview still sounding or waiting gives way to the newer one. Returns at once.
  virtual void preview(const std::string& narrator_key, const std::string& text) = 0;
  // Ends the phrase being spoken at once (or keeps it from sounding while it is still being
  // rendered); the next waiting phrase follows unless the queue is paused.
  virtual void skip_current() = 0;
  // Drops every waiting phrase; the one being spoken goes on.
  virtual void clear_waiting() = 0;
  // While paused the phrase being spoken ends normally and no new one starts.
  virtual void set_paused(bool paused) = 0;
  virtual void set_limits(SpeechLimits limits) = 0;
  virtual SpeechQueueCounts counts() const = 0;
};

}  // namespace vocarel
