/*
 * Sends activity lines to one log file per local day and deletes the files of days gone by.
 * ActivityFile asks its clock for the day on each append; when that differs from the day held, it
 * switches to a new AppendFile and prunes the folder. Pruning goes by the date in a file's name,
 * so the code that builds names and the code that reads them must agree on the format. Appended
 * text may stay buffered until flush().
 */
#include "core/activity_file.h"

#include <cstdio>
#include <ctime>
#include <system_error>

#include "base/files/config_file.h"
#include "core/log_format.h"

namespace vocarel {

namespace {

constexpr std::string_view PREFIX = "activity-";
constexpr std::string_view SUFFIX = ".log";

bool all_digits(std::string_view text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return !text.empty();
}

// Expects digits already checked by all_digits, and few of them: overflow isn't checked.
int number(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

}  // namespace

std::string activity_file_name(std::chrono::year_month_day day) {
  char name[32];
  // Zero padding gives the fixed width activity_file_day demands; a change here must also be made
  // in PREFIX, SUFFIX and its offsets.
  std::snprintf(name, sizeof name, "activity-%04d-%02u-%02u.log", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return name;
}

std::optional<std::chrono::year_month_day> activity_file_day(std::string_view file_name) {
  // activity-YYYY-MM-DD.log and nothing else: a copy the user kept ("... (1).log") stays.
  if (file_name.size() != PREFIX.size() + 10 + SUFFIX.size()) return std::nullopt;
  if (!file_name.starts_with(PREFIX) || !file_name.ends_with(SUFFIX)) return std::nullopt;
  const std::string_view date = file_name.substr(PREFIX.size(), 10);
  if (date[4] != '-' || date[7] != '-') return std::nullopt;
  const auto year = date.substr(0, 4), month = date.substr(5, 2), day = date.substr(8, 2);
  if (!all_digits(year) || !all_digits(month) || !all_digits(day)) return std::nullopt;
  const std::chrono::year_month_day parsed{std::chrono::year(number(year)),
                                           std::chrono::month(static_cast<unsigned>(number(month))),
                                           std::chrono::day(static_cast<unsigned>(number(day)))};
  // Rejects well-formed but impossible dates: 2026-02-30 would otherwise convert to 2 March in
  // sys_days.
  if (!parsed.ok()) return std::nullopt;
  return parsed;
}

void prune_activity_files(const std::filesystem::path& folder, std::chrono::year_month_day today,
                          int keep_days) {
  // Today counts as one kept day, hence the minus 1: with 14 days on 2026-12-21 the oldest kept is
  // 2026-12-08, and the file of 12-07 goes.
  const auto oldest_kept = std::chrono::sys_days(today) - std::chrono::days(keep_days - 1);
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const auto day = activity_file_day(it->path().filename().string());
    if (!day || std::chrono::sys_days(*day) >= oldest_kept) continue;
    std::error_code ignored;
    // A directory with a matching name stays.
    if (it->is_regular_file(ignored)) std::filesystem::remove(it->path(), ignored);
  }
}

std::chrono::year_month_day local_today() {
  const std::tm local = local_time(std::time(nullptr));
  // tm counts years from 1900 and months from 0: 126 and 11 mean December 2026.
  return std::chrono::year_month_day{std::chrono::year(local.tm_year + 1900),
                                     std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                     std::chrono::day(static_cast<unsigned>(local.tm_mday))};
}

ActivityFile::ActivityFile(std::filesystem::path folder, Today today)
    : _folder(std::move(folder)), _today(std::move(today)) {}

void ActivityFile::append(std::string_view line) {
  const auto today = _today();
  if (!_day || *_day != today) {
    // Midnight passed (or the first line): what was buffered belongs to the old day's file.
    if (_file) _file->flush();
    // Replacing the old AppendFile also closes its handle, and failing() then reports on the new
    // file alone.
    _file = std::make_unique<AppendFile>(_folder / activity_file_name(today), native_line_ending());
    _day = today;
    prune_activity_files(_folder, today);
  }
  const std::string_view ending = native_line_ending();
  // With a "\r\n" ending, "hi\n" is stored as "hi\r\n"; a line lacking the final "\n" goes through
  // unchanged.
  if (ending != "\n" && line.ends_with('\n')) {
    _file->append(line.substr(0, line.size() - 1));
    _file->append(ending);
  } else {
    _file->append(line);
  }
}

void ActivityFile::flush() {
  if (_file) _file->flush();
}

bool ActivityFile::failing() const { return _file && _file->failing(); }

std::filesystem::path ActivityFile::current_path() const {
  return _file ? _file->path() : std::filesystem::path();
}

}  // namespace vocarel
