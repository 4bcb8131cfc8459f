#include "core/live_drop_watch.h"

namespace vocarel {

std::optional<long long> LiveDropWatch::on_status(const std::string& platform, SourceStatus previous,
                                                  SourceStatus now) {
  if (now == SourceStatus::connected || now == SourceStatus::stopped) {
    _armed.erase(platform);
    return std::nullopt;
  }
  // The retries of a dropped live keep the check armed by the drop itself; they never
  // arm one of their own, so the alert comes a fixed time after the drop.
  if (previous != SourceStatus::connected) return std::nullopt;
  _armed[platform] = ++_last_id;
  return _last_id;
}

void LiveDropWatch::cancel(const std::string& platform) { _armed.erase(platform); }

bool LiveDropWatch::take_due(const std::string& platform, long long id) {
  const auto found = _armed.find(platform);
  if (found == _armed.end() || found->second != id) return false;
  _armed.erase(found);
  return true;
}

bool LiveDropWatch::is_armed(const std::string& platform) const { return _armed.contains(platform); }

}  // namespace vocarel
