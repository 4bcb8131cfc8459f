// Chat comments on their way to the synthesizer: any bytes a viewer's client can send. The
// rewrite keeps text valid, leaves text without an ASCII letter alone, and applied to its
// own result changes nothing more (every replacement is a word no rule matches).
#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/text_normalize.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

bool valid_utf8(const std::string& text) {
  try {
    (void)nlohmann::json(text).dump();
    return true;
  } catch (const nlohmann::json::type_error&) {
    return false;
  }
}

bool has_ascii_letter(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(vocarel::fuzz::as_text(data, size));
  const std::string spoken = vocarel::normalize_for_speech(input);
  if (valid_utf8(input)) FUZZ_CHECK(valid_utf8(spoken));
  if (!has_ascii_letter(input)) FUZZ_CHECK(spoken == input);
  FUZZ_CHECK(vocarel::normalize_for_speech(spoken) == spoken);
  return 0;
}
