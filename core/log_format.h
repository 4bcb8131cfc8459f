// Text forms of the two logs: the activity log line shown in the window and the line
// appended to the speech debug log, whose phrase is quoted so it always fits one line.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace vocarel {

// The calendar fields of a moment in the local time zone.
std::tm local_time(std::time_t moment);

// Local wall-clock time as HH:MM:SS (24-hour).
std::string now_hms();

// "[ts] (platform/tag) author: text\n"
std::string activity_line(std::string_view ts, std::string_view platform, std::string_view tag,
                          std::string_view author, std::string_view text);

// The phrase between apostrophes (or quotation marks when it holds an apostrophe and no
// quotation mark), with backslashes, the delimiter and unprintable characters escaped.
std::string quoted_phrase(std::string_view phrase);

// How each line of the speech debug log ends: the platform's own line ending, so the file
// reads right in the system's plain editor.
#ifdef _WIN32
inline constexpr std::string_view DEBUG_LOG_LINE_END = "\r\n";
#else
inline constexpr std::string_view DEBUG_LOG_LINE_END = "\n";
#endif

// "[ts] lang=.. platform=.. kind=.. phrase=<quoted>" followed by the platform's line ending.
std::string debug_line(std::string_view ts, std::string_view lang, std::string_view platform,
                       std::string_view kind, std::string_view phrase);

}  // namespace vocarel
