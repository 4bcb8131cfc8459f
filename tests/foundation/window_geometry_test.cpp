/*
 * Checks the window geometry text, WIDTHxHEIGHT+X+Y, in both directions and the inputs the parser
 * refuses.
 */
#include "core/window_geometry.h"

#include <gtest/gtest.h>

namespace vocarel {
namespace {

TEST(WindowGeometry, ParsesAndFormatsBackTheSameText) {
  // A negative offset keeps its plus sign: -50 is written "+-50". The fourth row holds the largest
  // accepted sizes and offsets.
  const std::pair<const char*, WindowGeometry> cases[] = {
      {"420x260+80+80", {420, 260, 80, 80}},
      {"300x200+-50+10", {300, 200, -50, 10}},
      {"1x1+0+0", {1, 1, 0, 0}},
      {"32767x32767+-1000000+1000000", {32767, 32767, -1000000, 1000000}},
      {"800x600+1920+-1080", {800, 600, 1920, -1080}},
  };
  for (const auto& [text, geometry] : cases) {
    EXPECT_EQ(parse_geometry(text), geometry) << text;
    EXPECT_EQ(format_geometry(geometry), text);
  }
  // Kept out of the table because it would not format back to the same text: leading zeros and
  // "-0" are lost.
  EXPECT_EQ(parse_geometry("0420x0260+080+-0"), (WindowGeometry{420, 260, 80, 0}));
}

TEST(WindowGeometry, RejectsAnythingElse) {
  // 32768 and 1000001 are each one past the limit, and the twenty-digit numbers must be refused
  // without overflowing.
  const char* cases[] = {
      "",
      "garbage",
      "420x260",
      "420x260+80",
      "+80+80",
      "x260+80+80",
      "420x+80+80",
      "0x260+80+80",
      "420x0+80+80",
      "-420x260+80+80",
      "420X260+80+80",
      " 420x260+80+80",
      "420x260+80+80 ",
      "420x260+80+80+1",
      "420x260-80+80",
      "420x260++80+80",
      "420x260+-+80",
      "420x260+80+-",
      "32768x260+80+80",
      "420x260+1000001+0",
      "99999999999999999999x1+0+0",
      "420x260+80+99999999999999999999",
      "4\u00B20x260+80+80",  // a superscript two (UTF-8 C2 B2) among the digits
      "420x260+8 0+80",
  };
  for (const char* text : cases) EXPECT_EQ(parse_geometry(text), std::nullopt) << text;
}

}  // namespace
}  // namespace vocarel
