// The bookkeeping behind the live-dropped alert. A connected source that reports waiting
// or an error arms a check; the check stays armed through every further waiting or error
// report (the sources retry by themselves and report each attempt), and only the live
// coming back ("conectado") or a deliberate stop disarms it. The window keeps the timer;
// this decides.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "core/source_status.h"

namespace vocarel {

class LiveDropWatch {
 public:
  // Notes one status report; the id a check must carry when the report drops a connected
  // live, otherwise nothing. "conectado" and "parado" disarm the platform's check.
  std::optional<long long> on_status(const std::string& platform, SourceStatus previous, SourceStatus now);

  // A deliberate stop (switch off, new handle, close): the pending check is dropped.
  void cancel(const std::string& platform);

  // True once for the check of that id when it is still armed; it is disarmed then, so
  // one drop gives at most one alert.
  bool take_due(const std::string& platform, long long id);

  // Whether a check of the platform is armed.
  bool is_armed(const std::string& platform) const;

 private:
  std::map<std::string, long long> _armed;  // platform -> id of its armed check
  long long _last_id = 0;
};

}  // namespace vocarel
