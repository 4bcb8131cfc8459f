// Chat text at the window's intake: the length bounds and the isolated form shown in the
// log and the overlay.
#include "core/chat_text.h"

#include <gtest/gtest.h>

namespace vocarel {
namespace {

std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(BoundedText, CutsAtACharacterBoundaryWithAnEllipsis) {
  const std::string E = "\u2026";
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // one character, 5 code points
  const std::string flag = "\U0001F1E7\U0001F1F7";                          // one character, 2 code points
  struct Case {
    const char* name;
    std::string text;
    std::size_t max;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"short", "ola", 5, "ola"},
      {"exactly the bound", "abcde", 5, "abcde"},
      {"one over", "abcdef", 5, "abcd" + E},
      {"multi-byte letters count once", "\u00e7\u00e3o\u00e9\u00ea", 5, "\u00e7\u00e3o\u00e9\u00ea"},
      {"multi-byte letters cut", "\u00e7\u00e3o\u00e9\u00ea!", 5, "\u00e7\u00e3o\u00e9" + E},
      {"accent stays with its letter", "abce\u0301f", 5, "abc" + E},
      {"emoji sequence kept whole or dropped", "ab" + family + "c", 5, "ab" + E},
      {"flag not split", "abc" + flag + "d", 5, "abc" + E},
      {"one huge character is cut between code points", "a" + repeated("\u0301", 10), 5,
       "a\u0301\u0301\u0301" + E},
      {"bytes that are not UTF-8 count one each", "\xFF\xFE\xFD\xFC\xFB\xFA", 5, "\xFF\xFE\xFD\xFC" + E},
      {"nothing allowed", "abc", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(bounded_text(c.text, c.max), c.expected) << c.name;
}

// The name bound is 64 and the text bound 500, both with the ellipsis counted in: 65 letters
// become 63 plus the ellipsis, and a megabyte becomes 499 plus the ellipsis.
TEST(BoundedText, ARecordGetsTheNameAndTextBoundsAndOnlyTheKeptPartIsRead) {
  const std::string long_name = repeated("n", 65);
  const std::string megabyte = repeated("x", 1 << 20);
  const MessageEvent record = bounded_record({"tiktok", RecordKind::comment, long_name, megabyte});
  EXPECT_EQ(record.platform, "tiktok");
  EXPECT_EQ(record.author, repeated("n", 63) + "\u2026");
  EXPECT_EQ(record.text, repeated("x", 499) + "\u2026");
  // The bounds are inclusive: exactly 64 and exactly 500 pass through without an ellipsis.
  const MessageEvent fits =
      bounded_record({"youtube", RecordKind::comment, repeated("n", 64), repeated("y", 500)});
  EXPECT_EQ(fits.author, repeated("n", 64));
  EXPECT_EQ(fits.text, repeated("y", 500));
}

// Line breaks and tabs turn into spaces one for one, so "\r\n" gives two. Other control characters
// become U+FFFD, while direction controls vanish without a mark. Even an empty text gets the
// opening and closing isolate.
TEST(IsolatedForDisplay, ControlsReplacedAndBidiContained) {
  const std::string FSI = "\u2068", PDI = "\u2069", R = "\uFFFD";
  struct Case {
    const char* name;
    std::string text, shown;
  };
  const std::vector<Case> cases = {
      {"plain", "oi gente", FSI + "oi gente" + PDI},
      {"empty", "", FSI + PDI},
      {"breaks and tabs", "a\nb\r\nc\td\u2028e\u2029f\u0085g", FSI + "a b  c d e f g" + PDI},
      {"other C0, DEL and C1", std::string("a\0b\x1b[31m\x7f\u0080\u009f", 12),
       FSI + "a" + R + "b" + R + "[31m" + R + R + R + PDI},
      // Letters are drawn in the order they came: "\u202Essa" shows ssa, never the word its
      // reversal would draw, and nothing can end our isolate early.
      {"an override is dropped", "oi \u202Essa", FSI + "oi ssa" + PDI},
      {"a stray pop is dropped", "\u2069\u202Eevil", FSI + "evil" + PDI},
      {"embeddings, isolates and marks are dropped", "\u202Ba\u202C\u2067b\u2069\u200Fc\u061Cd\u200Ee",
       FSI + "abcde" + PDI},
      {"right-to-left letters stay", "\u05E9\u05DC\u05D5\u05DD", FSI + "\u05E9\u05DC\u05D5\u05DD" + PDI},
      {"not UTF-8",
       "a\xFF"
       "b",
       FSI + "a" + R + "b" + PDI},
      {"markup is only text", "<b>x</b>", FSI + "<b>x</b>" + PDI},
  };
  for (const Case& c : cases) EXPECT_EQ(isolated_for_display(c.text), c.shown) << c.name;
}

}  // namespace
}  // namespace vocarel
