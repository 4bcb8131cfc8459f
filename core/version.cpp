/*
 * Parses a version text strictly into three numbers and builds the short title form from them,
 * falling back to the raw text when parsing fails.
 */
#include "core/version.h"

#include <array>
#include <charconv>
#include <optional>

namespace vocarel {

namespace {

// The three numbers of "major.minor.patch", or nothing for any other text.
std::optional<std::array<unsigned long long, 3>> split_version(std::string_view version) {
  std::array<unsigned long long, 3> numbers{};
  const char* cursor = version.data();
  const char* end = version.data() + version.size();
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) {
      if (cursor == end || *cursor != '.') return std::nullopt;
      ++cursor;
    }
    if (cursor == end || *cursor < '0' || *cursor > '9') return std::nullopt;
    auto [next, error] = std::from_chars(cursor, end, numbers[i]);
    // With a digit already seen, this catches a number too large for unsigned long long.
    if (error != std::errc()) return std::nullopt;
    cursor = next;
  }
  if (cursor != end) return std::nullopt;
  return numbers;
}

}  // namespace

std::string display_version() { return display_version(VERSION); }

std::string display_version(std::string_view version) {
  auto numbers = split_version(version);
  if (!numbers) return "v" + std::string(version);
  auto [major, minor, patch] = *numbers;
  if (patch != 0) {
    std::string patch_text = std::to_string(patch);
    // Patch 3 becomes "03", giving "v1.03"; patch 12 stays as it is.
    if (patch_text.size() < 2) patch_text.insert(0, "0");
    return "v" + std::to_string(major) + "." + patch_text;
  }
  return "v" + std::to_string(major) + "." + std::to_string(minor);
}

}  // namespace vocarel
