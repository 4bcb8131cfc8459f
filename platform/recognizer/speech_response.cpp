#include "platform/recognizer/speech_response.h"

#include <nlohmann/json.hpp>

#include "base/json/json_depth.h"

namespace vocarel {
namespace {

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

ParsedSpeech answer(SpeechAnswer kind, std::string transcript = {}) { return {kind, std::move(transcript)}; }

}  // namespace

ParsedSpeech parse_speech_response(std::string_view body) {
  std::size_t start = 0;
  // end is clamped to the body's size, so start passes it after the last line: for "a\nb" start
  // goes 0, 2, 4 and the loop stops at 4 > 3.
  while (start <= body.size()) {
    const std::size_t end = std::min(body.find('\n', start), body.size());
    const std::string_view line = trim(body.substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;

    const auto object = parse_json_bounded<nlohmann::json>(line);
    if (!object.is_object()) return answer(SpeechAnswer::malformed);
    const auto result = object.find("result");
    if (result == object.end() || !result->is_array()) return answer(SpeechAnswer::malformed);
    if (result->empty()) continue;

    const nlohmann::json& first = result->front();
    if (!first.is_object()) return answer(SpeechAnswer::malformed);
    const auto alternatives = first.find("alternative");
    // From here a missing piece counts as silence, not as a broken answer.
    if (alternatives == first.end() || !alternatives->is_array() || alternatives->empty()) {
      return answer(SpeechAnswer::no_words);
    }
    const nlohmann::json& best = alternatives->front();
    if (!best.is_object()) return answer(SpeechAnswer::malformed);
    const auto transcript = best.find("transcript");
    if (transcript == best.end()) return answer(SpeechAnswer::no_words);
    if (!transcript->is_string()) return answer(SpeechAnswer::malformed);
    std::string text = transcript->get<std::string>();
    // Trimming only tests for blank text; the transcript is returned with its own spaces.
    if (trim(text).empty()) return answer(SpeechAnswer::no_words);
    return answer(SpeechAnswer::transcript, std::move(text));
  }
  return answer(SpeechAnswer::no_words);
}

}  // namespace vocarel
