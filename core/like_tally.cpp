/*
 * Keeps one running sum per viewer: each positive burst joins it, and the sum is handed out and
 * zeroed once threshold and interval both allow.
 */
#include "core/like_tally.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace vocarel {

std::optional<long long> LikeTally::add(const std::string& viewer, long long likes, long long threshold,
                                        double now) {
  if (likes <= 0) return std::nullopt;
  // Makes room before the insertion below, so the newcomer is not the one forgotten.
  if (!_viewers.contains(viewer) && _viewers.size() >= MAX_VIEWERS) _forget_longest_unseen();
  Viewer& seen = _viewers[viewer];
  seen.last_seen = now;
  // A count TikTok got wrong must not wrap the sum into a negative one.
  constexpr long long MOST = std::numeric_limits<long long>::max();
  // Compares by subtraction because adding first could overflow: with pending at MOST - 2, a burst
  // of 5 gives MOST.
  seen.pending = likes > MOST - seen.pending ? MOST : seen.pending + likes;
  if (seen.pending < std::max(threshold, 1LL)) return std::nullopt;
  if (seen.last_record && now - *seen.last_record < MIN_INTERVAL_SECONDS) return std::nullopt;
  seen.last_record = now;
  return std::exchange(seen.pending, 0);
}

void LikeTally::_forget_longest_unseen() {
  const auto oldest = std::min_element(_viewers.begin(), _viewers.end(), [](const auto& a, const auto& b) {
    return a.second.last_seen < b.second.last_seen;
  });
  if (oldest != _viewers.end()) _viewers.erase(oldest);
}

}  // namespace vocarel
