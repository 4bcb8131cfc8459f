/*
 * Works one byte at a time: percent_encode either keeps a byte or turns it into a three-character
 * %XX escape, and the path and query encoders build on it with their own sets of kept characters.
 */
#include "platform/http/url_encode.h"

namespace vocarel {
namespace {

bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

void append_escaped(std::string& out, unsigned char c) {
  static const char HEX[] = "0123456789ABCDEF";
  out.push_back('%');
  out.push_back(HEX[c >> 4]);
  out.push_back(HEX[c & 0x0F]);
}

}  // namespace

std::string percent_encode(std::string_view text, std::string_view keep) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (is_unreserved(c) || keep.find(ch) != std::string_view::npos)
      out.push_back(ch);
    else
      append_escaped(out, c);
  }
  return out;
}

std::string encode_path_segment(std::string_view text) {
  // Dots are unreserved, so percent_encode would pass them through. Here ".." becomes "%2E%2E",
  // while "a.b" takes the normal way and keeps its dot.
  if (!text.empty() && text.find_first_not_of('.') == std::string_view::npos) {
    std::string out;
    for (char ch : text) append_escaped(out, static_cast<unsigned char>(ch));
    return out;
  }
  return percent_encode(text, "@");
}

std::string encode_query_value(std::string_view text) { return percent_encode(text); }

}  // namespace vocarel
