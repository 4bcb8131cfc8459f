#include "core/text_normalize.h"

#include <utf8proc.h>

#include <cstdint>

namespace vocarel {

namespace {

// Classes of ASCII bytes. The laugh classes are kept per letter so one AND over a word
// tells which laugh alphabet, if any, all of its letters belong to.
enum : std::uint8_t {
  WORD = 1,
  LAUGH_HA = 2,
  LAUGH_K = 4,
  LAUGH_RS = 8,
};

constexpr std::array<std::uint8_t, 128> make_ascii_classes() {
  std::array<std::uint8_t, 128> classes{};
  for (int c = 0; c < 128; ++c) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (letter || (c >= '0' && c <= '9') || c == '_') classes[c] = WORD;
    int lower = letter ? (c | 0x20) : c;
    if (lower == 'h' || lower == 'a') classes[c] |= LAUGH_HA;
    if (lower == 'k') classes[c] |= LAUGH_K;
    if (lower == 'r' || lower == 's') classes[c] |= LAUGH_RS;
  }
  return classes;
}

constexpr std::array<std::uint8_t, 128> ASCII_CLASSES = make_ascii_classes();

constexpr std::string_view LAUGH_REPLACEMENT = "hahaha";
constexpr std::size_t LONGEST_SLANG_KEY = 4;

// Up to four lower-case ASCII bytes packed into one number; never 0 for a word, whose
// characters are never NUL, so 0 marks an empty slot.
constexpr std::uint32_t pack_lower(std::string_view word) {
  std::uint32_t packed = 0;
  for (std::size_t i = 0; i < word.size(); ++i) {
    auto c = static_cast<std::uint8_t>(word[i]);
    if (c >= 'A' && c <= 'Z') c |= 0x20;
    packed |= static_cast<std::uint32_t>(c) << (8 * i);
  }
  return packed;
}

// Open-addressing table of the slang keys: one multiply and usually one probe per word.
constexpr std::size_t SLANG_SLOTS = 256;

constexpr std::size_t slot_of(std::uint32_t packed) { return (packed * 0x9E3779B1u) >> 24; }

struct SlangSlot {
  std::uint32_t packed = 0;
  std::uint8_t entry = 0;
};

constexpr std::array<SlangSlot, SLANG_SLOTS> make_slang_slots() {
  std::array<SlangSlot, SLANG_SLOTS> slots{};
  for (std::size_t i = 0; i < SLANG_MAP.size(); ++i) {
    std::uint32_t packed = pack_lower(SLANG_MAP[i].key);
    std::size_t slot = slot_of(packed);
    while (slots[slot].packed != 0) slot = (slot + 1) % SLANG_SLOTS;
    slots[slot] = {packed, static_cast<std::uint8_t>(i)};
  }
  return slots;
}

constexpr std::array<SlangSlot, SLANG_SLOTS> SLANG_SLOTS_TABLE = make_slang_slots();

static_assert([] {
  for (const SlangEntry& entry : SLANG_MAP) {
    if (entry.key.empty() || entry.key.size() > LONGEST_SLANG_KEY) return false;
  }
  return true;
}());

std::string_view slang_replacement(std::string_view word) {
  std::uint32_t packed = pack_lower(word);
  for (std::size_t slot = slot_of(packed);; slot = (slot + 1) % SLANG_SLOTS) {
    const SlangSlot& candidate = SLANG_SLOTS_TABLE[slot];
    if (candidate.packed == packed) return SLANG_MAP[candidate.entry].replacement;
    if (candidate.packed == 0) return {};
  }
}

bool is_word_code_point(utf8proc_int32_t code_point) {
  switch (utf8proc_category(code_point)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
      return true;
    default:
      return false;
  }
}

// The byte length of the non-ASCII character at text[pos] and whether it is a word
// character. A byte that does not start valid UTF-8 is one separator byte.
struct Wide {
  std::size_t length = 1;
  bool word = false;
};

Wide read_wide(std::string_view text, std::size_t pos) {
  utf8proc_int32_t code_point = 0;
  auto length = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + pos),
                                 static_cast<utf8proc_ssize_t>(text.size() - pos), &code_point);
  if (length <= 0) return {1, false};
  return {static_cast<std::size_t>(length), is_word_code_point(code_point)};
}

}  // namespace

// Both rules look at whole words only, and a laugh cluster is never a slang key while the
// replacement "hahaha" is neither, so replacing never changes where words begin and end.
// One scan that settles each word by the first rule that applies therefore gives exactly
// the result of a laugh pass followed by a slang pass.
std::string normalize_for_speech(std::string_view text) { return normalize_for_speech(text, true); }

std::string normalize_for_speech(std::string_view text, bool expand_slang) {
  std::string out;
  bool replaced = false;
  std::size_t emitted = 0;  // text before this offset is already in out
  std::size_t pos = 0;
  const std::size_t size = text.size();

  while (pos < size) {
    auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      if (!(ASCII_CLASSES[byte] & WORD)) {
        ++pos;
        continue;
      }
    } else {
      Wide wide = read_wide(text, pos);
      if (!wide.word) {
        pos += wide.length;
        continue;
      }
    }

    const std::size_t start = pos;
    std::uint8_t laugh = LAUGH_HA | LAUGH_K | LAUGH_RS;
    bool ascii = true;
    while (pos < size) {
      byte = static_cast<unsigned char>(text[pos]);
      if (byte < 0x80) {
        std::uint8_t classes = ASCII_CLASSES[byte];
        if (!(classes & WORD)) break;
        laugh &= classes;
        ++pos;
      } else {
        Wide wide = read_wide(text, pos);
        if (!wide.word) break;
        ascii = false;
        laugh = 0;
        pos += wide.length;
      }
    }

    const std::size_t length = pos - start;
    std::string_view replacement;
    if (((laugh & LAUGH_HA) && length >= 4) || ((laugh & LAUGH_K) && length >= 3) ||
        ((laugh & LAUGH_RS) && length >= 4)) {
      replacement = LAUGH_REPLACEMENT;
    } else if (expand_slang && ascii && length <= LONGEST_SLANG_KEY) {
      replacement = slang_replacement(text.substr(start, length));
    }
    if (!replacement.empty()) {
      if (!replaced) out.reserve(size + size / 2 + 16);
      replaced = true;
      out.append(text, emitted, start - emitted);
      out.append(replacement);
      emitted = pos;
    }
  }

  if (!replaced) return std::string(text);
  out.append(text, emitted, std::string_view::npos);
  return out;
}

}  // namespace vocarel
