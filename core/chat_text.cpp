#include "core/chat_text.h"

#include <utf8proc.h>

#include <vector>

namespace vocarel {

namespace {

constexpr std::string_view ELLIPSIS = "\u2026";
constexpr std::string_view REPLACEMENT = "\uFFFD";
constexpr std::string_view FIRST_STRONG_ISOLATE = "\u2068";
constexpr std::string_view POP_DIRECTIONAL_ISOLATE = "\u2069";

struct CodePoint {
  utf8proc_int32_t value = 0;
  std::size_t length = 1;  // in bytes
  bool valid = false;
};

CodePoint code_point_at(std::string_view text, std::size_t offset) {
  utf8proc_int32_t value = 0;
  const auto length = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + offset),
                                       static_cast<utf8proc_ssize_t>(text.size() - offset), &value);
  if (length <= 0) return {0xFFFD, 1, false};
  return {value, static_cast<std::size_t>(length), true};
}

}  // namespace

std::string bounded_text(std::string_view text, std::size_t max_characters) {
  // Every code point takes at least one byte.
  if (text.size() <= max_characters) return std::string(text);
  if (max_characters == 0) return {};
  const std::size_t keep = max_characters - 1;  // room for the ellipsis
  std::size_t offset = 0;
  std::size_t count = 0;
  std::size_t cut_at_keep = 0;    // byte offset after `keep` code points
  std::size_t last_boundary = 0;  // byte offset of the last cluster boundary up to there
  utf8proc_int32_t previous = -1;
  utf8proc_int32_t state = 0;
  while (offset < text.size()) {
    if (count == max_characters) {
      // More than max_characters: cut at the boundary, or mid-cluster when one cluster fills it all.
      const std::size_t cut = last_boundary > 0 ? last_boundary : cut_at_keep;
      std::string out(text.substr(0, cut));
      out += ELLIPSIS;
      return out;
    }
    const CodePoint point = code_point_at(text, offset);
    if (count <= keep) {
      if (count == 0 || utf8proc_grapheme_break_stateful(previous, point.value, &state))
        last_boundary = offset;
      if (count == keep) cut_at_keep = offset;
    }
    previous = point.value;
    offset += point.length;
    ++count;
  }
  return std::string(text);
}

MessageEvent bounded_record(MessageEvent record) {
  record.author = bounded_text(record.author, MAX_CHAT_NAME_CHARACTERS);
  record.text = bounded_text(record.text, MAX_CHAT_TEXT_CHARACTERS);
  record.amount = bounded_text(record.amount, MAX_CHAT_NAME_CHARACTERS);
  record.currency = bounded_text(record.currency, MAX_CHAT_NAME_CHARACTERS);
  record.message_id = bounded_text(record.message_id, MAX_CHAT_NAME_CHARACTERS);
  record.sender = bounded_text(record.sender, MAX_CHAT_NAME_CHARACTERS);
  return record;
}

namespace {

// The characters of Unicode's Bidi_Control property: marks, embeddings, overrides and
// isolates, which only change the order letters are drawn in.
bool is_bidi_control(utf8proc_int32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string without_bidi_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t offset = 0;
  while (offset < text.size()) {
    const CodePoint point = code_point_at(text, offset);
    if (!point.valid || !is_bidi_control(point.value)) out.append(text.substr(offset, point.length));
    offset += point.length;
  }
  return out;
}

std::string isolated_for_display(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2 * FIRST_STRONG_ISOLATE.size());
  out += FIRST_STRONG_ISOLATE;
  std::size_t offset = 0;
  while (offset < text.size()) {
    const CodePoint point = code_point_at(text, offset);
    const utf8proc_int32_t c = point.value;
    // A bad byte stands for U+FFFD, which is neither a break nor a control.
    if (c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x85 || c == 0x2028 ||
        c == 0x2029) {
      // A break inside a name or a message would start what looks like a line of its own.
      out += ' ';
    } else if (!point.valid || c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      out += REPLACEMENT;
    } else if (!is_bidi_control(c)) {
      // Dropped: an override drawn reversed would show a word other than the one the
      // banned-word list looked at, and a stray pop could end our isolate early.
      out.append(text.substr(offset, point.length));
    }
    offset += point.length;
  }
  out += POP_DIRECTIONAL_ISOLATE;
  return out;
}

}  // namespace vocarel
