/*
 * Compiles a PCRE2 expression once and searches texts with it as often as needed. A pattern that
 * fails to compile leaves _compiled empty, and every search then finds nothing instead of raising
 * an error.
 */
#include "base/youtube_page/text_pattern.h"

// pcre2.h picks its 8-bit functions by this macro, so it must come before the include.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace vocarel {

struct TextPattern::Compiled {
  explicit Compiled(pcre2_code* compiled) : code(compiled) {}
  ~Compiled() { pcre2_code_free(code); }
  Compiled(const Compiled&) = delete;
  Compiled& operator=(const Compiled&) = delete;
  pcre2_code* code = nullptr;
};

TextPattern::TextPattern(const char* expression) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression), PCRE2_ZERO_TERMINATED,
                                   PCRE2_UTF | PCRE2_UCP, &error, &offset, nullptr);
  if (!code) return;
  // Pages run to megabytes; the JIT makes a scan of one a matter of milliseconds.
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  _compiled = std::make_unique<Compiled>(code);
}

// Defined here because destroying the owned Compiled needs its complete type.
TextPattern::~TextPattern() = default;

std::optional<std::string> TextPattern::first_capture(std::string_view text) const {
  if (!_compiled) return std::nullopt;
  pcre2_match_data* match = pcre2_match_data_create_from_pattern(_compiled->code, nullptr);
  if (!match) return std::nullopt;
  std::optional<std::string> capture;
  // No match and invalid UTF-8 both return a negative rc, so both end as absent.
  int rc = pcre2_match(_compiled->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, match,
                       nullptr);
  if (rc > 0) {
    PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match);
    // For a(b)? on the text a, no group is set and the whole match a is returned.
    if (rc >= 2 && ovector[2] != PCRE2_UNSET)
      capture = std::string(text.substr(ovector[2], ovector[3] - ovector[2]));
    else
      capture = std::string(text.substr(ovector[0], ovector[1] - ovector[0]));
  }
  pcre2_match_data_free(match);
  return capture;
}

bool TextPattern::found_in(std::string_view text) const { return first_capture(text).has_value(); }

}  // namespace vocarel
