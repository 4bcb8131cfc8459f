// A compiled regular expression (PCRE2, UTF-8 with Unicode classes, so \d also matches
// other scripts' decimal digits) that finds the first match in a page and hands back
// its first capture.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vocarel {

class TextPattern {
 public:
  // An invalid expression yields a pattern that never matches.
  explicit TextPattern(const char* expression);
  ~TextPattern();
  TextPattern(const TextPattern&) = delete;
  TextPattern& operator=(const TextPattern&) = delete;

  // The first capture group of the first match, or absent. Text that is not valid UTF-8
  // never matches.
  std::optional<std::string> first_capture(std::string_view text) const;
  bool found_in(std::string_view text) const;

 private:
  struct Compiled;
  std::unique_ptr<Compiled> _compiled;
};

}  // namespace vocarel
