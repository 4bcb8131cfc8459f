/*
 * Picks a message by the report's kind and fills in its detail where the wording quotes it.
 */
#include "core/speech_failure.h"

#include "core/i18n.h"

namespace vocarel {

std::string speech_failure_text(const SpeechFailureReport& report) {
  switch (report.kind) {
    case SpeechFailureKind::online_refused:
      return t("speech_online_refused");
    case SpeechFailureKind::online_unreachable:
      return t("speech_online_unreachable", {{"text", report.detail}});
    case SpeechFailureKind::online_no_audio:
      return t("speech_online_no_audio");
    case SpeechFailureKind::online_other:
      return t("speech_online_failed", {{"text", report.detail}});
    case SpeechFailureKind::online_standing_in:
      return t("speech_online_standing_in", {{"text", report.detail}});
    // Nothing was lost, so there is nothing to say and the caller gets an empty string.
    case SpeechFailureKind::online_scheme_accepted:
      return {};
    // Leaves the switch instead of returning, so a value outside the enumerators also ends in the
    // local wording.
    case SpeechFailureKind::local:
      break;
  }
  return t("speech_local_failed", {{"text", report.detail}});
}

}  // namespace vocarel
