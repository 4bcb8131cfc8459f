// When an online voice cannot speak a phrase, a local voice of the same language speaks it, so a
// machine that cannot reach the online service (offline, blocked, refused) is never silent. The
// online voice is tried again after a wait that doubles with every failure, up to a ceiling.
// The speech worker alone uses it.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/synthesizer.h"

namespace vocarel {

struct OnlineVoiceFallbackTimings {
  std::chrono::seconds first_wait{60};
  std::chrono::seconds longest_wait{600};
};

class OnlineVoiceFallback {
 public:
  using Clock = std::chrono::steady_clock;

  explicit OnlineVoiceFallback(bool enabled = true, OnlineVoiceFallbackTimings timings = {});

  bool enabled() const { return _enabled; }
  // Whether the online voice is to be asked now: always, unless a failure's wait is still running.
  bool online_due(Clock::time_point now) const;
  // An online phrase failed: the next try waits, twice as long as the last wait, up to the
  // ceiling. True for the first failure since the online voice last spoke, the one worth a word
  // in the window.
  bool online_failed(Clock::time_point now);
  // The online voice spoke: the next failure starts over with the first wait.
  void online_spoke();

 private:
  bool _enabled;
  OnlineVoiceFallbackTimings _timings;
  std::optional<Clock::time_point> _retry_at;  // absent: not failing
  std::chrono::seconds _next_wait{0};
};

// The local voice that speaks for an online voice ("pt-BR-AntonioNeural"): the first local voice
// of the same language and region, else the first of the same language; absent when none
// speaks it.
std::optional<std::string> stand_in_voice(const std::vector<SynthVoice>& local_voices,
                                          std::string_view online_voice_name);

}  // namespace vocarel
