#include "platform/http/utf8_text.h"

namespace vocarel {
namespace {

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// How far the sequence starting at bytes[i] is well-formed: its whole length when it is
// complete, else the length of its longest well-formed beginning (at least 1, the byte that
// is not part of any sequence). Overlong forms, surrogates and code points above U+10FFFF
// are not well-formed.
struct Sequence {
  size_t length = 1;
  bool complete = false;
};

Sequence sequence_at(std::string_view bytes, size_t i) {
  const auto c = static_cast<unsigned char>(bytes[i]);
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return {};
  }
  if (i + 1 >= bytes.size()) return {};
  const auto second = static_cast<unsigned char>(bytes[i + 1]);
  if (second < low || second > high) return {};
  size_t k = 2;
  while (k < length && i + k < bytes.size() && is_continuation(static_cast<unsigned char>(bytes[i + k]))) ++k;
  return {k, k == length};
}

size_t sequence_length(std::string_view bytes, size_t i) {
  const Sequence sequence = sequence_at(bytes, i);
  return sequence.complete ? sequence.length : 0;
}

size_t ascii_run_end(std::string_view bytes, size_t i) {
  while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
  return i;
}

}  // namespace

std::string replace_invalid_utf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    const size_t ascii_end = ascii_run_end(bytes, i);
    text.append(bytes.data() + i, ascii_end - i);
    i = ascii_end;
    if (i >= bytes.size()) break;
    const Sequence sequence = sequence_at(bytes, i);
    if (sequence.complete) {
      text.append(bytes.data() + i, sequence.length);
    } else {
      text += "\xEF\xBF\xBD";
    }
    i += sequence.length;
  }
  return text;
}

std::string drop_invalid_utf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    // Runs of ASCII are the common case on web pages: copy them in one go.
    size_t ascii_end = i;
    while (ascii_end < bytes.size() && static_cast<unsigned char>(bytes[ascii_end]) < 0x80) ++ascii_end;
    text.append(bytes.data() + i, ascii_end - i);
    i = ascii_end;
    if (i >= bytes.size()) break;
    if (size_t length = sequence_length(bytes, i)) {
      text.append(bytes.data() + i, length);
      i += length;
    } else {
      ++i;  // a stray byte: dropped; the next byte may start a good sequence
    }
  }
  return text;
}

}  // namespace vocarel
