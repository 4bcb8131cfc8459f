// Counts each viewer's likes, which TikTok sends in bursts of a few at a time, and says when
// they are worth one record: once a viewer's likes since their last record reach the
// threshold, and no sooner than a minute after that record, so a viewer tapping away is
// announced now and then with the sum instead of after every burst.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>

namespace vocarel {

class LikeTally {
 public:
  static constexpr double MIN_INTERVAL_SECONDS = 60.0;
  // Viewers remembered at most; the one seen longest ago is forgotten first.
  static constexpr std::size_t MAX_VIEWERS = 5000;

  // Adds a burst of `likes` from `viewer` at `now` (seconds of a steady clock). Returns the
  // likes to announce (all of the viewer's since their last record) when they reach
  // `threshold` (taken as at least 1) and the viewer's last record is a minute old or more;
  // nothing otherwise, and the likes wait for the next burst.
  std::optional<long long> add(const std::string& viewer, long long likes, long long threshold, double now);

  std::size_t viewers() const { return _viewers.size(); }

 private:
  struct Viewer {
    long long pending = 0;
    std::optional<double> last_record;
    double last_seen = 0;
  };
  void _forget_longest_unseen();

  std::unordered_map<std::string, Viewer> _viewers;
};

}  // namespace vocarel
