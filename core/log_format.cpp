/*
 * Puts together the text of log lines from parts the caller hands in, keeping no state and writing
 * to no file. An activity line joins its parts as they come, so the caller must already have made
 * the author and text fit for one line. A debug line sends its phrase through quoted_phrase, which
 * walks it as UTF-8 and escapes what would break the line or be invisible in it.
 */
#include "core/log_format.h"

#include <utf8proc.h>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace vocarel {

std::tm local_time(std::time_t moment) {
  std::tm local{};
#ifdef _WIN32
  // The Windows call takes its two arguments in the opposite order to the POSIX one. Both fill the
  // caller's struct, so threads do not share a result as they would with std::localtime.
  localtime_s(&local, &moment);
#else
  localtime_r(&moment, &local);
#endif
  return local;
}

std::string now_hms() {
  const std::tm local = local_time(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()));
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return buffer;
}

std::string activity_line(std::string_view ts, std::string_view platform, std::string_view tag,
                          std::string_view author, std::string_view text) {
  std::string line;
  // The fixed punctuation takes 10 bytes, so 12 is enough for the line to be built without growing
  // again.
  line.reserve(ts.size() + platform.size() + tag.size() + author.size() + text.size() + 12);
  line.append("[").append(ts).append("] (").append(platform).append("/").append(tag).append(") ");
  line.append(author).append(": ").append(text).append("\n");
  return line;
}

namespace {

bool printable(utf8proc_int32_t cp) {
  // The plain space is the one separator let through. A no-break space is in category ZS and comes
  // out as \xa0, so the log tells the two apart.
  if (cp == ' ') return true;
  switch (utf8proc_category(cp)) {
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_CN:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_ZS:
      return false;
    default:
      return true;
  }
}

void append_escape(std::string& out, utf8proc_int32_t cp) {
  char buffer[16];
  if (cp < 0x100) {
    std::snprintf(buffer, sizeof buffer, "\\x%02x", static_cast<unsigned>(cp));
  } else if (cp < 0x10000) {
    std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(cp));
  } else {
    std::snprintf(buffer, sizeof buffer, "\\U%08x", static_cast<unsigned>(cp));
  }
  out += buffer;
}

}  // namespace

std::string quoted_phrase(std::string_view phrase) {
  const bool has_apostrophe = phrase.find('\'') != std::string_view::npos;
  const bool has_quote = phrase.find('"') != std::string_view::npos;
  // Quotation marks delimit only a phrase that holds none, so just the apostrophe can ever need
  // escaping as a delimiter.
  const char delimiter = (has_apostrophe && !has_quote) ? '"' : '\'';

  std::string out;
  out.reserve(phrase.size() + 2);
  out += delimiter;
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(phrase.data());
  utf8proc_ssize_t pos = 0;
  const auto size = static_cast<utf8proc_ssize_t>(phrase.size());
  while (pos < size) {
    utf8proc_int32_t cp = 0;
    utf8proc_ssize_t len = utf8proc_iterate(bytes + pos, size - pos, &cp);
    if (len <= 0) {
      // A byte that is not UTF-8 cannot be shown as itself; write it as its value.
      append_escape(out, bytes[pos]);
      // Stepping over one byte, not the whole broken sequence, lets the walk resume at the next
      // valid character.
      ++pos;
      continue;
    }
    switch (cp) {
      case '\\':
        // Doubling keeps a backslash and an n typed in the chat distinct from a real line break,
        // which is written \n.
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\'':
        if (delimiter == '\'')
          out += "\\'";
        else
          out += '\'';
        break;
      default:
        if (printable(cp)) {
          out.append(phrase.substr(static_cast<size_t>(pos), static_cast<size_t>(len)));
        } else {
          append_escape(out, cp);
        }
    }
    pos += len;
  }
  out += delimiter;
  return out;
}

std::string debug_line(std::string_view ts, std::string_view lang, std::string_view platform,
                       std::string_view kind, std::string_view phrase) {
  std::string line;
  line.append("[").append(ts).append("] lang=").append(lang).append(" platform=").append(platform);
  // Only the phrase is escaped; the fields before it go in as given.
  line.append(" kind=").append(kind).append(" phrase=").append(quoted_phrase(phrase));
  line.append(DEBUG_LOG_LINE_END);
  return line;
}

}  // namespace vocarel
