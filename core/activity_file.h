// The session's whole activity on disk: every activity log line also goes to
// "activity-YYYY-MM-DD.log" in the data folder, a new file each local day, so a long live
// keeps its chat log while the window shows only the newest lines.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/append_file.h"

namespace vocarel {

// Streamers look back over a couple of weeks at most; older chat logs would only fill the
// data folder over months of daily lives.
inline constexpr int ACTIVITY_FILE_KEEP_DAYS = 14;

// "activity-2026-12-21.log" for that day.
std::string activity_file_name(std::chrono::year_month_day day);
// The day a file name stands for; nothing for any name that is not exactly of that form.
std::optional<std::chrono::year_month_day> activity_file_day(std::string_view file_name);
// Removes the activity files of folder older than keep_days days counted back from today
// (today is one of them). Other files, and names that only look alike, are left alone;
// failures are ignored.
void prune_activity_files(const std::filesystem::path& folder, std::chrono::year_month_day today,
                          int keep_days = ACTIVITY_FILE_KEEP_DAYS);

// Today's date on the local wall clock.
std::chrono::year_month_day local_today();

class ActivityFile {
 public:
  using Today = std::function<std::chrono::year_month_day()>;
  explicit ActivityFile(std::filesystem::path folder, Today today = local_today);

  // One activity line ending in "\n", written with the platform's line ending into the
  // file of the day it is written on. The first line of a day prunes the old files.
  void append(std::string_view line);
  // Lines reach the disk here, once per dispatch pass.
  void flush();

  // Whether lines were lost since the last flush that reached the disk (the file cannot be
  // opened, or the disk is full).
  bool failing() const;
  // The file of the latest append; empty before the first.
  std::filesystem::path current_path() const;

 private:
  std::filesystem::path _folder;
  Today _today;
  std::optional<std::chrono::year_month_day> _day;
  std::unique_ptr<AppendFile> _file;
};

}  // namespace vocarel
