#include "core/live_drop_watch.h"

namespace vocarel {

std::optional<long long> LiveDropWatch::on_status(const std::string& platform, SourceStatus previous,
                                                  SourceStatus now) {
  // Every report counts, a repeat of the same status too: a source that reports again
  // lapses any check already armed.
  const long long epoch = ++_epochs[platform];
  const bool dropped =
      previous == SourceStatus::connected && (now == SourceStatus::waiting || now == SourceStatus::error);
  if (!dropped) return std::nullopt;
  return epoch;
}

bool LiveDropWatch::is_due(const std::string& platform, long long epoch) const {
  return this->epoch(platform) == epoch;
}

long long LiveDropWatch::epoch(const std::string& platform) const {
  const auto found = _epochs.find(platform);
  return found == _epochs.end() ? 0 : found->second;
}

}  // namespace vocarel
