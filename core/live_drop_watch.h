// The bookkeeping behind the live-dropped alert: every status report of a platform moves
// its epoch, a connected source that reports waiting or an error arms a check with the
// epoch of that moment, and the check is due only if no report came after it. The
// window keeps the timer; this decides.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "core/source_status.h"

namespace vocarel {

class LiveDropWatch {
 public:
  // Notes one status report; the epoch a check must carry when the report drops a
  // connected live, otherwise nothing.
  std::optional<long long> on_status(const std::string& platform, SourceStatus previous, SourceStatus now);

  // True when no status report of platform came after the one that armed the check.
  bool is_due(const std::string& platform, long long epoch) const;

  // The number of status reports of platform so far.
  long long epoch(const std::string& platform) const;

 private:
  std::map<std::string, long long> _epochs;
};

}  // namespace vocarel
