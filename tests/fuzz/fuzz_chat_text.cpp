// A name and a message as any client or forged frame can send them, on their way into the
// window: the cut keeps a prefix within its bound, and the shown form is one line whose
// bidirectional controls cannot reach past it.
#include <nlohmann/json.hpp>

#include "core/chat_text.h"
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

// Code points of valid UTF-8: every byte but the continuation bytes starts one.
std::size_t code_points(std::string_view text) {
  std::size_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

void check_bounded(const std::string& input, std::size_t max) {
  const std::string cut = vocarel::bounded_text(input, max);
  const std::string_view ellipsis = "\u2026";
  if (input.size() <= max || cut == input) {
    FUZZ_CHECK(cut == input);
    return;
  }
  if (max == 0) {
    FUZZ_CHECK(cut.empty());
    return;
  }
  FUZZ_CHECK(cut.size() >= ellipsis.size() && cut.ends_with(ellipsis));
  const std::string_view kept = std::string_view(cut).substr(0, cut.size() - ellipsis.size());
  FUZZ_CHECK(std::string_view(input).starts_with(kept));
  if (valid_utf8(input)) {
    FUZZ_CHECK(valid_utf8(cut));
    FUZZ_CHECK(code_points(cut) <= max);
    FUZZ_CHECK(code_points(input) > max);
  }
  FUZZ_CHECK(vocarel::bounded_text(cut, max) == cut);
}

void check_shown(const std::string& input) {
  const std::string shown = vocarel::isolated_for_display(input);
  FUZZ_CHECK(valid_utf8(shown));
  FUZZ_CHECK(shown.starts_with("\u2068") && shown.ends_with("\u2069"));
  // One line, no control character, and every isolate closed inside the outer one.
  int depth = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(shown.data());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const unsigned char c = bytes[i];
    FUZZ_CHECK(c >= 0x20 && c != 0x7F);
    if (c == 0xC2 && i + 1 < shown.size()) FUZZ_CHECK(bytes[i + 1] < 0x80 || bytes[i + 1] > 0x9F);
    if (c == 0xE2 && i + 2 < shown.size() && bytes[i + 1] == 0x80)
      FUZZ_CHECK(bytes[i + 2] != 0xA8 && bytes[i + 2] != 0xA9);
    if (c == 0xE2 && i + 2 < shown.size() && bytes[i + 1] == 0x81) {
      if (bytes[i + 2] >= 0xA6 && bytes[i + 2] <= 0xA8) ++depth;
      if (bytes[i + 2] == 0xA9) {
        --depth;
        FUZZ_CHECK(depth >= 0);
        if (depth == 0) FUZZ_CHECK(i + 3 == shown.size());  // only the last one closes ours
      }
    }
  }
  FUZZ_CHECK(depth == 0);
  // Nothing inside may change the order letters are drawn in.
  const std::string_view inner = std::string_view(shown).substr(3, shown.size() - 6);
  FUZZ_CHECK(vocarel::without_bidi_controls(inner) == inner);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks a bound, so short inputs reach the cut too.
  const std::size_t max = data[0] % 80;
  const std::string input(vocarel::fuzz::as_text(data + 1, size - 1));
  check_bounded(input, max);
  check_bounded(input, vocarel::MAX_CHAT_NAME_CHARACTERS);
  check_shown(input);
  const vocarel::MessageEvent record =
      vocarel::bounded_record({"tiktok", vocarel::RecordKind::comment, input, input});
  FUZZ_CHECK(record.author == vocarel::bounded_text(input, vocarel::MAX_CHAT_NAME_CHARACTERS));
  FUZZ_CHECK(record.text == vocarel::bounded_text(input, vocarel::MAX_CHAT_TEXT_CHARACTERS));
  return 0;
}
