// A thread-safe record of the (status, detail) reports a worker makes (or of any other pair it
// delivers, such as a command and its heard text), shared with the
// worker's callbacks so that a report arriving late never touches a finished test.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace vocarel::testing {

struct Report {
  std::string status;
  std::string detail;
  bool operator==(const Report&) const = default;
  friend void PrintTo(const Report& report, std::ostream* out) {
    *out << report.status << " \"" << report.detail << "\"";
  }
};

class ReportLog {
 public:
  void add(const std::string& status, const std::string& detail) {
    {
      std::lock_guard lock(_mutex);
      _reports.push_back({status, detail});
    }
    _changed.notify_all();
  }
  std::vector<Report> reports() const {
    std::lock_guard lock(_mutex);
    return _reports;
  }
  // The reports from index on.
  std::vector<Report> since(std::size_t index) const {
    std::lock_guard lock(_mutex);
    if (index >= _reports.size()) return {};
    return {_reports.begin() + static_cast<long>(index), _reports.end()};
  }
  std::size_t size() const {
    std::lock_guard lock(_mutex);
    return _reports.size();
  }
  std::size_t count(const std::string& status) const {
    std::size_t n = 0;
    for (const Report& r : reports()) n += r.status == status;
    return n;
  }
  // Waits until pred holds for the reports so far.
  bool wait(const std::function<bool(const std::vector<Report>&)>& pred,
            std::chrono::milliseconds timeout = std::chrono::seconds(15)) const {
    std::unique_lock lock(_mutex);
    return _changed.wait_for(lock, timeout, [&] { return pred(_reports); });
  }
  bool wait_count(const std::string& status, std::size_t n,
                  std::chrono::milliseconds timeout = std::chrono::seconds(15)) const {
    return wait(
        [&](const std::vector<Report>& reports) {
          std::size_t seen = 0;
          for (const Report& r : reports) seen += r.status == status;
          return seen >= n;
        },
        timeout);
  }

  // The reports as the status line would show them one after the other, runs of the same
  // report folded: `aguardando "@canal" (repeated) -> conectado "@canal (abc)"`.
  static std::string describe(const std::vector<Report>& reports) {
    std::string out;
    for (std::size_t i = 0; i < reports.size();) {
      std::size_t run = 1;
      while (i + run < reports.size() && reports[i + run] == reports[i]) ++run;
      if (!out.empty()) out += " -> ";
      out += reports[i].status;
      if (!reports[i].detail.empty()) out += " \"" + reports[i].detail + "\"";
      if (run > 1) out += " (repeated)";
      i += run;
    }
    return out;
  }

 private:
  mutable std::mutex _mutex;
  mutable std::condition_variable _changed;
  std::vector<Report> _reports;
};

}  // namespace vocarel::testing
