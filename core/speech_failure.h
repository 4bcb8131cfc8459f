// Why a phrase could not be spoken, as the speech queue tells the window: the kinds a streamer
// can act on, the exception the online voice binding throws to name them, and their wording.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace vocarel {

enum class SpeechFailureKind {
  online_refused,      // the service turned the handshake away even after the clock correction
  online_unreachable,  // no connection to the service at all
  online_no_audio,     // the service answered without speech (an unknown voice, say)
  online_other,        // any other failure of an online phrase
  local,               // a failure of the local voice path
  // Not a lost phrase: the online voices fail and a local voice speaks in their place; the
  // detail is the failure's text for the window, already in the interface language.
  online_standing_in,
  // Not a failure: the online voice service accepted the token scheme numbered by the detail,
  // for the window to keep in the settings.
  online_scheme_accepted,
};

class SpeechFailure : public std::runtime_error {
 public:
  SpeechFailure(SpeechFailureKind kind, const std::string& what) : std::runtime_error(what), _kind(kind) {}
  SpeechFailureKind kind() const { return _kind; }

 private:
  SpeechFailureKind _kind;
};

struct SpeechFailureReport {
  SpeechFailureKind kind = SpeechFailureKind::local;
  std::string detail;  // the failure's own message

  bool operator<(const SpeechFailureReport& other) const {
    return kind != other.kind ? kind < other.kind : detail < other.detail;
  }
  bool operator==(const SpeechFailureReport&) const = default;
};

// Called on the speech worker, once for each distinct failure since the last phrase spoken.
using SpeechFailureCallback = std::function<void(const SpeechFailureReport&)>;

// The report in the current interface language, for the window.
std::string speech_failure_text(const SpeechFailureReport& report);

}  // namespace vocarel
