// The web speech service's answer body: any bytes a broken or hostile server may send.
// Only a real transcript may carry text, and that text is never blank.
#include "platform/recognizer/speech_response.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const vocarel::ParsedSpeech parsed = vocarel::parse_speech_response(vocarel::fuzz::as_text(data, size));
  if (parsed.kind == vocarel::SpeechAnswer::transcript) {
    FUZZ_CHECK(parsed.transcript.find_first_not_of(" \t\r\n") != std::string::npos);
  } else {
    FUZZ_CHECK(parsed.transcript.empty());
  }
  return 0;
}
