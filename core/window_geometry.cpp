/*
 * Converts window geometry between its string form and four integers. Parsing moves one position
 * through the text from left to right: each reader advances it past what it consumed, and the
 * first mismatch ends the parse with nothing.
 */
#include "core/window_geometry.h"

namespace vocarel {

namespace {

// Reads an unsigned decimal number of at most `limit` at `pos`, advancing it.
std::optional<int> read_number(std::string_view text, std::size_t& pos, int limit) {
  std::size_t start = pos;
  long long value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    value = value * 10 + (text[pos] - '0');
    if (value > limit) return std::nullopt;  // also stops any overflow of long digit runs
    ++pos;
  }
  if (pos == start) return std::nullopt;
  return static_cast<int>(value);
}

// Reads "+N" or "+-N" at `pos`.
std::optional<int> read_offset(std::string_view text, std::size_t& pos) {
  if (pos >= text.size() || text[pos] != '+') return std::nullopt;
  ++pos;
  // The minus is taken here because read_number accepts digits alone: "+-50" reads 50 and returns
  // -50, while "+--50" fails for want of a digit.
  bool negative = pos < text.size() && text[pos] == '-';
  if (negative) ++pos;
  auto value = read_number(text, pos, MAX_GEOMETRY_OFFSET);
  if (!value) return std::nullopt;
  return negative ? -*value : *value;
}

}  // namespace

std::optional<WindowGeometry> parse_geometry(std::string_view text) {
  std::size_t pos = 0;
  auto width = read_number(text, pos, MAX_GEOMETRY_SIZE);
  if (!width || pos >= text.size() || text[pos] != 'x') return std::nullopt;
  ++pos;
  auto height = read_number(text, pos, MAX_GEOMETRY_SIZE);
  if (!height) return std::nullopt;
  auto x = read_offset(text, pos);
  if (!x) return std::nullopt;
  auto y = read_offset(text, pos);
  // Text left over after the fourth number makes the whole string invalid, as in "300x200+5+5 ".
  if (!y || pos != text.size()) return std::nullopt;
  // read_number lets 0 through, so the lower bound of the sizes is tested here.
  if (*width < 1 || *height < 1) return std::nullopt;
  return WindowGeometry{*width, *height, *x, *y};
}

std::string format_geometry(const WindowGeometry& geometry) {
  return std::to_string(geometry.width) + "x" + std::to_string(geometry.height) + "+" +
         std::to_string(geometry.x) + "+" + std::to_string(geometry.y);
}

}  // namespace vocarel
