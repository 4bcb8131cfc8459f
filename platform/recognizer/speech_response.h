// Reads the answer of the web speech service: one JSON object per line, the first non-empty
// "result" deciding, its first alternative being the transcript.
#pragma once

#include <string>
#include <string_view>

namespace vocarel {

enum class SpeechAnswer { transcript, no_words, malformed };

struct ParsedSpeech {
  SpeechAnswer kind = SpeechAnswer::malformed;
  std::string transcript;  // set for SpeechAnswer::transcript only
};

// Never throws: a line that is not the service's JSON makes the whole answer malformed.
ParsedSpeech parse_speech_response(std::string_view body);

}  // namespace vocarel
